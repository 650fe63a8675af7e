#pragma once

#include <cstddef>

// The executable's full path into buffer; false when it can't be read or does
// not fit whole (a path cut at the buffer's size names another file).
bool readExecutablePath(char* buffer, size_t size);
