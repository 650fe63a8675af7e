#include "util/system_library_win.h"

#include "util/text_copy.h"

FARPROC systemFunction(const char* libraryName, const char* functionName) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, sizeof path);
    if (length == 0 || length >= sizeof path) return nullptr;
    char library[MAX_PATH];
    if (!joinPath(library, sizeof library, path, libraryName, PathSeparator::whereMissing)) return nullptr;
    HMODULE module = LoadLibraryA(library);
    return module != nullptr ? GetProcAddress(module, functionName) : nullptr;
}
