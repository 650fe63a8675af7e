/* Keeps the rig's desktop in use. Wine closes a desktop, and ends its
 * explorer.exe, soon after the last program on it has gone; the next program
 * to need it starts a new explorer.exe, which inherits that program's
 * standard handles and lives on. A test's output pipe then never closes and
 * CTest waits for it until its timeout. This program, started by the rig
 * with nothing attached, stays on the desktop until the server ends it. Its
 * only window is a message-only one, which no window search finds. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    if (CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL) == NULL) return 1;
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
