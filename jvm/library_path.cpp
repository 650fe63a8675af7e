#include "jvm/library_path.h"

#include <cstring>

bool appendLibraryDirectories(char* path, size_t size, const char* libraryPath) {
    size_t length = strlen(path);
    size_t libraryLength = strlen(libraryPath);
    size_t needed = length + (length > 0 && path[length - 1] != ';' ? 1 : 0);
    for (size_t i = 1; i < libraryLength; ++i) {
        if (libraryPath[i] == '\\' || libraryPath[i] == '/') needed += i + 1;
    }
    if (needed >= size) return false;

    size_t end = length;
    if (end > 0 && path[end - 1] != ';') path[end++] = ';';
    // Walk back from the last character to the second: each separator ends an
    // ancestor directory. An empty or one-character text has none.
    for (size_t i = libraryLength; i-- > 1;) {
        char c = libraryPath[i];
        if (c != '\\' && c != '/') continue;
        for (size_t j = 0; j < i; ++j) path[end++] = libraryPath[j] == '/' ? '\\' : libraryPath[j];
        path[end++] = ';';
    }
    path[end] = '\0';
    return true;
}
