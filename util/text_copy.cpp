#include "util/text_copy.h"

#include <cstdlib>
#include <cstring>

#include "util/multibyte_text.h"

bool copyText(char* out, size_t size, const char* text) {
    return joinTexts(out, size, text, "", "");
}

// Plain copies: a printf here would pull a whole formatting engine into the
// launcher.
bool joinTexts(char* out, size_t size, const char* first, const char* middle, const char* last) {
    size_t firstLength = strlen(first);
    size_t middleLength = strlen(middle);
    size_t lastLength = strlen(last);
    if (firstLength + middleLength + lastLength >= size) {
        if (size > 0) out[0] = '\0';
        return false;
    }
    memcpy(out, first, firstLength);
    memcpy(out + firstLength, middle, middleLength);
    memcpy(out + firstLength + middleLength, last, lastLength + 1);
    return true;
}

bool joinPath(char* out, size_t size, const char* folder, const char* name, PathSeparator separator) {
    size_t folderLength = strlen(folder);
    bool present = folderLength == 0 || endsWithSeparator(folder, folderLength, "\\");
    bool added = separator == PathSeparator::always || !present;
    return joinTexts(out, size, folder, added ? "\\" : "", name);
}

char* duplicateText(const char* text) {
    size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    if (copy != nullptr) memcpy(copy, text, size);
    return copy;
}
