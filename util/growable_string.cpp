#include "util/growable_string.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Grow by four times the appended length, or by 1024 when that is more.
int growthFor(int count) {
    return count > 256 ? 4 * count : 1024;
}

} // namespace

bool appendCharacters(GrowableString* target, const char* text, int count) {
    if (text == nullptr || count <= 0) return true;
    // Refuse sizes whose growth would overflow an int.
    if (count > (INT_MAX - target->capacity) / 4 - 1) return false;
    if (target->buffer == nullptr) {
        int capacity = growthFor(count);
        char* buffer = static_cast<char*>(calloc(static_cast<size_t>(capacity), 1));
        if (buffer == nullptr) return false;
        target->buffer = buffer;
        target->capacity = capacity;
        target->length = 0;
    } else if (target->length + count > target->capacity - 1) {
        int capacity = target->capacity + growthFor(count);
        char* buffer = static_cast<char*>(realloc(target->buffer, static_cast<size_t>(capacity)));
        if (buffer == nullptr) return false;
        target->buffer = buffer;
        target->capacity = capacity;
    }
    memcpy(target->buffer + target->length, text, static_cast<size_t>(count));
    target->length += count;
    target->buffer[target->length] = '\0';
    return true;
}

bool appendString(GrowableString* target, const char* text) {
    if (text == nullptr) return true;
    return appendCharacters(target, text, static_cast<int>(strlen(text)));
}
