#pragma once

#include <cstddef>

// Which files the cleanup process may delete. No Win32 here.

// name is the entry's file name without its leading backslash.
using EntryPathVisitor = void (*)(const char* path, const char* name, void* context);

// Calls visit with the path (directory, a backslash, the entry's name) of
// every entry of the archive in data that the cleanup may delete, in archive
// order: only names that pass isSafeEntryName, never one equal to keepName
// (a plain file name compared without regard to ASCII case; null keeps
// nothing), and nothing from the first damaged entry on.
void forEachRemovableEntry(const unsigned char* data, size_t size, const char* directory, const char* keepName,
                           EntryPathVisitor visit, void* context);
