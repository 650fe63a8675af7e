#pragma once

#include <windows.h>

#include <cstddef>

#include "runtime/runtime_format.h"

// A privileged start takes no file of its cache on trust: each file of the
// entry is opened as itself (never through a link), shared for reading only,
// hashed and compared with the SHA-256 the resource records, and stays open
// so for the life of the process. Nothing can write, rename or delete it
// after the check, so the VM loads the bytes that were checked.

// Checks and holds every file the runtime lists in entry. False when one is
// missing, no regular file, open for writing elsewhere or of other bytes, or
// when the entry holds a file or link the runtime does not list: nothing is
// held then, and error and failedPath say which file and why
// (ERROR_FILE_CORRUPT for other bytes, failedPath the entry for others).
bool holdCheckedFiles(const char* entry, RuntimeReader reader, DWORD* error, char* failedPath, size_t failedPathSize);

// Lets go of the files held, before their entry is moved aside.
void releaseCheckedFiles();
