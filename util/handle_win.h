#pragma once

#include <windows.h>

#include <cstdlib>

// One holder for every kind of resource that a function opens and must give
// back on every way out: Kind names the handle type, its empty value and its
// closer, which never reports. Process-wide handles stay plain values.
template <typename Kind>
class Holder {
public:
    using Handle = typename Kind::Handle;

    Holder() = default;
    explicit Holder(Handle handle) : handle_(handle) {}
    ~Holder() { reset(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    Holder(Holder&& other) noexcept : handle_(other.release()) {}
    Holder& operator=(Holder&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Handle get() const { return handle_; }
    bool held() const { return handle_ != Kind::empty(); }
    // Closes the handle held, if any, and holds handle instead.
    void reset(Handle handle = Kind::empty()) {
        if (held()) Kind::close(handle_);
        handle_ = handle;
    }
    // Gives the handle up without closing it; the holder is empty after.
    Handle release() {
        Handle handle = handle_;
        handle_ = Kind::empty();
        return handle;
    }
    // For calls that return the handle through an argument; closes the old one.
    Handle* receive() {
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Kind::empty();
};

// The resource kinds, one closer each.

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

// Heap memory from malloc, calloc or realloc.
template <typename Type>
struct HeapMemoryKind {
    using Handle = Type*;
    static Type* empty() { return nullptr; }
    static void close(Type* memory) { free(memory); }
};
template <typename Type>
using HeldMemory = Holder<HeapMemoryKind<Type>>;
