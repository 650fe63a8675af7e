/*
 * Keeps the start-up directory and makes the application's working directory current.
 * captureLaunchDirectory must run while the start-up directory is still current.
 * applyWorkingDirectory then enters launchDirectory or the configured directory.
 */
#include "jvm/working_directory.h"

#include <windows.h>

#include "config/launcher_config.h"
#include "ui/report.h"
#include "util/module_path_win.h"

char launchDirectory[261];
bool workingDirectoryApplied = false;

namespace {

// Shared by both choices, so workingDirectoryApplied is set only when the change took.
bool enterDirectory(const char* directory) {
    if (!SetCurrentDirectoryA(directory)) {
        reportSystemError(GetLastError(), messageText(fileAccessMessage), directory);
        return false;
    }
    workingDirectoryApplied = true;
    return true;
}

} // namespace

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
    if (!ignoreLaunchDirectory && launcherConfig.useLaunchDirectory) return enterDirectory(launchDirectory);
    const char* directory = launcherConfig.workingDirectory;
    if (directory[0] != '\0') return enterDirectory(directory);
    // With neither choice the current directory stays as it is and still counts as applied.
    workingDirectoryApplied = true;
    return true;
}
