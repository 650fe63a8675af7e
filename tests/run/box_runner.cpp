// Starts a program and waits for it as a person at the screen would: a
// message box or dialog 101 that it shows is printed (title, text, details)
// and closed with OK (No where it asks), then the program's exit code is printed. Every wait is
// bounded, so a run never hangs.
//   box_runner PROGRAM [ARGUMENTS...]
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/probe/window_probe.h"

namespace {

constexpr DWORD runTimeoutMs = 60000;
constexpr DWORD exitTimeoutMs = 10000;
constexpr int detailsEditId = 1002;

// The command line after this program's own name, as it was given.
std::string commandTail() {
    const char* line = GetCommandLineA();
    bool quoted = false;
    for (; *line != '\0'; ++line) {
        if (*line == '"') quoted = !quoted;
        if (!quoted && (*line == ' ' || *line == '\t')) break;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

void printIndented(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            printf("    %s\n", line.c_str());
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) printf("    %s\n", line.c_str());
}

void reportAndClose(HWND window) {
    printf("  window \"%s\":\n", probe::windowText(window).c_str());
    printIndented(probe::messageBoxText(window));
    if (probe::hasControl(window, detailsEditId)) {
        printf("  details:\n");
        printIndented(probe::controlText(window, detailsEditId));
    }
    printf("  (pressing OK)\n");
    probe::pressButton(window, IDOK);
}

} // namespace

int main(int argc, char**) {
    if (argc < 2) {
        fprintf(stderr, "usage: box_runner PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    PROCESS_INFORMATION info{};
    if (!probe::startProcess(commandTail(), nullptr, &info)) {
        fprintf(stderr, "box_runner: cannot start %s (error %lu)\n", commandTail().c_str(), GetLastError());
        return 1;
    }
    std::vector<HWND> closed;
    DWORD start = GetTickCount();
    while (WaitForSingleObject(info.hProcess, 50) == WAIT_TIMEOUT) {
        for (const probe::WindowInfo& window : probe::topWindows(info.dwProcessId)) {
            if (window.className != "#32770") continue;
            if (std::find(closed.begin(), closed.end(), window.handle) != closed.end()) continue;
            reportAndClose(window.handle);
            closed.push_back(window.handle);
        }
        if (GetTickCount() - start > runTimeoutMs) {
            printf("  still running after %lu s: ended\n", runTimeoutMs / 1000);
            break;
        }
    }
    DWORD code = probe::waitForExit(info.hProcess, exitTimeoutMs);
    printf("  exit code: %ld\n", static_cast<long>(code));
    fflush(stdout);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}
