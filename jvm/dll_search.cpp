#include "jvm/dll_search.h"

#include "jvm/runtime_layout.h"

HMODULE loadRuntimeLibrary(const char* libraryPath) {
    // A relative path or one with forward slashes becomes the full path the
    // loader is given, and the bin directory is cut from that: a relative one
    // would be looked up again from whatever the current directory is later.
    char fullPath[MAX_PATH];
    DWORD length = GetFullPathNameA(libraryPath, sizeof fullPath, fullPath, nullptr);
    if (length == 0 || length >= sizeof fullPath) return nullptr;

    // SetDllDirectory replaces the current directory in the search order for
    // the rest of the process; the empty text only takes it out.
    char binDirectory[MAX_PATH];
    if (!runtimeBinDirectory(fullPath, binDirectory, sizeof binDirectory)) binDirectory[0] = '\0';
    SetDllDirectoryA(binDirectory);

    // The library's own directory is searched first for the DLLs it needs.
    return LoadLibraryExA(fullPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
