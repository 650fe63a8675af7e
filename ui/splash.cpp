#include "ui/splash.h"

#include "config/launcher_config.h"
#include "ui/report.h"
#include "ui/resource_ids.h"

HWND splashWindow = nullptr;

namespace {

constexpr UINT_PTR timedTimer = 1;
constexpr UINT_PTR pollTimer = 2;
constexpr UINT pollPeriodMs = 500;

WNDPROC staticWndProc = nullptr;
int visibleWindowCount = 0;
HWND applicationWindow = nullptr;
// Set once the splash thread has created its window or failed to, so that
// start-up waits exactly as long as that takes. SetEvent on a null handle
// does nothing, should the event itself have failed.
HANDLE splashReady = nullptr;

BOOL CALLBACK countWindow(HWND window, LPARAM processId) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId) && IsWindowVisible(window)) {
        ++visibleWindowCount;
        if (window != splashWindow && window != detailsDialogWindow) applicationWindow = window;
    }
    return TRUE;
}

} // namespace

bool startSplash() {
    splashReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, splashThread, nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    return true;
}

bool waitForSplashWindow(DWORD timeoutMs) {
    if (splashReady != nullptr) WaitForSingleObject(splashReady, timeoutMs);
    return splashWindow != nullptr;
}

DWORD WINAPI splashThread(LPVOID) {
    createSplashWindow();
    if (splashWindow == nullptr) {
        SetEvent(splashReady);
        return 0;
    }
    if (launcherConfig.splashUntilWindow) {
        SetTimer(splashWindow, pollTimer, pollPeriodMs, nullptr);
    } else if (launcherConfig.splashSeconds != 0) {
        SetTimer(splashWindow, timedTimer, static_cast<UINT>(launcherConfig.splashSeconds) * 1000u, nullptr);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

void createSplashWindow() {
    HWND window = CreateWindowExA(0, "STATIC", launcherConfig.splashWindowText, WS_POPUP | SS_BITMAP, 0, 0, 0, 0,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) return;
    staticWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(splashWndProc));
    splashWindow = window;
    // Start-up goes on from here, while this thread fills and shows the window.
    SetEvent(splashReady);

    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(splashBitmapId));
    if (bitmap == nullptr) return;
    SendMessageA(window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    RECT area;
    GetWindowRect(window, &area);
    int x = (GetSystemMetrics(SM_CXSCREEN) - (area.right - area.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (area.bottom - area.top)) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
}

LRESULT CALLBACK splashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCHITTEST:
        // A static control lets clicks fall through to the window beneath.
        return HTCLIENT;
    case WM_CLOSE:
        PostQuitMessage(0);
        break;
    case WM_TIMER:
        if (wParam == timedTimer) {
            KillTimer(splashWindow, timedTimer);
            closeSplash();
        } else if (wParam == pollTimer && countVisibleWindows(GetCurrentProcessId()) >= 2) {
            KillTimer(splashWindow, pollTimer);
            closeSplash();
        }
        break;
    default:
        break;
    }
    return CallWindowProcA(staticWndProc, window, message, wParam, lParam);
}

int countVisibleWindows(DWORD processId) {
    visibleWindowCount = 0;
    EnumWindows(countWindow, static_cast<LPARAM>(processId));
    return visibleWindowCount;
}

void closeSplash() {
    ShowWindow(splashWindow, SW_HIDE);
    PostMessageA(splashWindow, WM_QUIT, 0, 0);
    LockWindowUpdate(GetDesktopWindow());
    if (applicationWindow != nullptr) SetForegroundWindow(applicationWindow);
    if (detailsDialogWindow != nullptr) SetForegroundWindow(detailsDialogWindow);
    LockWindowUpdate(nullptr);
}
