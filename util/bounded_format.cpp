#include "util/bounded_format.h"

#include <cstdio>

#include "util/multibyte_text.h"

int formatBounded(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int length = formatBoundedList(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

int formatBoundedList(char* buffer, size_t size, const char* format, va_list arguments) {
#ifdef _WIN32
    // The C runtime's own _vsnprintf: the C99 vsnprintf would link mingw's
    // whole printf engine into the launcher. It leaves a text that fills the
    // room unterminated, so the last byte is kept for the terminator.
    int written = _vsnprintf(buffer, size - 1, format, arguments);
    buffer[size - 1] = '\0';
#else
    int written = vsnprintf(buffer, size, format, arguments);
#endif
    if (written >= 0 && static_cast<size_t>(written) < size) return written;
    // The cut may have split a character: its first bytes alone would read
    // as another character or as garbage.
    cutAtCharacter(buffer, size - 1);
    return -1;
}
