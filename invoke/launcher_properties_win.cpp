/*
 * Builds the key/value rows that describe the launcher's environment. The values are kept in the
 * caller's LauncherPropertyTexts, so the rows point into it and last as long as it does. Rows come
 * in a fixed order: current directory, executable path, the shell folders that resolve, the
 * extraction directory, then three service rows in service mode. The current directory and the
 * executable path are required, and failing to read either ends the call with -1. Overflow is
 * reported only after every row has been tried.
 */
#include "invoke/launcher_properties_win.h"

#include <shlobj.h>

#include "config/launcher_config.h"
#include "state/service_state.h"
#include "ui/internal_error.h"
#include "ui/report.h"
#include "util/module_path_win.h"

namespace {

using FolderPathFunction = BOOL(WINAPI*)(HWND owner, LPSTR path, int folder, BOOL create);

// Looked up on every call; without it the folder rows are left out.
FolderPathFunction folderPathFunction() {
    // The module is not freed here, so the returned pointer stays usable after return.
    HMODULE shell = LoadLibraryA("SHELL32.DLL");
    if (shell == nullptr) return nullptr;
    return reinterpret_cast<FolderPathFunction>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SHGetSpecialFolderPathA")));
}

// A result of 0, or one that fills the buffer, means no complete text.
bool fits(DWORD length, DWORD size) { return length != 0 && length < size; }

} // namespace

int collectLauncherProperties(const char* extractDir, LauncherPropertyTexts* texts, SystemProperty* rows, int room) {
    int count = 0;
    bool overflowed = false;
    // A row past room is not stored but flagged, so the overflow is reported once, at the end.
    auto add = [&](const char* key, const char* value, bool optional) {
        if (count < room) rows[count++] = {key, value, optional};
        else overflowed = true;
    };

    DWORD size = sizeof texts->currentDirectory;
    // When the buffer is too small, the call returns the size it needs, for example 300 for a
    // 261-byte buffer, which fits rejects just as it rejects 0.
    DWORD length = GetCurrentDirectoryA(size, texts->currentDirectory);
    if (!fits(length, size)) {
        reportSystemError(pathReadError(length), messageText(fileAccessMessage), "CURRENT_DIR");
        return -1;
    }
    add("user.dir", texts->currentDirectory, false);

    if (!readExecutablePath(texts->executablePath, sizeof texts->executablePath)) {
        reportSystemError(GetLastError(), messageText(fileAccessMessage), "CURRENT_EXE");
        return -1;
    }
    add("kestrel.exe.path", texts->executablePath, false);

    if (FolderPathFunction folderPath = folderPathFunction()) {
        // A folder whose lookup fails is left out on its own; the others still get their rows.
        if (folderPath(nullptr, texts->appData, CSIDL_APPDATA, FALSE)) add("kestrel.csidl.appdata", texts->appData, false);
        if (folderPath(nullptr, texts->localAppData, CSIDL_LOCAL_APPDATA, FALSE))
            add("kestrel.csidl.local.appdata", texts->localAppData, false);
        if (folderPath(nullptr, texts->personal, CSIDL_PERSONAL, FALSE))
            add("kestrel.csidl.personal", texts->personal, false);
    }

    // This is the only row added with the optional flag set.
    if (extractDir != nullptr) add("kestrel.extract.path", extractDir, true);

    if (serviceMode) {
        add("kestrel.service.name", launcherConfig.serviceName, false);
        add("kestrel.service.description", launcherConfig.serviceDescription, false);
        // A manual start gives "0", any other start type "1".
        add("kestrel.service.starttype", launcherConfig.serviceManualStart ? "0" : "1", false);
    }
    // The rows already written stay in the array, but the caller gets -1 instead of their number.
    if (overflowed) {
        reportInternalError(InternalError::propertyRows, ERROR_INSUFFICIENT_BUFFER);
        return -1;
    }
    return count;
}
