#pragma once

#include <cstddef>

// True when name (length bytes, no terminator needed) is one plain file name
// that Windows stores as it stands: not empty, at most 255 bytes, no
// separator, no "..", no ':' (drive or stream), no control or wildcard
// character, no trailing dot or blank, no reserved device name, and valid
// UTF-8 in the UTF-8 code page.
bool isSafeFileName(const char* name, size_t length);
