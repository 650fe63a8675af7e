/*
 * Runs as the child process of the console scenarios. It loads the configuration, applies the
 * flags, calls detectPlatform and prepareConsole, then writes key=value facts to the report file.
 * The facts cover the console window, whether probe lines written to stdout and stderr reached the
 * console screen buffer, and, when a quit hook exists, whether the console survives a WM_QUIT that
 * is peeked at and then removed.
 */
#include "console_child.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config_store.h"
#include "config/launcher_config.h"
#include "console/console.h"
#include "state/service_state.h"
#include "ui/failure_report.h"
#include "ui/report.h"

namespace {

// The text of the process's console screen buffer, or empty.
std::string consoleText() {
    // Opens the active console screen buffer by its device name, whatever the standard handles
    // point to. Without a console this fails and the text stays empty.
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    GrowableString text = {};
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info)) {
        readConsoleText(console, info.dwSize, &text);
    }
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    // The buffer stays null when nothing was read, so it is copied first and freed afterwards.
    std::string result = text.buffer != nullptr ? text.buffer : "";
    free(text.buffer);
    return result;
}

} // namespace

int runConsoleChild(int argc, char** argv) {
    loadConfiguration();
    // argv[1] is the switch and argv[2] the report file, so flags start at index 3.
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "unredirected") == 0) {
            launcherConfig.stdoutMode = 0;
            launcherConfig.stderrMode = 0;
        }
        if (strcmp(argv[i], "service") == 0) serviceMode = true;
        // Another window holds the one drawing lock there is.
        if (strcmp(argv[i], "locked") == 0) LockWindowUpdate(GetDesktopWindow());
    }
    // Short-circuit evaluation means prepareConsole never runs if detectPlatform fails, and
    // detectPlatform has already set isWin9x when prepareConsole runs.
    bool prepared = detectPlatform() && prepareConsole();
    // Only one window can be locked at a time: this succeeds once the desktop is unlocked.
    bool unlocked = LockWindowUpdate(GetDesktopWindow());
    // Releases the lock in case the check above took it.
    LockWindowUpdate(nullptr);

    FILE* report = fopen(argv[2], "w");
    // Exit code 1 means no report was written, which keeps it apart from exit code 2, a failed
    // preparation.
    if (report == nullptr) return 1;
    HWND window = GetConsoleWindow();
    char className[128] = "";
    char title[1024] = "";
    if (window != nullptr) {
        GetClassNameA(window, className, sizeof className);
        GetWindowTextA(window, title, sizeof title);
    }
    fprintf(report, "prepared=%d\nwin9x=%d\nconsole=%d\nvisible=%d\nclass=%s\ntitle=%s\npid=%lu\nhook=%d\n",
            prepared, isWin9x, window != nullptr, window != nullptr && IsWindowVisible(window), className, title,
            GetCurrentProcessId(), quitHook != nullptr);

    // The reopened streams write to the console's screen buffer.
    printf("kestrel stdout probe\n");
    // Flushed before consoleText reads the buffer, or the probe lines could still be sitting in
    // the C runtime.
    fflush(stdout);
    fprintf(stderr, "kestrel stderr probe\n");
    fflush(stderr);
    std::string text = consoleText();
    fprintf(report, "unlocked=%d\n", unlocked);
    fprintf(report, "stdout=%d\nstderr=%d\n", text.find("kestrel stdout probe") != std::string::npos,
            text.find("kestrel stderr probe") != std::string::npos);

    // Asserts the quit hook's effect: the scenario tests expect the console after the peek and
    // none after the removal.
    if (quitHook != nullptr) {
        PostQuitMessage(0);
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        fprintf(report, "consoleAfterPeek=%d\n", GetConsoleWindow() != nullptr);
        PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        fprintf(report, "consoleAfterRemove=%d\n", GetConsoleWindow() != nullptr);
    }
    fclose(report);
    return prepared ? 0 : 2;
}
