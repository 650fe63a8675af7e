#include "jvm/library_path.h"

#include <cstring>

#include "util/multibyte_text.h"

bool appendLibraryDirectories(char* path, size_t size, const char* libraryPath) {
    size_t length = strlen(path);
    size_t libraryLength = strlen(libraryPath);
    size_t needed = length + (length > 0 && path[length - 1] != ';' ? 1 : 0);
    for (const char* separator = lastSeparator(libraryPath, libraryLength, "\\/"); separator > libraryPath;
         separator = lastSeparator(libraryPath, static_cast<size_t>(separator - libraryPath), "\\/")) {
        needed += static_cast<size_t>(separator - libraryPath) + 1;
    }
    if (needed >= size) return false;

    size_t end = length;
    if (end > 0 && path[end - 1] != ';') path[end++] = ';';
    // Each separator after the first character ends an ancestor directory,
    // the nearest first.
    for (const char* separator = lastSeparator(libraryPath, libraryLength, "\\/"); separator > libraryPath;
         separator = lastSeparator(libraryPath, static_cast<size_t>(separator - libraryPath), "\\/")) {
        for (const char* c = libraryPath; c < separator; ++c) path[end++] = *c == '/' ? '\\' : *c;
        path[end++] = ';';
    }
    path[end] = '\0';
    return true;
}
