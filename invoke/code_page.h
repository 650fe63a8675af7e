#pragma once

#include <jni.h>

// Converts a NUL-terminated text from the system's ANSI code page to UTF-16,
// the way MultiByteToWideChar(CP_ACP, 0, text, -1, ...) does: with no buffer
// (capacity 0) it gives the units needed, else the units written; both count
// the terminating NUL. 0 when the text cannot be converted.
int codePageToUtf16(const char* text, jchar* units, int capacity);
