#pragma once

#include <windows.h>

// The platform family and the console of the launcher process. Platform
// detection and console preparation run on the launch thread just before the
// VM is created; each reports its own failure and returns false.

extern bool isWin9x;       // the platform is not Windows NT
extern char consoleTitle[32]; // "ksc" and the process id: the title of a hidden console
extern HHOOK quitHook;     // frees the console when WM_QUIT is taken; null when not installed

bool detectPlatform();
bool prepareConsole();

// EnumWindows callback: hides the first top-level window titled exactly as
// the text that title points to, and stops there.
BOOL CALLBACK hideConsoleWindow(HWND window, LPARAM title);

// WH_GETMESSAGE hook: frees the console when WM_QUIT is removed from a queue.
LRESULT CALLBACK quitHookProc(int code, WPARAM wParam, LPARAM lParam);

// Console control handler: takes the log-off event, passes every other one on.
BOOL WINAPI logoffHandler(DWORD controlType);
