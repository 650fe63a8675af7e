#include "jvm/dll_search.h"

#include "jvm/library_path.h"

namespace {

using AddDllDirectoryFunction = DLL_DIRECTORY_COOKIE(WINAPI*)(PCWSTR);
using RemoveDllDirectoryFunction = BOOL(WINAPI*)(DLL_DIRECTORY_COOKIE);

// kernel32 is in every process already: no load, no search.
template <typename Function>
Function kernelFunction(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// Adds the runtime's bin folder to the folders that loads asking for them
// search; null without one, or on a system without the call.
DLL_DIRECTORY_COOKIE addBinFolder(const char* fullPath, AddDllDirectoryFunction add) {
    char bin[MAX_PATH];
    wchar_t wideBin[MAX_PATH];
    if (add == nullptr || !runtimeOwnBinFolder(fullPath, bin, sizeof bin) ||
        MultiByteToWideChar(CP_ACP, 0, bin, -1, wideBin, MAX_PATH) == 0)
        return nullptr;
    return add(wideBin);
}

} // namespace

HMODULE loadRuntimeLibrary(const char* libraryPath) {
    // A relative path or one with forward slashes becomes the full path the
    // loader is given: the search below wants one.
    char fullPath[MAX_PATH];
    DWORD length = GetFullPathNameA(libraryPath, sizeof fullPath, fullPath, nullptr);
    if (length == 0 || length >= sizeof fullPath) return nullptr;

    // Systems without the restricted search (Windows 7 before its update of
    // 2011) search the library's folder first and then as they always do.
    auto add = kernelFunction<AddDllDirectoryFunction>("AddDllDirectory");
    auto remove = kernelFunction<RemoveDllDirectoryFunction>("RemoveDllDirectory");
    if (add == nullptr || remove == nullptr) return LoadLibraryExA(fullPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);

    // The folder is added for this load alone: only loads that ask for the
    // added folders see it, and none is left behind for the application's.
    // Not the launcher's own folder either, which may be a downloads folder.
    DLL_DIRECTORY_COOKIE bin = addBinFolder(fullPath, add);
    HMODULE module = LoadLibraryExA(fullPath, nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                                        LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (bin != nullptr) remove(bin);
    return module;
}
