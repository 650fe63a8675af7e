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

// The text of a message box (its static control 0xFFFF).
std::string messageBoxText(HWND box);

// True when the dialog has a control with that id.
bool hasControl(HWND dialog, int controlId);

// Presses a button of a dialog (BM_CLICK) or sends it a command.
void pressButton(HWND dialog, int controlId);

// Waits for the process to end; returns its exit code, or STILL_ACTIVE after
// the timeout (the process is then terminated).
DWORD waitForExit(HANDLE process, DWORD timeoutMs);

// Starts commandLine with currentDirectory (null: inherited).
bool startProcess(const std::string& commandLine, const char* currentDirectory, PROCESS_INFORMATION* info);

// A summary of every visible top-level window, for failure messages.
std::string describeScreen();

} // namespace probe
