/*
 * Builds the test paths from compile-time directory macros, makes fresh scratch directories,
 * converts UTF-8 to UTF-16, writes files and lists sub-directories. Process starts a program by
 * its quoted path, optionally with inherited or absent standard handles, reports its windows and
 * exit code through the probe functions, and ends it on destruction if it still runs. runTraced
 * instead runs a program from a Linux shell through the rig, collecting Wine's debug output in a
 * file. HeldMutex keeps a named mutex open for its lifetime, and iconLikeness compares a box's
 * icon pixels with a system icon drawn on the same background.
 */
#include "tests/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/probe/window_probe.h"

namespace e2e {

namespace {

// Adds the process id and a counter, e.g. the first call in process 1234 gives "trace-1234-1"; the
// counter keeps names apart within one process.
std::string uniqueName(const std::string& stem) {
    static int counter = 0;
    return stem + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

} // namespace

std::string fixtureDirectory(const std::string& name) {
    return std::string(KESTREL_E2E_FIXTURE_DIR) + "\\" + name;
}

// E.g. "plain" gives the fixture directory plus "\plain\plain.exe".
std::string fixturePath(const std::string& name) {
    return fixtureDirectory(name) + "\\" + name + ".exe";
}

std::string helperPath(const std::string& fileName) {
    return std::string(KESTREL_E2E_BINARY_DIR) + "\\" + fileName;
}

// Every dot becomes '/', those of the prefix included.
std::string mutexNameOf(const std::string& mainClass) {
    std::string name = std::string(KESTREL_E2E_CLASS_PREFIX) + "." + mainClass;
    for (char& c : name) {
        if (c == '.') c = '/';
    }
    return name;
}

std::string scratchDirectory(const std::string& name) {
    std::string root = helperPath("scratch");
    // The root may exist already; this result is not checked.
    CreateDirectoryA(root.c_str(), nullptr);
    // Wine gives a later test program the process id of an earlier one, so a
    // name may be taken already, with that program's files in it: only a
    // directory made now is fresh.
    for (;;) {
        std::string directory = root + "\\" + uniqueName(name);
        // Only ERROR_ALREADY_EXISTS makes it try again with the next counter value; success or any
        // other error returns this name.
        if (CreateDirectoryA(directory.c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS) return directory;
    }
}

std::wstring wide(const std::string& utf8) {
    // With length -1 the count includes the terminating null: "ab" gives 3 units, filled by the
    // second call, and the resize drops the null, leaving 2.
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring text(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], units);
    text.resize(static_cast<size_t>(units - 1));
    return text;
}

bool writeFile(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // Both the count written and fclose are checked, since buffered bytes may fail only when the
    // file is closed.
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}

std::vector<std::string> subdirectories(const std::string& directory) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        std::string name = entry.cFileName;
        // Keeps directories alone, dropping "." and ".."; names come in the order the search
        // returns them.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") found.push_back(name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

void expectAlreadyRunning(Process& launcher) {
    Box box = launcher.waitForBox("Error");
    // An ASSERT here only returns from this helper; the caller's test goes on.
    ASSERT_NE(box.handle, nullptr);
    EXPECT_EQ(box.text, "An instance of this program is already running.");
    probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), 0u);
}

Process::Process(const std::string& program, const std::string& arguments, const char* directory, HANDLE output) {
    // The program is quoted so spaces in its path survive; arguments go after it as given.
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    if (output == nullptr) {
        started_ = probe::startProcess(commandLine, directory, &info_);
    } else {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        // noStandardHandles gives null output and error and no inheritance; any other handle is
        // inherited and serves as both output and error, standard input staying null.
        bool given = output != noStandardHandles;
        startup.hStdOutput = given ? output : nullptr;
        startup.hStdError = startup.hStdOutput;
        // The command line is passed as a writable buffer, as CreateProcessA may modify it.
        started_ = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, given, 0, nullptr, directory, &startup,
                                  &info_) != FALSE;
    }
    EXPECT_TRUE(started_) << "could not start " << program << " (error " << GetLastError() << ")";
}

