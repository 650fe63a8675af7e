#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Starts the launcher fixtures and other programs of the end-to-end tests and
// observes them from outside. Every wait is bounded; a window that does not
// appear fails the current test with a description of the screen.
namespace e2e {

constexpr DWORD windowTimeoutMs = 10000;
constexpr DWORD exitTimeoutMs = 10000;

// The full path of fixture name (fixtures/name/name.exe) and its directory.
std::string fixturePath(const std::string& name);
std::string fixtureDirectory(const std::string& name);

// A program of the end-to-end build directory, by file name.
std::string helperPath(const std::string& fileName);

// The single-instance mutex name of a fixture's main class (CLASS of the table).
std::string mutexNameOf(const std::string& mainClass);

// A new empty directory for one test's files.
std::string scratchDirectory(const std::string& name);

struct Box {
    std::string title;
    std::string text;
    HWND handle = nullptr;
};

// A process started with STARTF_USESTDHANDLES and no handles.
inline const HANDLE noStandardHandles = INVALID_HANDLE_VALUE;

// One started process. Ends it when the test is over, should it still run.
class Process {
public:
    // Runs program with arguments (the command line tail) in directory (null:
    // the test's own). output: its standard output and error, an inheritable
    // handle as a shell's redirection gives them, or noStandardHandles as
    // Explorer starts a program; null: Wine hands the test's own on.
    Process(const std::string& program, const std::string& arguments, const char* directory = nullptr,
            HANDLE output = nullptr);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return started_; }
    HANDLE handle() const { return info_.hProcess; }

    // Waits for a window of this process titled title; fails the test and
    // returns a box without handle when none appears.
    Box waitForBox(const char* title, DWORD timeoutMs = windowTimeoutMs);

    // The full 32-bit exit code; STILL_ACTIVE when the process did not end in
    // time (it is then ended, and the test fails naming what was on screen).
    DWORD exitCode(DWORD timeoutMs = exitTimeoutMs);

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

// A run watched through Wine's debug channels (e.g. "-all,+eventlog"), which
// Wine writes to the Linux standard error of the process: the program is
// started through the rig from a Linux shell, its output collected there.
struct TracedRun {
    int exitCode = -1;  // as Wine gives it to a shell: modulo 256; -1 when it did not end
    std::string output; // standard output and error, debug lines included
};
TracedRun runTraced(const std::string& program, const std::string& arguments, const std::string& directory,
                    const char* debugChannels);

// Holds a named mutex, as a first instance of a launcher would.
class HeldMutex {
public:
    explicit HeldMutex(const std::string& name);
    ~HeldMutex();
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;

private:
    HANDLE mutex_;
};

// How closely the icon control of a box matches a system icon drawn on the
// same background: the share of equal pixels, 0 to 1.
double iconLikeness(HWND box, int iconControlId, LPCSTR systemIcon);

// A UTF-8 text as UTF-16, for the wide calls.
std::wstring wide(const std::string& utf8);

// Writes text to path; false when it can't.
bool writeFile(const std::string& path, const std::string& text);

// The names of a directory's sub-directories.
std::vector<std::string> subdirectories(const std::string& directory);

// With the application's mutex held, a launch that got through start-up shows
// the box of the second instance and ends with 0 once it is closed.
void expectAlreadyRunning(Process& launcher);

} // namespace e2e
