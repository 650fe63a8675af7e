/*
 * Splits a dotted method reference at its last dot. The class part's dots become slashes for JNI
 * lookup, and the method name is copied unchanged.
 */
#include "handover/second_start_method.h"

#include <cstring>

bool splitSecondStartMethod(const char* text, char* className, size_t classSize, char* methodName,
                            size_t methodSize) {
    const char* dot = strrchr(text, '.');
    // Rejects text with no dot, ".open" and "Main.". For example, "a.b.C.open" gives "a/b/C" and
    // "open".
    if (dot == nullptr || dot == text || dot[1] == '\0') return false;
    size_t classLength = static_cast<size_t>(dot - text);
    size_t methodLength = strlen(dot + 1);
    if (classLength >= classSize || methodLength >= methodSize) return false;
    if (strchr(dot + 1, '/') != nullptr) return false;
    for (size_t i = 0; i < classLength; ++i) className[i] = text[i] == '.' ? '/' : text[i];
    className[classLength] = '\0';
    memcpy(methodName, dot + 1, methodLength + 1);
    return true;
}
