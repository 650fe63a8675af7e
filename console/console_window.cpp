#include <cstdio>
#include <cstring>

#include "config/launcher_config.h"
#include "console/console.h"
#include "state/service_state.h"
#include "ui/internal_error.h"
#include "util/bounded_format.h"

char consoleTitle[32];

namespace {

bool streamsRedirected() {
    return launcherConfig.stdoutMode != 0 || launcherConfig.stderrMode != 0;
}

void reopenStandardStreams() {
    freopen("CONIN$", "r", stdin);
    freopen("CONOUT$", "a", stdout);
    freopen("CONOUT$", "a", stderr);
}

// Makes a console whose window is hidden before the desktop draws it.
bool openHiddenConsole() {
    if (!LockWindowUpdate(GetDesktopWindow())) {
        reportInternalError(InternalError::desktopLock, GetLastError());
        return false;
    }
    AllocConsole();
    formatBounded(consoleTitle, sizeof consoleTitle, "ksc%u", static_cast<unsigned>(GetCurrentProcessId()));
    if (!SetConsoleTitleA(consoleTitle)) {
        LockWindowUpdate(nullptr);
        reportInternalError(InternalError::consoleTitle, GetLastError());
        return false;
    }
    // The console window takes the new title a moment later.
    Sleep(50);
    if (EnumWindows(hideConsoleWindow, reinterpret_cast<LPARAM>(consoleTitle))) {
        LockWindowUpdate(nullptr);
        reportInternalError(InternalError::consoleWindow, GetLastError());
        return false;
    }
    LockWindowUpdate(nullptr);
    reopenStandardStreams();
    return true;
}

} // namespace

BOOL CALLBACK hideConsoleWindow(HWND window, LPARAM title) {
    char text[1024];
    int length = GetWindowTextA(window, text, sizeof text);
    if (length <= 0 || strcmp(text, reinterpret_cast<const char*>(title)) != 0) return TRUE;
    ShowWindow(window, SW_HIDE);
    ShowWindowAsync(window, SW_HIDE);
    return FALSE;
}

bool prepareConsole() {
    if (!streamsRedirected() && launcherConfig.showConsole) {
        AllocConsole();
        reopenStandardStreams();
    }
    if (isWin9x && (streamsRedirected() || serviceMode)) {
        if (!openHiddenConsole()) return false;
    }
    if (isWin9x) {
        // A hook on every thread needs its procedure in a DLL (without a module
        // the call is refused), so the launch thread's own queue is watched.
        quitHook = SetWindowsHookExA(WH_GETMESSAGE, quitHookProc, nullptr, GetCurrentThreadId());
    }
    return true;
}
