#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Finds and drives the top-level windows of a process, as a person would see
// and press them. Every wait is bounded.
namespace probe {

struct WindowInfo {
    HWND handle = nullptr;
    std::string className;
    std::string title;
};

// The visible top-level windows of processId (any process when 0).
std::vector<WindowInfo> topWindows(DWORD processId);

// Waits up to timeoutMs for a visible top-level window of processId with that
// title (any title when null); null when none appeared.
HWND waitForWindow(DWORD processId, const char* title, DWORD timeoutMs);

// The text of a window or of one of its controls (WM_GETTEXT, CR LF kept).
std::string windowText(HWND window);
std::string controlText(HWND dialog, int controlId);

// The text of a message box (its static control 0xFFFF), or the message of
// dialog 101 (its control 1001).
std::string messageBoxText(HWND box);

// True when the dialog has a control with that id.
bool hasControl(HWND dialog, int controlId);

// Presses a button of a dialog: the command its click sends.
void pressButton(HWND dialog, int controlId);

// A key press (down and up) as the dialog's modal loop receives it: posted to
// the control that has the keyboard focus in the dialog's thread.
void pressKey(HWND dialog, UINT virtualKey);

// Alt+F4 on the focused control of the dialog's thread.
void pressAltF4(HWND dialog);

// The close box: the system command that clicking it sends.
void pressCloseBox(HWND window);

// Waits up to timeoutMs until window no longer exists or is hidden.
bool waitUntilGone(HWND window, DWORD timeoutMs);

// Closes the dialogs (message boxes, dialog 101) that processId shows: reads
// each one's text, presses OK and waits for it to go. A slow process (an emulated one takes a while to
// take a press) may still show a pressed dialog while it goes away: `pressed`
// remembers every handle, so no dialog is read or counted twice. Returns the
// texts of the dialogs closed by this call.
std::vector<std::string> closeNewDialogs(DWORD processId, std::vector<HWND>& pressed);

// True when the control exists and is visible.
bool isControlVisible(HWND dialog, int controlId);

// A top-down 32-bit DIB format of that size, as the pixel captures use.
BITMAPINFO pixelBitmapFormat(int width, int height);

// The screen pixels of a rectangle in screen coordinates, row by row, as
// 0x00RRGGBB values.
std::vector<unsigned> capturePixels(const RECT& area);

// The same once the screen there has stopped changing (painting reaches the
// screen a moment after it is done): two captures 20 ms apart agree, or 1 s
// has passed.
std::vector<unsigned> captureSettledPixels(const RECT& area);

// Puts a top-level window above all others, so that no window of another
// test covers it while its pixels are read.
void bringToTop(HWND window);

// Waits for the process to end; returns its exit code, or STILL_ACTIVE after
// the timeout (the process is then terminated).
DWORD waitForExit(HANDLE process, DWORD timeoutMs);

// Starts commandLine with currentDirectory (null: inherited).
bool startProcess(const std::string& commandLine, const char* currentDirectory, PROCESS_INFORMATION* info);

// Runs a Linux shell command line (/bin/sh) from inside Wine and waits
// up to timeoutMs for it; its exit status, or -1 when it did not end in time.
// Wine starts Linux programs but gives no waitable handle for them, so the
// end is told by a file the shell writes last, in the current directory
// (which must be on the Z: drive).
int runLinuxCommand(const std::string& command, DWORD timeoutMs);

// The Linux path of a path on Wine's Z: drive ("Z:\\a\\b" is "/a/b").
std::string linuxPath(const std::string& windowsPath);

// The whole content of a file; empty when it can't be read.
std::string readFile(const std::string& path);

// A summary of every visible top-level window, for failure messages.
std::string describeScreen();

} // namespace probe
