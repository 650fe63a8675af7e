#include "jvm/working_directory.h"

#include <windows.h>

#include "config/launcher_config.h"
#include "ui/report.h"
#include "util/module_path_win.h"

char launchDirectory[261];

bool captureLaunchDirectory() {
    // A directory longer than the buffer comes back as its needed size, with
    // nothing stored: as unreadable as a failed call.
    DWORD length = GetCurrentDirectoryA(sizeof launchDirectory, launchDirectory);
    if (length == 0 || length >= sizeof launchDirectory) {
        reportSystemError(pathReadError(length), messageText(fileAccessMessage), "CURRENT_DIR");
        return false;
    }
    return true;
}

bool applyWorkingDirectory(bool ignoreLaunchDirectory) {
    if (!ignoreLaunchDirectory && launcherConfig.useLaunchDirectory) {
        if (!SetCurrentDirectoryA(launchDirectory)) {
            reportSystemError(GetLastError(), messageText(fileAccessMessage), launchDirectory);
            return false;
        }
        return true;
    }
    const char* directory = launcherConfig.workingDirectory;
    if (directory[0] == '\0') return true;
    if (!SetCurrentDirectoryA(directory)) {
        reportSystemError(GetLastError(), messageText(fileAccessMessage), directory);
        return false;
    }
    return true;
}
