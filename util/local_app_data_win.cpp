#include "util/local_app_data_win.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cstring>

#include "util/system_library_win.h"

namespace {

using GetKnownFolderPathFunction = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
using TaskMemFreeFunction = void(WINAPI*)(LPVOID);

bool knownFolder(REFKNOWNFOLDERID id, char* folder, size_t size, DWORD* error) {
    auto getKnownFolderPath = reinterpret_cast<GetKnownFolderPathFunction>(
        reinterpret_cast<void*>(systemFunction("shell32.dll", "SHGetKnownFolderPath")));
    auto taskMemFree = reinterpret_cast<TaskMemFreeFunction>(
        reinterpret_cast<void*>(systemFunction("ole32.dll", "CoTaskMemFree")));
    PWSTR path = nullptr;
    if (getKnownFolderPath == nullptr || taskMemFree == nullptr ||
        FAILED(getKnownFolderPath(id, 0, nullptr, &path))) {
        *error = ERROR_ENVVAR_NOT_FOUND;
        return false;
    }
    // A name the code page can't carry would name another folder.
    bool utf8 = GetACP() == CP_UTF8;
    BOOL lossy = FALSE;
    int length = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, path, -1, folder, static_cast<int>(size),
                                     nullptr, utf8 ? nullptr : &lossy);
    taskMemFree(path);
    if (length == 0 || lossy) {
        *error = ERROR_NO_UNICODE_TRANSLATION;
        return false;
    }
    return true;
}

} // namespace

bool localAppDataFolder(char* folder, size_t size, DWORD* error) {
    DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", folder, static_cast<DWORD>(size));
    bool found = length != 0 && length < size;
    if (length == 0) found = knownFolder(FOLDERID_LocalAppData, folder, size, error);
    else if (!found) *error = ERROR_FILENAME_EXCED_RANGE;
    if (!found) {
        if (size > 0) folder[0] = '\0';
        return false;
    }
    length = static_cast<DWORD>(strlen(folder));
    if (length > 0 && folder[length - 1] == '\\') folder[length - 1] = '\0';
    return true;
}

bool programDataFolder(char* folder, size_t size, DWORD* error) {
    if (!knownFolder(FOLDERID_ProgramData, folder, size, error)) {
        if (size > 0) folder[0] = '\0';
        return false;
    }
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] == '\\') folder[length - 1] = '\0';
    return true;
}
