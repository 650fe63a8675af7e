/*
 * Expands %NAME% references in one pass: literal characters are copied, and lookup writes each
 * value straight into out at the current end, so inserted values are not rescanned.
 */
#include "jvm/machine_environment.h"

#include <cstring>

namespace {

constexpr size_t nameCapacity = 256;

} // namespace

bool expandMachineText(const char* text, MachineLookup lookup, char* out, size_t size) {
    if (size == 0) return false;
    size_t end = 0;
    auto fail = [&] {
        out[0] = '\0';
        return false;
    };
    for (const char* c = text; *c != '\0';) {
        if (*c != '%') {
            if (end + 1 >= size) return fail();
            out[end++] = *c++;
            continue;
        }
        const char* close = strchr(c + 1, '%');
        // A lone '%' or a "%%" gives length 0 and fails the whole text.
        size_t nameLength = close != nullptr ? static_cast<size_t>(close - c - 1) : 0;
        if (nameLength == 0 || nameLength >= nameCapacity) return fail();
        char name[nameCapacity];
        memcpy(name, c + 1, nameLength);
        name[nameLength] = '\0';
        if (!lookup(name, out + end, size - end)) return fail();
        end += strlen(out + end);
        c = close + 1;
    }
    out[end] = '\0';
    return true;
}
