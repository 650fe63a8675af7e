/*
 * Two callbacks: a message hook that frees the hooked thread's console on WM_QUIT, and a handler
 * that claims log-off.
 */
#include "console/console.h"

HHOOK quitHook = nullptr;

LRESULT CALLBACK quitHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && wParam == PM_REMOVE && reinterpret_cast<const MSG*>(lParam)->message == WM_QUIT) {
        FreeConsole();
    }
    return CallNextHookEx(quitHook, code, wParam, lParam);
}

BOOL WINAPI logoffHandler(DWORD controlType) {
    return controlType == CTRL_LOGOFF_EVENT;
}
