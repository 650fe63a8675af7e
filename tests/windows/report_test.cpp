#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/probe/window_probe.h"
#include "ui/report.h"

namespace {

struct Box {
    std::string title;
    std::string text;
    bool shown = false;
};

// Runs report on a second thread and reads the box it shows in this process.
// A report that returns has shown nothing (a box blocks until it is closed).
Box captureBox(const std::function<void()>& report) {
    Box box;
    std::atomic<bool> returned{false};
    std::thread reporter([&] {
        report();
        returned = true;
    });
    HWND window = nullptr;
    DWORD start = GetTickCount();
    while (!returned && window == nullptr && GetTickCount() - start < 10000) {
        std::vector<probe::WindowInfo> windows = probe::topWindows(GetCurrentProcessId());
        if (!windows.empty()) window = windows.front().handle;
        else Sleep(5);
    }
    if (window != nullptr) {
        box.shown = true;
        box.title = probe::windowText(window);
        box.text = probe::messageBoxText(window);
        probe::pressButton(window, IDOK);
    }
    reporter.join();
    return box;
}

TEST(Report, InformationAndErrorBoxes) {
    Box info = captureBox([] { reportInfo("Service installed: %s", "Demo"); });
    EXPECT_EQ(info.title, "Information");
    EXPECT_EQ(info.text, "Service installed: Demo");
    Box error = captureBox([] { reportError("An instance of this program is already running."); });
    EXPECT_EQ(error.title, "Error");
    EXPECT_EQ(error.text, "An instance of this program is already running.");
}

TEST(Report, SystemErrorNamesTheReason) {
    Box box = captureBox([] {
        reportSystemError(ERROR_NOT_ENOUGH_MEMORY, "Internal error RC%06d", 4);
    });
    char reason[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_NOT_ENOUGH_MEMORY,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reason, sizeof reason, nullptr);
    ASSERT_NE(reason[0], '\0');
    // A message box shows line feeds; the text reads back as it was given.
    EXPECT_EQ(box.text, std::string("Internal error RC000004\n\nReason: ") + reason);
}

TEST(Report, PercentSignsAreShownAsGiven) {
    Box box = captureBox([] { reportError("Error accessing file/directory: %s", "C:\\100%s%d\\x"); });
    EXPECT_EQ(box.text, "Error accessing file/directory: C:\\100%s%d\\x");
}

TEST(Report, LongTextsAreCutNotOverflowed) {
    std::string huge(20000, 'y');
    Box box = captureBox([&] { reportError("%s", huge.c_str()); });
    EXPECT_EQ(box.text.size(), 8191u);
}

// The reporting thread turns its own errors off, as stream redirection does.
std::function<void()> withErrorsOff(std::function<void()> report) {
    return [report] {
        setErrorsEnabled(false);
        report();
        setErrorsEnabled(true);
    };
}

TEST(Report, DisabledErrorsShowNothingButInformation) {
    Box error = captureBox(withErrorsOff([] { reportError("hidden"); }));
    Box system = captureBox(withErrorsOff([] { reportSystemError(ERROR_FILE_NOT_FOUND, "hidden"); }));
    Box last = captureBox(withErrorsOff([] { reportLastError(); }));
    Box code = captureBox(withErrorsOff([] { reportErrorCode(ERROR_ACCESS_DENIED); }));
    Box info = captureBox(withErrorsOff([] { reportInfo("shown"); }));
    EXPECT_FALSE(error.shown);
    EXPECT_FALSE(system.shown);
    EXPECT_FALSE(last.shown);
    EXPECT_FALSE(code.shown);
    EXPECT_EQ(info.text, "shown");
    Box again = captureBox([] { reportError("on again"); });
    EXPECT_EQ(again.text, "on again");
}

// While one thread has its errors off (the VM's creator redirecting the
// streams), the errors of every other thread (the output pipe's reader, a
// stop request) are still shown.
TEST(Report, ErrorsAreTurnedOffForTheCallingThreadOnly) {
    setErrorsEnabled(false);
    Box other = captureBox([] { reportError("from another thread"); });
    bool hereOff = !errorsEnabled();
    setErrorsEnabled(true);
    EXPECT_TRUE(hereOff);
    EXPECT_TRUE(errorsEnabled());
    EXPECT_EQ(other.text, "from another thread");
}

// Turning errors off or on keeps the last error that a report may be about to read.
TEST(Report, TheSwitchKeepsTheLastError) {
    SetLastError(ERROR_SHARING_VIOLATION);
    setErrorsEnabled(false);
    EXPECT_FALSE(errorsEnabled());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    setErrorsEnabled(true);
    EXPECT_TRUE(errorsEnabled());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

} // namespace
