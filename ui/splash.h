#pragma once

#include <windows.h>

// The splash window: a bitmap in a borderless window in the middle of the
// screen, on a thread of its own, while the VM starts. It closes after
// `splashSeconds` or, with `splashUntilWindow`, once the application shows a
// window of its own, and then hands that window the foreground.

extern HWND splashWindow;

// Starts the splash thread; false when no thread could be started.
bool startSplash();
// Waits until the splash thread has created its window, or has given up on
// it, for at most timeoutMs. True when the window exists.
bool waitForSplashWindow(DWORD timeoutMs);

DWORD WINAPI splashThread(LPVOID);
void createSplashWindow();
LRESULT CALLBACK splashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int countVisibleWindows(DWORD processId);
void closeSplash();
