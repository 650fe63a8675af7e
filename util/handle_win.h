#pragma once

#include <windows.h>

#include "util/holder.h"

// The Win32 handle kinds, one closer each.

// Processes, threads, events, mutexes, tokens: null when empty.
struct KernelHandleKind {
    using Handle = HANDLE;
    static HANDLE empty() { return nullptr; }
    static void close(HANDLE handle) { CloseHandle(handle); }
};
using HeldHandle = Holder<KernelHandleKind>;

// Files and directories from CreateFile: INVALID_HANDLE_VALUE when empty.
struct FileHandleKind {
    using Handle = HANDLE;
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE file) { CloseHandle(file); }
};
using HeldFile = Holder<FileHandleKind>;

// Directory searches from FindFirstFile.
struct SearchHandleKind {
    using Handle = HANDLE;
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE search) { FindClose(search); }
};
using HeldSearch = Holder<SearchHandleKind>;

// Open registry keys.
struct RegistryKeyKind {
    using Handle = HKEY;
    static HKEY empty() { return nullptr; }
    static void close(HKEY key) { RegCloseKey(key); }
};
using HeldKey = Holder<RegistryKeyKind>;

// The service manager and its services.
struct ServiceHandleKind {
    using Handle = SC_HANDLE;
    static SC_HANDLE empty() { return nullptr; }
    static void close(SC_HANDLE handle) { CloseServiceHandle(handle); }
};
using HeldServiceHandle = Holder<ServiceHandleKind>;
