#include <cstring>

#include "jvm/runtime_discovery.h"

char registryJavaHome[javaPathCapacity];

char* nextToken(char* text, const char* delimiters, char** cursor) {
    if (text == nullptr) {
        *cursor = nullptr;
        return nullptr;
    }
    char* position = *cursor != nullptr ? *cursor : text;
    position += strspn(position, delimiters);
    if (*position == '\0') {
        *cursor = nullptr;
        return nullptr;
    }
    char* token = position;
    char* end = token + strcspn(token, delimiters);
    if (*end != '\0') {
        *end = '\0';
        *cursor = end + 1;
    } else {
        *cursor = end;
    }
    return token;
}

bool versionPasses(const char* versionName, unsigned minimum) {
    if (versionName == nullptr || versionName[0] == '\0' || versionName[1] == '\0' || versionName[2] == '\0')
        return false;
    // Character codes, not parsed numbers: "1.10" compares '1' with the minor digit.
    int major = static_cast<unsigned char>(versionName[0]) - '0';
    int minor = static_cast<unsigned char>(versionName[2]) - '0';
    return major >= static_cast<int>(minimum >> 16) && minor >= static_cast<int>(minimum & 0xF);
}
