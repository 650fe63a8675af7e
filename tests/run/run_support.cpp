/*
 * Starts fixture executables and collects what they leave behind in a Launch. Each launch gets a
 * log path and a trace path in a fresh scratch directory. They reach the child either through this
 * process's environment, which it inherits, or through exports in a shell command. The files are
 * read back only after the process has ended. launchClosingBoxes polls for message boxes and
 * closes them while it waits. launchFromShell runs the shell on a second thread, so that this
 * thread can find dialog 101, read it and press OK before joining.
 */
#include "tests/run/run_support.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

namespace run {

namespace {

// Control id of the details edit box: findDetailsDialog requires it, and launchFromShell reads its
// text.
constexpr int detailsEditId = 1002;

struct LaunchFiles {
    std::string log;
    std::string trace;
};

// The log path comes first and the trace path second, matching the field order of LaunchFiles.
LaunchFiles freshFiles() {
    std::string directory = e2e::scratchDirectory("launch");
    return {directory + "\\output.log", directory + "\\vm-trace.txt"};
}

// Ignores letter case, so the reported image path still matches a program path that differs only
// in case.
bool sameText(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// The executable that runs processId; empty when unknown.
std::string imageOf(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return "";
    char image[MAX_PATH] = "";
    // In and out: the buffer size goes in, and the number of characters written comes back.
    DWORD size = sizeof image;
    BOOL found = QueryFullProcessImageNameA(process, 0, image, &size);
    CloseHandle(process);
    return found ? image : "";
}

// Dialog 101 of a process started from program.
HWND findDetailsDialog(const std::string& program, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    do {
        for (const probe::WindowInfo& window : probe::topWindows(0)) {
            // Only standard dialogs titled Error that contain the details edit qualify; the
            // owner's image then rules out other processes' dialogs.
            if (window.className != "#32770" || window.title != "Error") continue;
            if (!probe::hasControl(window.handle, detailsEditId)) continue;
            DWORD owner = 0;
            GetWindowThreadProcessId(window.handle, &owner);
            if (sameText(imageOf(owner), program)) return window.handle;
        }
        // The do-while scans the windows at least once, even with a zero timeout.
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

// The texts of Wine's text channel lines: L"..." of each DrawTextExW call.
std::string drawnTexts(const std::string& wineOutput) {
    std::string texts;
    const std::string marker = ":DrawTextExW L\"";
    // Example: `:DrawTextExW L"Error locating class: a/B", -1` yields "Error locating class:
    // a/B\n". A marker with no closing `", ` stops the scan.
    for (size_t at = wineOutput.find(marker); at != std::string::npos; at = wineOutput.find(marker, at + 1)) {
        size_t start = at + marker.size();
        size_t end = wineOutput.find("\", ", start);
        if (end == std::string::npos) break;
        texts += wineOutput.substr(start, end - start) + "\n";
    }
    return texts;
}

} // namespace

Launch launch(const std::string& program, const std::string& arguments, const std::string& directory) {
    LaunchFiles files = freshFiles();
    // These stay set after return; the next launch overwrites them.
    SetEnvironmentVariableA("KESTREL_RUN_LOG", files.log.c_str());
    SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", files.trace.c_str());
    Launch result;
    {
        // The block ends the Process object's life before either file is read.
        e2e::Process launcher(program, arguments, directory.c_str());
        result.exitCode = launcher.exitCode();
    }
    result.log = probe::readFile(files.log);
    result.trace = probe::readFile(files.trace);
    return result;
}

Launch launchClosingBoxes(const std::string& program, const std::string& arguments, const std::string& directory) {
    LaunchFiles files = freshFiles();
    SetEnvironmentVariableA("KESTREL_RUN_LOG", files.log.c_str());
    SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", files.trace.c_str());
    Launch result;
    {
        e2e::Process launcher(program, arguments, directory.c_str());
        // When the process failed to start, the id stays 0 and the polling loop is skipped.
        DWORD processId = launcher.started() ? GetProcessId(launcher.handle()) : 0;
        std::vector<HWND> pressed;
        DWORD start = GetTickCount();
        while (processId != 0 && WaitForSingleObject(launcher.handle(), 20) == WAIT_TIMEOUT &&
               GetTickCount() - start < e2e::exitTimeoutMs) {
            // pressed persists across polls and is passed to closeNewDialogs each time.
            for (std::string& text : probe::closeNewDialogs(processId, pressed)) result.boxes.push_back(text);
        }
        result.exitCode = launcher.exitCode();
    }
    result.log = probe::readFile(files.log);
    result.trace = probe::readFile(files.trace);
    return result;
}

Launch launchFromShell(const std::string& program, const std::string& arguments, const std::string& directory,
                       bool untilDialog) {
    LaunchFiles files = freshFiles();
    std::string wineOutput = files.trace + ".wine";
    // Wine prints the texts that windows draw on its text channel, to the
    // Linux standard error of the process: the launch goes through a shell.
    std::string command = "export PATH=/usr/local/bin:/usr/bin:/bin WINEDEBUG='-all,+text' KESTREL_RUN_LOG='" +
                          files.log + "' KESTREL_STANDIN_TRACE='" + files.trace + "'; cd '" +
                          probe::linuxPath(directory) + "' && '" + KESTREL_E2E_RIG + "' run '" + KESTREL_E2E_RIG_DIR +
                          "' '" + probe::linuxPath(program) + "' " + arguments + " >'" +
                          probe::linuxPath(wineOutput) + "' 2>&1";
    int shellStatus = -1;
    // runLinuxCommand blocks until the command ends, so it runs here while this thread handles the
    // dialog. shellStatus is read only after join.
    std::thread shell([&] { shellStatus = probe::runLinuxCommand(command, 2 * e2e::exitTimeoutMs); });

    Launch result;
    if (untilDialog) {
        HWND dialog = findDetailsDialog(program, e2e::windowTimeoutMs);
        if (dialog == nullptr) {
            ADD_FAILURE() << "dialog 101 did not appear; on the screen:\n" << probe::describeScreen();
        } else {
            DWORD processId = 0;
            GetWindowThreadProcessId(dialog, &processId);
            // The handle is opened before OK is pressed so that the exit can be awaited. If it
            // can't be opened, exitCode stays STILL_ACTIVE.
            HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
            // A paint of our own, sent and so finished before the call
            // returns, makes sure the message has been drawn.
            InvalidateRect(dialog, nullptr, TRUE);
            UpdateWindow(dialog);
            result.details = probe::controlText(dialog, detailsEditId);
            probe::pressButton(dialog, IDOK);
            if (process != nullptr) {
                result.exitCode = probe::waitForExit(process, e2e::exitTimeoutMs);
                CloseHandle(process);
            }
        }
    }
    shell.join();
    EXPECT_NE(shellStatus, -1) << program << " did not end; on the screen:\n" << probe::describeScreen();
    // What a shell sees: the code modulo 256.
    if (!untilDialog && shellStatus != -1) result.exitCode = static_cast<DWORD>(shellStatus);
    result.drawn = drawnTexts(probe::readFile(wineOutput));
    result.log = probe::readFile(files.log);
    result.trace = probe::readFile(files.trace);
    return result;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Example: "a=1\r\nb=2\nab" with prefix "a" gives {"a=1","ab"}. A trailing newline adds no
    // empty line, and an empty prefix matches every line.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line shorter than prefix compares unequal, with no out-of-range access.
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace run
