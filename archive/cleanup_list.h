#pragma once

#include <cstddef>

// Which files the cleanup process may delete. No Win32 here.

using EntryNameVisitor = void (*)(const char* name, void* context);

// Calls visit with the file name (without the leading backslash) of every
// entry of the archive in data that the cleanup may delete, in archive
// order: only names that pass isSafeEntryName, never one equal to keepName
// (a plain file name compared without regard to ASCII case; null keeps
// nothing), and nothing from the first damaged entry on.
void forEachRemovableEntry(const unsigned char* data, size_t size, const char* keepName, EntryNameVisitor visit,
                           void* context);
