#pragma once

#include <cstdarg>
#include <cstddef>

// Format checking for printf-style functions. The Windows build formats with
// the C runtime's own functions, whose conversions are Microsoft's.
#ifdef _WIN32
#define KESTREL_PRINTF(formatIndex, firstArgument) \
    __attribute__((format(ms_printf, formatIndex, firstArgument)))
#else
#define KESTREL_PRINTF(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

// Formats into buffer (size at least 1), cutting what does not fit at a
// character boundary of the active code page; the text is always terminated. Returns its length, or -1 when it was cut, as the
// Windows C runtime's _vsnprintf does.
int formatBounded(char* buffer, size_t size, const char* format, ...) KESTREL_PRINTF(3, 4);
int formatBoundedList(char* buffer, size_t size, const char* format, va_list arguments);
