#include "util/module_path_win.h"

#include <windows.h>

DWORD pathReadError(DWORD length) { return length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE; }

bool readExecutablePath(char* buffer, size_t size) {
    DWORD length = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
    return length != 0 && length < size;
}
