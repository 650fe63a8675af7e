#pragma once

// The running instance of a hand-over fixture and the later starts that hand
// over to it, for the hand-over tests of ordinary and of privileged starts.
// The instance's method runs on the stand-in VM, whose trace
// (KESTREL_STANDIN_TRACE) records every argument it received.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

namespace e2e {

inline constexpr char alreadyRunning[] = "An instance of this program is already running.";
inline constexpr char windowTitle[] = "Kestrel hand-over";

// A start of a program, with a path, command line and directory of any characters
// (UTF-8 here).
class WideProcess {
public:
    WideProcess(const std::string& program, const std::string& arguments, const std::string& directory) {
        std::wstring line = L"\"" + wide(program) + L"\" " + wide(arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, wide(directory).c_str(),
                                  &startup, &info_) != FALSE;
        EXPECT_TRUE(started_) << program << " " << arguments;
    }
    ~WideProcess() {
        if (!started_) return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    WideProcess(const WideProcess&) = delete;
    WideProcess& operator=(const WideProcess&) = delete;

    DWORD processId() const { return info_.dwProcessId; }
    HANDLE handle() const { return info_.hProcess; }
    // Ends with 0 and no box: a box would hold it until the timeout.
    DWORD exitCode(DWORD timeoutMs = e2e::exitTimeoutMs) {
        DWORD code = probe::waitForExit(info_.hProcess, timeoutMs);
        if (code == STILL_ACTIVE) ADD_FAILURE() << "the later start did not end; on the screen:\n" << probe::describeScreen();
        return code;
    }
    // The designed message, closed as a user would; then the start ends with
    // 0. shownBy: the process that shows it, when this one only started it.
    void expectAlreadyRunning(DWORD shownBy = 0) {
        HWND box = probe::waitForWindow(shownBy != 0 ? shownBy : info_.dwProcessId, "Error", 15000);
        ASSERT_NE(box, nullptr) << "no message; on the screen:\n" << probe::describeScreen();
        EXPECT_EQ(probe::messageBoxText(box), alreadyRunning);
        probe::pressButton(box, IDOK);
        EXPECT_EQ(exitCode(), 0u);
    }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

// The running instance, traced, with its window up.
class FirstInstance {
public:
    explicit FirstInstance(const std::string& fixture, const std::string& diagnostics = "",
                           const std::string& program = "")
        : scratch_(e2e::scratchDirectory(fixture)), trace_(scratch_ + "\\trace.txt") {
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", trace_.c_str());
        if (!diagnostics.empty()) SetEnvironmentVariableA("KESTREL_DIAGNOSE", diagnostics.c_str());
        process_ = std::make_unique<WideProcess>(program.empty() ? e2e::fixturePath(fixture) : program, "", scratch_);
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
        SetEnvironmentVariableA("KESTREL_DIAGNOSE", nullptr);
        window_ = probe::waitForWindow(process_->processId(), windowTitle, e2e::windowTimeoutMs);
        EXPECT_NE(window_, nullptr) << "the first instance shows no window; on the screen:\n" << probe::describeScreen();
    }

    HWND window() const { return window_; }
    const std::string& scratch() const { return scratch_; }
    std::string trace() const { return probe::readFile(trace_); }
    bool running() const { return WaitForSingleObject(process_->handle(), 0) == WAIT_TIMEOUT; }
    DWORD exitCode() { return process_->exitCode(); }

    // The argument lists of the method's calls that have ended, in the order
    // of the calls (a later start ends once its message is received, maybe
    // before its call).
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> result;
        bool ended = true;
        std::string text = trace();
        size_t at = 0;
        while ((at = text.find('\n', at)) != std::string::npos) {
            size_t start = ++at;
            size_t end = text.find('\n', start);
            if (end == std::string::npos) break;
            std::string line = text.substr(start, end - start);
            if (line.compare(0, 13, "method-begin ") == 0) {
                result.emplace_back();
                ended = false;
            }
            if (line.compare(0, 10, "method-end") == 0) ended = true;
            if (line.compare(0, 11, "method-arg ") == 0 && !result.empty()) {
                result.back().push_back(line.substr(line.find('=') + 1));
            }
        }
        if (!ended) result.pop_back();
        return result;
    }

    // Waits until the method has been called count times.
    std::vector<std::vector<std::string>> waitForCalls(size_t count) const {
        std::vector<std::vector<std::string>> found;
        for (int tries = 0; tries < 100 && (found = calls()).size() < count; ++tries) Sleep(100);
        return found;
    }

private:
    std::string scratch_;
    std::string trace_;
    std::unique_ptr<WideProcess> process_;
    HWND window_ = nullptr;
};

} // namespace e2e
