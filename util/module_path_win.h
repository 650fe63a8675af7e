#pragma once

#include <windows.h>

#include <cstddef>

// The executable's full path into buffer; false when it can't be read or does
// not fit whole (a path cut at the buffer's size names another file).
bool readExecutablePath(char* buffer, size_t size);

// The executable's folder into buffer, cut at the path's last backslash (so
// with no trailing one: "C:" for a drive's root); the executable's file name
// follows the cut in the same buffer and is returned. Null when the path
// can't be read whole or has no backslash.
char* readExecutableFolder(char* buffer, size_t size);

// Why a call that reads a directory into a buffer (GetCurrentDirectoryA,
// GetTempPathA) gave no directory, from the length it returned: its own
// error for 0; for a directory too long for the buffer, where the call sets
// no error at all, ERROR_FILENAME_EXCED_RANGE.
DWORD pathReadError(DWORD length);
