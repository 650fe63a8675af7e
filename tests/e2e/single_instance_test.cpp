// The single-instance guard as users meet it: two starts at the same moment,
// an instance the launcher may not open, and two applications that share a
// main class (as every Spring Boot application shares its loader's).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

namespace {

using e2e::expectAlreadyRunning;
using e2e::Process;

constexpr char alreadyRunning[] = "An instance of this program is already running.";

// A launcher started under this process as its debugger, held at the entry of
// CreateMutexA: it has looked for a running instance as far as it does before
// taking the mutex, and no further. Another start then runs the whole way;
// released, the held one takes the mutex second, as the later of two starts
// at the same moment does. Detached again when released.
class HeldBeforeTheMutex {
public:
    explicit HeldBeforeTheMutex(const std::string& program) {
        target_ = reinterpret_cast<BYTE*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateMutexA"));
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::string commandLine = "\"" + program + "\"";
        if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                            nullptr, &startup, &info_)) {
            return;
        }
        held_ = runToTheMutex();
    }

    ~HeldBeforeTheMutex() {
        if (info_.hProcess == nullptr) return;
        if (held_) release();
        TerminateProcess(info_.hProcess, 1);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }

    bool held() const { return held_; }

    // Lets it go on from where it was held, no longer debugged.
    void release() {
        held_ = false;
        HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, heldThread_);
        WriteProcessMemory(info_.hProcess, target_, &savedByte_, 1, nullptr);
        FlushInstructionCache(info_.hProcess, target_, 1);
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(thread, &context);
#ifdef _WIN64
        context.Rip = reinterpret_cast<DWORD64>(target_);
#else
        context.Eip = reinterpret_cast<DWORD>(target_);
#endif
        SetThreadContext(thread, &context);
        CloseHandle(thread);
        DebugSetProcessKillOnExit(FALSE);
        ContinueDebugEvent(info_.dwProcessId, heldThread_, DBG_CONTINUE);
        DebugActiveProcessStop(info_.dwProcessId);
    }

    DWORD processId() const { return info_.dwProcessId; }
    DWORD exitCode() { return probe::waitForExit(info_.hProcess, e2e::exitTimeoutMs); }

private:
    // Plants a breakpoint on CreateMutexA once the process's modules are in,
    // and runs it until the breakpoint is reached.
    bool runToTheMutex() {
        bool planted = false;
        for (;;) {
            DEBUG_EVENT event;
            if (!WaitForDebugEvent(&event, e2e::windowTimeoutMs)) return false;
            DWORD continueStatus = DBG_CONTINUE;
            switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                return false;
            case EXCEPTION_DEBUG_EVENT: {
                const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
                if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
                    continueStatus = DBG_EXCEPTION_NOT_HANDLED;
                } else if (planted && record.ExceptionAddress == target_) {
                    heldThread_ = event.dwThreadId;
                    return true;
                }
                break;
            }
            default:
                break;
            }
            // The loader's own breakpoint comes once the imported modules
            // are mapped; from then on the function's bytes can be read.
            if (!planted && ReadProcessMemory(info_.hProcess, target_, &savedByte_, 1, nullptr)) {
                const BYTE breakpoint = 0xCC;
                planted = WriteProcessMemory(info_.hProcess, target_, &breakpoint, 1, nullptr) &&
                          FlushInstructionCache(info_.hProcess, target_, 1);
            }
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
        }
    }

    PROCESS_INFORMATION info_{};
    BYTE* target_ = nullptr;
    BYTE savedByte_ = 0;
    DWORD heldThread_ = 0;
    bool held_ = false;
};

