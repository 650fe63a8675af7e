#include "util/module_path_win.h"

#include <windows.h>

#include <cstring>

#include "util/multibyte_text.h"

DWORD pathReadError(DWORD length) { return length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE; }

bool readExecutablePath(char* buffer, size_t size) {
    DWORD length = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
    return length != 0 && length < size;
}

char* readExecutableFolder(char* buffer, size_t size) {
    if (!readExecutablePath(buffer, size)) return nullptr;
    char* separator = lastSeparator(buffer, strlen(buffer), "\\");
    if (separator == nullptr) return nullptr;
    *separator = '\0';
    return separator + 1;
}
