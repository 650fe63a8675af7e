#include "jvm/dll_search.h"

#include "jvm/runtime_layout.h"

HMODULE loadRuntimeLibrary(const char* libraryPath) {
    // SetDllDirectory replaces the current directory in the search order;
    // the empty text only takes it out.
    char binDirectory[MAX_PATH];
    if (!runtimeBinDirectory(libraryPath, binDirectory, sizeof binDirectory)) binDirectory[0] = '\0';
    SetDllDirectoryA(binDirectory);

    char fullPath[MAX_PATH];
    DWORD length = GetFullPathNameA(libraryPath, sizeof fullPath, fullPath, nullptr);
    if (length == 0 || length >= sizeof fullPath) return nullptr;
    // The library's own directory is searched first for the DLLs it needs.
    return LoadLibraryExA(fullPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