Process::~Process() {
    if (!started_) return;
    // Still running when the test ends: terminated with code 1, then given up to 5 s to end before
    // its handles close.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

Box Process::waitForBox(const char* title, DWORD timeoutMs) {
    Box box;
    if (!started_) return box;
    HWND window = probe::waitForWindow(info_.dwProcessId, title, timeoutMs);
    if (window == nullptr) {
        // The screen description shows what appeared instead of the expected window.
        ADD_FAILURE() << "no window \"" << (title != nullptr ? title : "(any)") << "\" appeared; on the screen:\n"
                      << probe::describeScreen();
        return box;
    }
    box.handle = window;
    box.title = probe::windowText(window);
    box.text = probe::messageBoxText(window);
    return box;
}

DWORD Process::exitCode(DWORD timeoutMs) {
    if (!started_) return STILL_ACTIVE;
    // A timeout only adds a failure; waitForExit is still asked for the code without waiting.
    if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the process did not end; on the screen:\n" << probe::describeScreen();
    }
    return probe::waitForExit(info_.hProcess, 0);
}

TracedRun runTraced(const std::string& program, const std::string& arguments, const std::string& directory,
                    const char* debugChannels) {
    TracedRun run;
    // Named uniquely in this process so runs do not share a file; read back and deleted after the
    // run.
    std::string outputFile = helperPath(uniqueName("trace") + ".txt");
    // Resets PATH, sets WINEDEBUG to the channels, changes to the directory in its Linux form and
    // runs the rig with the program; arguments are pasted unquoted, so any shell quoting is up to
    // the caller, and both streams go to the file.
    std::string command = "export PATH=/usr/local/bin:/usr/bin:/bin WINEDEBUG='" + std::string(debugChannels) +
                          "'; cd '" + probe::linuxPath(directory) + "' && '" + KESTREL_E2E_RIG + "' run '" +
                          KESTREL_E2E_RIG_DIR + "' '" + probe::linuxPath(program) + "' " + arguments + " >'" +
                          probe::linuxPath(outputFile) + "' 2>&1";
    run.exitCode = probe::runLinuxCommand(command, exitTimeoutMs);
    run.output = probe::readFile(outputFile);
    DeleteFileA(outputFile.c_str());
    EXPECT_NE(run.exitCode, -1) << program << " did not end; on the screen:\n" << probe::describeScreen();
    return run;
}

// Created without taking ownership; the named object lasts while this handle is open.
HeldMutex::HeldMutex(const std::string& name) : mutex_(CreateMutexA(nullptr, FALSE, name.c_str())) {
    EXPECT_NE(mutex_, nullptr) << "could not create the mutex " << name;
}

HeldMutex::~HeldMutex() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

double iconLikeness(HWND box, int iconControlId, LPCSTR systemIcon) {
    HWND control = GetDlgItem(box, iconControlId);
    RECT area;
    // No such control, or no rectangle for it, gives a likeness of 0.
    if (control == nullptr || !GetWindowRect(control, &area)) return 0;
    probe::bringToTop(box);
    std::vector<unsigned> shown = probe::captureSettledPixels(area);
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    if (shown.empty()) return 0;

    // Draw the system icon the same way on the control's own background.
    BITMAPINFO format = probe::pixelBitmapFormat(width, height);
    HDC memory = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        DeleteDC(memory);
        return 0;
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    unsigned* drawn = static_cast<unsigned*>(bits);
    // The first captured pixel is taken as the background, e.g. 0xF0F0F0 gives RGB(240, 240, 240).
    unsigned background = shown[0];
    COLORREF backgroundColour = RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF);
    HBRUSH brush = CreateSolidBrush(backgroundColour);
    RECT all = {0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    // Zero sizes draw the icon at its own size, from the top-left corner.
    DrawIconEx(memory, 0, 0, LoadIconA(nullptr, systemIcon), 0, 0, 0, nullptr, DI_NORMAL);
    // Makes the drawing reach the DIB's bits before they are read.
    GdiFlush();
    size_t equal = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        // The DIB's top byte is masked off so only colour is compared; e.g. 900 equal pixels of
        // 1024 give about 0.88.
        if ((drawn[i] & 0xFFFFFF) == shown[i]) ++equal;
    }
    // The bitmap is deselected before it is deleted, as a bitmap still selected into a DC cannot
    // be.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return static_cast<double>(equal) / static_cast<double>(shown.size());
}

} // namespace e2e