TEST(SingleInstance, OfTwoStartsAtTheSameMomentOnlyOneRuns) {
    // Under qemu's emulation of 32-bit programs the breakpoint this test
    // writes into the launcher is never reported: the launcher runs past it.
    if (const char* emulator = getenv("KESTREL_I386_EMULATED")) {
        GTEST_SKIP() << "a breakpoint planted by a debugger is a processor trap that " << emulator
                     << " does not raise as Windows does";
    }
    HeldBeforeTheMutex later(e2e::fixturePath("lingering"));
    ASSERT_TRUE(later.held()) << "the launcher never reached CreateMutexA";
    Process first(e2e::fixturePath("lingering"), "");
    // The first start takes the mutex; its main runs on for seconds.
    ASSERT_EQ(WaitForSingleObject(first.handle(), 1500), static_cast<DWORD>(WAIT_TIMEOUT));
    later.release();
    HWND box = probe::waitForWindow(later.processId(), "Error", e2e::windowTimeoutMs);
    ASSERT_NE(box, nullptr) << "the later start ran beside the first; on the screen:\n" << probe::describeScreen();
    EXPECT_EQ(probe::messageBoxText(box), alreadyRunning);
    probe::pressButton(box, IDOK);
    EXPECT_EQ(later.exitCode(), 0u);
    EXPECT_EQ(first.exitCode(), 0u);
}

// An instance of another integrity level, or another user's, holds a mutex
// this process may not open: it counts as running all the same.
TEST(SingleInstance, AnInstanceWhoseMutexCannotBeOpenedCountsAsRunning) {
    SECURITY_DESCRIPTOR nobody;
    InitializeSecurityDescriptor(&nobody, SECURITY_DESCRIPTOR_REVISION);
    ACL empty;
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    SetSecurityDescriptorDacl(&nobody, TRUE, &empty, FALSE);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &nobody, FALSE};
    HANDLE other = CreateMutexA(&attributes, TRUE, e2e::mutexNameOf("Plain").c_str());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, e2e::mutexNameOf("Plain").c_str()), nullptr);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    Process launcher(e2e::fixturePath("plain"), "");
    expectAlreadyRunning(launcher);
    CloseHandle(other);
}

// The value of the line "key=value" in a log, without its line end.
std::string logValue(const std::string& log, const std::string& key) {
    size_t start = log.find(key + "=");
    if (start == std::string::npos) return "";
    start += key.size() + 1;
    return log.substr(start, log.find_first_of("\r\n", start) - start);
}

std::string waitForLogLine(const std::string& path, const std::string& key) {
    std::string log;
    for (int tries = 0; tries < 100 && logValue(log = probe::readFile(path), key).empty(); ++tries) Sleep(100);
    return log;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Each application keeps to one instance of its own, runs beside the other
// on the JAR it carries, extracted to a folder of its own, and the cleanup
// after System.exit finds that folder.
TEST(SingleInstance, TwoApplicationsWithOneMainClassRunSideBySideOnTheirOwnJars) {
    const std::string folder = std::string(KESTREL_E2E_BINARY_DIR) + "\\side-by-side";
    const std::string aLogPath = folder + "\\a\\a.log";
    const std::string bLogPath = folder + "\\b\\b.log";
    DeleteFileA(aLogPath.c_str());
    DeleteFileA(bLogPath.c_str());
    Process a(folder + "\\a\\side-a.exe", "");
    std::string aLog = waitForLogLine(aLogPath, "kestrel.extract.path");
    ASSERT_NE(aLog.find("jar-a"), std::string::npos) << aLog;
    {
        Process again(folder + "\\a\\side-a.exe", "");
        expectAlreadyRunning(again);
    }
    Process b(folder + "\\b\\side-b.exe", "");
    EXPECT_EQ(b.exitCode(), 0u);
    std::string bLog = probe::readFile(bLogPath);
    EXPECT_NE(bLog.find("jar-b"), std::string::npos) << bLog;
    std::string aExtracted = logValue(aLog, "kestrel.extract.path");
    std::string bExtracted = logValue(bLog, "kestrel.extract.path");
    EXPECT_NE(aExtracted, bExtracted);

    EXPECT_EQ(a.exitCode(15000), 0u);
    for (int tries = 0; tries < 100 && exists(aExtracted); ++tries) Sleep(100);
    EXPECT_FALSE(exists(aExtracted)) << aExtracted << " is left after the cleanup";
    EXPECT_TRUE(exists(bExtracted + "\\side.jar")) << bExtracted;
}

} // namespace
