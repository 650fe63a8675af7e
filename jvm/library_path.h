#pragma once

#include <cstddef>

// Appends to path (a NUL-terminated text in a buffer of size bytes) every
// ancestor directory of libraryPath, deepest first, each followed by ';',
// after a ';' when path is not empty and does not end in one. Forward slashes
// become backslashes. False, with path unchanged, when the result would not fit.
bool appendLibraryDirectories(char* path, size_t size, const char* libraryPath);
