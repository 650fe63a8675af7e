#include "launcher/startup.h"

#include <cstring>

#include "archive/cleanup.h"
#include "archive/extract.h"
#include "config/config_store.h"
#include "config/launcher_config.h"
#include "runtime/carried_runtime.h"
#include "handover/hand_over_client_win.h"
#include "ui/report.h"
#include "util/bounded_format.h"
#include "util/module_path_win.h"

int argumentCount = 0;
char** argumentVector = nullptr;
const char* firstArgument = nullptr;
HANDLE singleInstanceMutex = nullptr;
const char* singleInstanceName = nullptr;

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
    if (readExecutableFolder(path, sizeof path) == nullptr) {
        reportSystemError(GetLastError(), messageText(fileAccessMessage), "CURRENT_EXE");
        return false;
    }
    if (!SetCurrentDirectoryA(path)) {
        reportSystemError(GetLastError(), messageText(fileAccessMessage), path);
        return false;
    }
    return true;
}

bool loadConfigurationAndExtract(const char* firstArgument) {
    loadConfiguration();
    return extractArchive(firstArgument);
}

namespace {

// Held for outside observers only (an installer waiting until the
// application has ended looks for the main class's mutex); closed by the
// system when the process ends.
HANDLE mainClassMutex = nullptr;

} // namespace

bool takeSingleInstanceMutex() {
    if (launcherConfig.allowMultipleInstances) return true;
    // Applications that share a main class are told apart by their id; a
    // name too long for a mutex keeps the main class alone.
    const char* mainClass = launcherConfig.mainClass;
    const char* applicationId = launcherConfig.applicationId;
    // Kept: the name also names the running instance's hand-over pipe.
    static char combined[MAX_PATH];
    const char* name = mainClass;
    if (applicationId[0] != '\0' &&
        formatBounded(combined, sizeof combined, "%s#%s", mainClass, applicationId) >= 0) {
        name = combined;
    }
    // One call that creates the mutex or opens it: between a look and a
    // creation another start could slip through. A mutex this process may not
    // open belongs to an instance of another user or integrity level, which
    // is running all the same.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    DWORD error = GetLastError();
    if (mutex != nullptr ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED) {
        // Closed before the message: while it shows, this process must not
        // keep the name alive for the instance that holds it.
        if (mutex != nullptr) CloseHandle(mutex);
        // A double-click repeated while the first start unpacks its runtime
        // is no second instance to warn about: the first one is coming. With
        // a hand-over method its arguments must not be lost, so this start
        // waits for the unpacking and then hands them over. An instance whose
        // mutex may not be opened is another user's or runs elevated: it
        // could not take the arguments.
        bool canHandOver = mutex != nullptr && launcherConfig.secondStartMethod[0] != '\0';
        bool unpacking = carriedRuntimeBeingUnpacked();
        if (unpacking && canHandOver) unpacking = !awaitCarriedRuntimeUnpacked();
        if (!unpacking && !(canHandOver && handOverToRunningInstance(name))) {
            reportError(messageText(alreadyRunningMessage));
        }
        return false;
    }
    singleInstanceMutex = mutex;
    singleInstanceName = name;
    if (applicationId[0] != '\0') mainClassMutex = CreateMutexA(nullptr, FALSE, mainClass);
    return true;
}
