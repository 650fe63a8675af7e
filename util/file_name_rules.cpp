#include "util/file_name_rules.h"

#include <cstring>

#include "util/multibyte_text.h"

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, alone or before an extension.
bool isDeviceName(const char* name, size_t length) {
    size_t stem = 0;
    while (stem < length && name[stem] != '.') ++stem;
    char base[5] = "";
    if (stem < 3 || stem > 4) return false;
    for (size_t i = 0; i < stem; ++i) base[i] = upper(name[i]);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : devices) {
        if (strcmp(base, device) == 0) return true;
    }
    if (stem == 4 && base[3] >= '1' && base[3] <= '9') {
        base[3] = '\0';
        return strcmp(base, "COM") == 0 || strcmp(base, "LPT") == 0;
    }
    return false;
}

} // namespace

bool isSafeFileName(const char* name, size_t length) {
    if (length == 0 || length > 255) return false;
    if (length == 1 && name[0] == '.') return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char u = static_cast<unsigned char>(name[i]);
        if (u < 32 || u == 127 || strchr("\\/:*?\"<>|", u) != nullptr) return false;
        if (u == '.' && i + 1 < length && name[i + 1] == '.') return false;
    }
    // In the UTF-8 code page a malformed name would reach the file system
    // with its bad bytes replaced.
    if (multibyteKind() == MultibyteKind::utf8 && !isValidUtf8(name, length)) return false;
    // Windows drops trailing dots and spaces, which would alias another name.
    if (name[length - 1] == '.' || name[length - 1] == ' ') return false;
    return !isDeviceName(name, length);
}
