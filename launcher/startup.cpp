#include "launcher/startup.h"

#include <cstring>

#include "archive/cleanup.h"
#include "archive/extract.h"
#include "config/config_store.h"
#include "config/launcher_config.h"
#include "ui/report.h"
#include "util/module_path_win.h"
#include "util/multibyte_text.h"

int argumentCount = 0;
char** argumentVector = nullptr;
const char* firstArgument = nullptr;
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

bool enterExecutableDirectory() {
    char path[260];
    if (!readExecutablePath(path, sizeof path)) {
        reportSystemError(GetLastError(), messageText(fileAccessMessage), "CURRENT_EXE");
        return false;
    }
    char* separator = lastSeparator(path, strlen(path), "\\");
    if (separator != nullptr) *separator = '\0';
    if (!SetCurrentDirectoryA(path)) {
        reportSystemError(GetLastError(), messageText(fileAccessMessage), path);
        return false;
    }
    return true;
}

void loadConfigurationAndExtract(const char* firstArgument) {
    loadConfiguration();
    extractArchive(firstArgument);
}

bool takeSingleInstanceMutex() {
    if (launcherConfig.allowMultipleInstances) return true;
    HANDLE existing = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, launcherConfig.mainClass);
    if (existing != nullptr) {
        // Closed before the message: while it shows, this process must not
        // keep the name alive for the instance that holds it.
        CloseHandle(existing);
        reportError(messageText(alreadyRunningMessage));
        return false;
    }
    singleInstanceMutex = CreateMutexA(nullptr, TRUE, launcherConfig.mainClass);
    return true;
}
