#include "util/split_arguments.h"

#include <cstdlib>
#include <cstring>

#include "util/multibyte_text.h"

namespace {

// One pass over the text. With slots null it only counts; otherwise it copies
// each token into slots[0], slots[1], ... Both passes share this code so they
// always agree.
int walkTokens(const char* text, char** slots) {
    if (*text == '\0') return 0;
    const char* cursor = text;
    while (*cursor == ' ') ++cursor;
    const char* body = cursor;

    int tokens = 0;
    bool quoted = false;
    const char* start = cursor;
    auto emit = [&](const char* end) {
        if (slots != nullptr) {
            size_t length = static_cast<size_t>(end - start);
            const char* from = start;
            // A token that opens with a quote drops its first and last
            // character (the whole of a multibyte one); a lone quote leaves
            // nothing to copy.
            if (length > 0 && *start == '"') {
                from = start + 1;
                length = length >= 2 ? characterBoundaryBefore(from, length - 1, length - 2) : 0;
            }
            char* copy = static_cast<char*>(calloc(length + 1, 1));
            if (copy != nullptr) memcpy(copy, from, length);
            slots[tokens] = copy;
        }
        ++tokens;
    };

    for (; *cursor != '\0'; ++cursor) {
        if (*cursor == '"') {
            quoted = !quoted;
        } else if (*cursor == ' ' && !quoted) {
            emit(cursor);
            start = cursor + 1;
        }
    }
    // A text that ends in a space after its leading spaces makes no last
    // token, quoted or not; a text of spaces only makes one empty token.
    if (cursor == body || cursor[-1] != ' ') emit(cursor);
    return tokens;
}

} // namespace

void splitArguments(const char* text, int* count, char*** vector, bool reserveFirst) {
    *count = 0;
    *vector = nullptr;
    int first = reserveFirst ? 1 : 0;
    int tokens = text != nullptr ? walkTokens(text, nullptr) : 0;
    int total = tokens + first;
    if (total == 0) return;
    char** slots = static_cast<char**>(calloc(static_cast<size_t>(total), sizeof(char*)));
    if (slots == nullptr) return;
    if (tokens > 0) walkTokens(text, slots + first);
    *count = total;
    *vector = slots;
}
