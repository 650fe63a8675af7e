/*
 * Tests console preparation by starting this same binary as a child with consoleChildSwitch, in a
 * fresh process that has no console. The child can run as a copy that Wine treats as Windows 98,
 * with an optional kestrel-console.ini in its own scenario directory. runScenario presses any
 * expected "Error" box, waits for the child to exit and parses its report into Facts for the
 * assertions. The last tests call hideConsoleWindow, logoffHandler and detectPlatform directly in
 * this process.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <string>

#include "console/console.h"
#include "console_child.h"
#include "tests/probe/window_probe.h"

namespace {

// A scenario's facts as the child wrote them.
using Facts = std::map<std::string, std::string>;

std::string ownPath() {
    char path[MAX_PATH];
    // With a null module this gives the running executable, and the returned length excludes the
    // terminator.
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

// An empty directory of its own for one scenario.
std::string scenarioDirectory(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string directory = std::string(temp) + "kestrel-console-" + name;
    // CreateDirectoryA just fails if the directory exists. Deleting the old ini and report stops a
    // scenario from reading an earlier run's facts: a child that writes nothing leaves Facts
    // empty.
    CreateDirectoryA(directory.c_str(), nullptr);
    DeleteFileA((directory + "\\kestrel-console.ini").c_str());
    DeleteFileA((directory + "\\report.txt").c_str());
    return directory;
}

// A copy of this binary that Wine runs as Windows 98; the setting is read
// when a process starts, so it applies to the child only.
std::string windows98Copy(const std::string& directory) {
    const char name[] = "kestrel_console98.exe";
    HKEY key;
    // Wine looks up AppDefaults by executable file name, so only the copy with this name runs as
    // win98.
    std::string keyName = std::string("Software\\Wine\\AppDefaults\\") + name;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The size 6 counts "win98" and its terminating null, as REG_SZ expects.
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(key);
    std::string copy = directory + "\\" + name;
    // FALSE lets a copy from an earlier scenario be overwritten.
    EXPECT_TRUE(CopyFileA(ownPath().c_str(), copy.c_str(), FALSE));
    return copy;
}

struct Scenario {
    const char* name;
    bool windows98;
    const char* ini;   // contents of kestrel-console.ini, or null for none
    const char* flags; // child arguments after the report file
    // The default starts the child with no console, the condition prepareConsole has to handle.
    DWORD creationFlags = DETACHED_PROCESS;
    bool expectErrorBox = false;
};

struct Outcome {
    Facts facts;
    // Stays STILL_ACTIVE when the child could not be started.
    DWORD exitCode = STILL_ACTIVE;
    std::string errorBox; // the text of an error box the child showed
};

// Runs the scenario in a fresh process that starts without a console, as the
// launcher does; reads and presses the error box it is expected to show.
Outcome runScenario(const Scenario& scenario) {
    Outcome outcome;
    std::string directory = scenarioDirectory(scenario.name);
    if (scenario.ini != nullptr) {
        // The temporary stream is flushed and closed at the end of the statement, before the child
        // starts.
        std::ofstream(directory + "\\kestrel-console.ini") << scenario.ini;
    }
    std::string exe = scenario.windows98 ? windows98Copy(directory) : ownPath();
    std::string report = directory + "\\report.txt";
    // The switch becomes argv[1], the report argv[2], and the flags follow from argv[3], which
    // matches runConsoleChild's loop.
    std::string commandLine = "\"" + exe + "\" " + consoleChildSwitch + " \"" + report + "\" " + scenario.flags;

    // Standard handles on NUL, as a start from a shell gives: Wine's C runtime
    // cannot reopen a stream that had no handle at all.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION child = {};
    // CreateProcessA may write into its command-line buffer, so it gets a writable copy.
    std::string mutableLine = commandLine;
    // Handle inheritance is on so the child receives the NUL handles, and it starts in the
    // scenario directory where the ini was written.
    BOOL started = CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, scenario.creationFlags, nullptr,
                                  directory.c_str(), &startup, &child);
    // The child holds its own inherited copy, so the parent's handle can close now.
    CloseHandle(nul);
    if (!started) {
        ADD_FAILURE() << "cannot start " << commandLine << ": " << GetLastError();
        return outcome;
    }
    if (scenario.expectErrorBox) {
        // The box is modal: unless it is pressed here, the child never exits and the 5-second wait
        // below runs out.
        HWND box = probe::waitForWindow(child.dwProcessId, "Error", 10000);
        if (box != nullptr) {
            outcome.errorBox = probe::messageBoxText(box);
            probe::pressButton(box, IDOK);
        }
    }
    outcome.exitCode = probe::waitForExit(child.hProcess, 5000);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);

    std::ifstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        // Splits at the first '=', so a title containing '=' keeps the rest; lines without '=' are
        // skipped.
        if (equals != std::string::npos) outcome.facts[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return outcome;
}

TEST(ConsolePreparation, WindowsNtOpensAVisibleConsoleOnlyWhenAskedFor) {
    Outcome shown = runScenario({"nt-shown", false, "[Application Configuration]\nShowConsole=1\n", ""});
    EXPECT_EQ(shown.exitCode, 0u);
    EXPECT_EQ(shown.facts["win9x"], "0");
    EXPECT_EQ(shown.facts["console"], "1");
    EXPECT_EQ(shown.facts["visible"], "1");
    EXPECT_EQ(shown.facts["class"], "WineConsoleClass");
    EXPECT_EQ(shown.facts["stdout"], "1");
    EXPECT_EQ(shown.facts["stderr"], "1");
    EXPECT_EQ(shown.facts["hook"], "0");

    // All three runs reuse the "nt-none" directory, and each rewrites the ini and clears the old
    // report.
    for (const char* flags : {"", "unredirected", "service"}) {
        Outcome none = runScenario({"nt-none", false, "[Application Configuration]\nShowConsole=0\n", flags});
        EXPECT_EQ(none.exitCode, 0u) << flags;
        EXPECT_EQ(none.facts["prepared"], "1") << flags;
        EXPECT_EQ(none.facts["console"], "0") << flags;
        EXPECT_EQ(none.facts["hook"], "0") << flags;
    }
}

TEST(ConsolePreparation, Windows98HidesACaptureConsoleTitledWithTheProcessId) {
    for (const char* flags : {"", "unredirected service"}) {
        Outcome hidden = runScenario({"98-hidden", true, nullptr, flags});
        EXPECT_EQ(hidden.exitCode, 0u) << flags;
        EXPECT_EQ(hidden.facts["win9x"], "1") << flags;
        EXPECT_EQ(hidden.facts["console"], "1") << flags;
        EXPECT_EQ(hidden.facts["visible"], "0") << flags;
        EXPECT_EQ(hidden.facts["class"], "WineConsoleClass") << flags;
        // The title is compared with the pid the child reported itself, so it never depends on
        // this process's id.
        EXPECT_EQ(hidden.facts["title"], "ksc" + hidden.facts["pid"]) << flags;
        EXPECT_EQ(hidden.facts["stdout"], "1") << flags;
        EXPECT_EQ(hidden.facts["stderr"], "1") << flags;
        EXPECT_EQ(hidden.facts["hook"], "1") << flags;
        EXPECT_EQ(hidden.facts["unlocked"], "1") << flags;
        // Peeking at WM_QUIT leaves the console; taking it frees the console.
        EXPECT_EQ(hidden.facts["consoleAfterPeek"], "1") << flags;
        EXPECT_EQ(hidden.facts["consoleAfterRemove"], "0") << flags;
    }
}

TEST(ConsolePreparation, Windows98WithoutCaptureHasNoConsoleButTheHook) {
    Outcome none = runScenario({"98-none", true, nullptr, "unredirected"});
    EXPECT_EQ(none.exitCode, 0u);
    EXPECT_EQ(none.facts["win9x"], "1");
    EXPECT_EQ(none.facts["console"], "0");
    EXPECT_EQ(none.facts["hook"], "1");

    Outcome shown = runScenario({"98-shown", true, "[Application Configuration]\nShowConsole=1\n", ""});
    EXPECT_EQ(shown.exitCode, 0u);
    EXPECT_EQ(shown.facts["console"], "1");
    EXPECT_EQ(shown.facts["visible"], "1");
    EXPECT_EQ(shown.facts["hook"], "1");
}

TEST(ConsolePreparation, MissingConsoleWindowIsAnInternalError) {
    // A process started without a console window keeps its windowless console:
    // no top-level window takes the title.
    Outcome failed = runScenario({"98-windowless", true, nullptr, "", CREATE_NO_WINDOW, true});
    // Exit code 2 is the child's sign that prepareConsole returned false.
    EXPECT_EQ(failed.exitCode, 2u);
    EXPECT_EQ(failed.facts["prepared"], "0");
    EXPECT_EQ(failed.facts["unlocked"], "1");
    // rfind with position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(failed.errorBox.rfind("Internal error RC0000026\n\nReason: ", 0), 0u) << failed.errorBox;
}

TEST(ConsolePreparation, DesktopThatCannotBeLockedIsAnInternalError) {
    Outcome failed = runScenario({"98-locked", true, nullptr, "locked", DETACHED_PROCESS, true});
    EXPECT_EQ(failed.exitCode, 2u);
    EXPECT_EQ(failed.facts["prepared"], "0");
    EXPECT_EQ(failed.facts["console"], "0");
    EXPECT_EQ(failed.facts["hook"], "0");
    EXPECT_EQ(failed.errorBox.rfind("Internal error RC0000022\n\nReason: ", 0), 0u) << failed.errorBox;
}

TEST(ConsolePreparation, HiddenConsoleSearchMatchesTheWholeTitle) {
    HWND window = CreateWindowA("STATIC", "kestrel-title-probe", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // EnumWindows returns TRUE when no callback stops it. A title prefix must not match, so the
    // window stays visible. The full title makes the callback hide the window and stop, so
    // EnumWindows returns FALSE.
    EXPECT_TRUE(EnumWindows(hideConsoleWindow, reinterpret_cast<LPARAM>("kestrel-title-prob")));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(EnumWindows(hideConsoleWindow, reinterpret_cast<LPARAM>("kestrel-title-probe")));
    EXPECT_FALSE(IsWindowVisible(window));
    DestroyWindow(window);
}

TEST(ConsolePreparation, LogoffHandlerTakesOnlyTheLogoffEvent) {
    EXPECT_TRUE(logoffHandler(CTRL_LOGOFF_EVENT));
    for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_SHUTDOWN_EVENT}) {
        EXPECT_FALSE(logoffHandler(event)) << event;
    }
}

TEST(ConsolePreparation, PlatformDetectionSeesWindowsNt) {
    // Forced true first, so the test shows detectPlatform clearing it rather than leaving it
    // false.
    isWin9x = true;
    EXPECT_TRUE(detectPlatform());
    EXPECT_FALSE(isWin9x);
}

} // namespace
