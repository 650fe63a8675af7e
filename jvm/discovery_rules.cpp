#include <cstring>

#include "jvm/runtime_discovery.h"

char chosenJavaHome[javaPathCapacity];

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
