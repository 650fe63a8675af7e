/*
 * Enters the launch directory unless told to ignore it or it is not chosen, else the configured
 * directory; an empty one keeps the current directory, and a failed change is reported.
 */
#include "config/launcher_config.h"
#include "launcher/startup.h"
#include "ui/report.h"

bool applyWorkingDirectory(bool ignoreLaunchDirectory) {
    if (!ignoreLaunchDirectory && launcherConfig.useLaunchDirectory) {
        if (!SetCurrentDirectoryA(launchDirectory)) {
            reportSystemError(messageText(fileAccessMessage), launchDirectory);
            return false;
        }
        return true;
    }
    const char* directory = launcherConfig.workingDirectory;
    if (directory[0] == '\0') return true;
    if (!SetCurrentDirectoryA(directory)) {
        reportSystemError(messageText(fileAccessMessage), directory);
        return false;
    }
    return true;
}
