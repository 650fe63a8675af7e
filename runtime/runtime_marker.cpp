/*
 * Parses the ready marker one "size name\n" line at a time, and picks the names a warm start
 * verifies.
 */
#include "runtime/runtime_marker.h"

#include <cstring>

MarkerStep nextMarkerLine(const char** at, const char* end, MarkerLine* line) {
    const char* cursor = *at;
    if (cursor == end) return MarkerStep::end;
    uint64_t size = 0;
    const char* digits = cursor;
    // At most ten digits, so size cannot overflow; ten-digit values above UINT32_MAX, such as
    // 9999999999, are rejected below.
    while (cursor < end && *cursor >= '0' && *cursor <= '9' && cursor - digits < 10) {
        size = size * 10 + static_cast<uint64_t>(*cursor++ - '0');
    }
    if (cursor == digits || cursor == end || *cursor != ' ' || size > UINT32_MAX) return MarkerStep::damaged;
    const char* name = ++cursor;
    while (cursor < end && *cursor != '\n' && *cursor != '\0') ++cursor;
    // A line needs its newline and a non-empty name; a NUL inside the name stops the scan and
    // makes the line damaged.
    if (cursor == end || *cursor != '\n' || cursor == name) return MarkerStep::damaged;
    line->size = static_cast<uint32_t>(size);
    line->name = name;
    line->nameLength = static_cast<size_t>(cursor - name);
    *at = cursor + 1;
    return MarkerStep::line;
}

bool isCheckedAtStart(const char* name, size_t nameLength) {
    static const char bin[] = "bin\\";
    static const char modules[] = "lib\\modules";
    // "bin\" alone is not matched because something must follow the prefix; "lib\modules" must
    // match exactly, case included.
    return (nameLength > sizeof bin - 1 && memcmp(name, bin, sizeof bin - 1) == 0) ||
           (nameLength == sizeof modules - 1 && memcmp(name, modules, nameLength) == 0);
}
