#include "launcher/startup.h"

#include <cstring>

#include "config/launcher_config.h"
#include "ui/report.h"

HINSTANCE moduleInstance = nullptr;
int argumentCount = 0;
char** argumentVector = nullptr;
const char* firstArgument = nullptr;
char launchDirectory[261];
HANDLE singleInstanceMutex = nullptr;

void allowForegroundWindow() {
    HMODULE user32 = LoadLibraryA("USER32.DLL");
    if (user32 == nullptr) return;
    using AllowSetForegroundWindowFunction = BOOL(WINAPI*)(DWORD);
    auto allow = reinterpret_cast<AllowSetForegroundWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "AllowSetForegroundWindow")));
    if (allow != nullptr) allow(GetCurrentProcessId());
}

bool isCleanupCommandLine(int count, char** vector) {
    return count == 3 && strcmp(vector[1], cleanupSwitch) == 0;
}

bool captureLaunchDirectory() {
    // A directory longer than the buffer comes back as its needed size, with
    // nothing stored: as unreadable as a failed call.
    DWORD length = GetCurrentDirectoryA(sizeof launchDirectory, launchDirectory);
    if (length == 0 || length >= sizeof launchDirectory) {
        reportSystemError(messageText(fileAccessMessage), "CURRENT_DIR");
        return false;
    }
    return true;
}

bool enterExecutableDirectory() {
    char path[260];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path cut at the buffer's size is as good as unreadable.
    if (length == 0 || length >= sizeof path) {
        reportSystemError(messageText(fileAccessMessage), "CURRENT_EXE");
        return false;
    }
    char* lastSeparator = strrchr(path, '\\');
    if (lastSeparator != nullptr) *lastSeparator = '\0';
    if (!SetCurrentDirectoryA(path)) {
        reportSystemError(messageText(fileAccessMessage), path);
        return false;
    }
    return true;
}

bool takeSingleInstanceMutex() {
    if (launcherConfig.allowMultipleInstances) return true;
    HANDLE existing = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, launcherConfig.mainClass);
    if (existing != nullptr) {
        CloseHandle(existing);
        reportError(messageText(alreadyRunningMessage));
        return false;
    }
    singleInstanceMutex = CreateMutexA(nullptr, TRUE, launcherConfig.mainClass);
    return true;
}
