#pragma once

#include <windows.h>

#include <cstddef>

// The executable's full path into buffer; false when it can't be read or does
// not fit whole (a path cut at the buffer's size names another file).
bool readExecutablePath(char* buffer, size_t size);

// Why a call that reads a directory into a buffer (GetCurrentDirectoryA,
// GetTempPathA) gave no directory, from the length it returned: its own
// error for 0; for a directory too long for the buffer, where the call sets
// no error at all, ERROR_FILENAME_EXCED_RANGE.
DWORD pathReadError(DWORD length);
