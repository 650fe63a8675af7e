// Running under the service manager with the stand-in VM: start, the ways a
// service stops, and what the service manager and the event log are told.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"
#include "tests/service/service_support.h"

namespace {

using e2e::subdirectories;

// The bounds for reaching RUNNING and STOPPED and for a process to end, so that a hung service
// fails the test instead of stalling it.
constexpr DWORD startMs = 20000;
constexpr DWORD stopMs = 20000;
// The service-specific exit code a service reports when its VM cannot be created.
constexpr DWORD failedCode = 1013;

// One fixture installed as its service, with everything removed at the end.
class Installed {
public:
    // name_ is declared before cleanup_, so the Cleanup is built from the finished name and
    // removes any leftover service before the install. The fixture's old log is deleted so that
    // log() and waitForLog see only this run.
    Installed(const char* fixture, const char* className)
        : fixture_(fixture), name_(service::nameOf(className)), cleanup_(name_) {
        DeleteFileA(service::logPath(fixture_).c_str());
        EXPECT_EQ(service::switchBox(fixture_, "-install", "Information"), "Service installed: " + name_);
    }
    const std::string& name() const { return name_; }
    std::string log() const { return service::readLog(fixture_); }
    bool waitForLog(const std::string& text) const { return service::waitForLog(fixture_, text, startMs); }

    // Starts the service; the process it runs in, once RUNNING was seen.
    HANDLE start() {
        // If RUNNING is never reached, the returned handle may be null; exitCodeOf then reports
        // STILL_ACTIVE, so a test expecting an exit code fails.
        EXPECT_TRUE(service::start(name_)) << name_;
        service::Status status = service::waitForState(name_, SERVICE_RUNNING, startMs);
        EXPECT_EQ(status.state, static_cast<DWORD>(SERVICE_RUNNING)) << name_;
        // SYNCHRONIZE is for the wait and PROCESS_QUERY_INFORMATION for GetExitCodeProcess;
        // exitCodeOf takes the handle and closes it.
        return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, status.processId);
    }

private:
    std::string fixture_;
    std::string name_;
    // Destroyed first, it removes the service when the Installed goes out of scope, even after a
    // failed assertion.
    service::Cleanup cleanup_;
};

// Takes the handle and closes it. STILL_ACTIVE comes back both for a null handle and for a process
// still running after stopMs, so a test expecting a real exit code fails either way.
DWORD exitCodeOf(HANDLE process) {
    if (process == nullptr) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, stopMs) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

// Polls for STOPPED, then checks the exit codes the service gave the service manager. On timeout
// the last status seen is checked, so the message shows where it stuck.
void expectStopped(const std::string& name, DWORD win32ExitCode, DWORD specificExitCode) {
    service::Status status = service::waitForState(name, SERVICE_STOPPED, stopMs);
    EXPECT_EQ(status.state, static_cast<DWORD>(SERVICE_STOPPED)) << name;
    EXPECT_EQ(status.win32ExitCode, win32ExitCode) << name;
    EXPECT_EQ(status.specificExitCode, specificExitCode) << name;
}

// The entries the service wrote, checked where the rig's services print
// Wine's eventlog channel (see the EventLog test below).
void expectEvents(const service::EventLog& events, const std::vector<std::string>& expected) {
    // Without the channel there is nothing to read; the checks are silently skipped here, and the
    // EventLog test reports the skip once.
    if (!events.channelOn()) return;
    // Entries are written by the service process while the test runs, so the test waits for the
    // last expected one before reading them all.
    ASSERT_TRUE(events.waitFor(expected.back(), stopMs)) << testing::PrintToString(events.entries());
    std::vector<std::string> ours;
    // Only exact matches are kept, so other services' entries in the shared rig log are ignored.
    // Order and repeats of ours still count: a started entry written twice fails the comparison.
    for (const std::string& entry : events.entries()) {
        for (const std::string& wanted : expected)
            if (entry == wanted) ours.push_back(entry);
    }
    EXPECT_EQ(ours, expected) << testing::PrintToString(events.entries());
}

// The "kind text" form that EventLog::entries produces.
std::string started(const std::string& name) {
    return "trace The " + name + " service has started.";
}
std::string stopped(const std::string& name) {
    return "trace The " + name + " service has stopped.";
}

// An empty test whose only effect is a visible skip when the channel is off.
TEST(EventLog, TheRigsServicesPrintWinesEventLogChannel) {
    if (!service::EventLog().channelOn())
        GTEST_SKIP() << "the rig's services run without Wine's eventlog channel, so the event-log entries of the "
                        "service tests go unchecked (start the rig with WINEDEBUG=-all,+eventlog)";
}

TEST(Runtime, MainRunsWithTheStartArgumentsUntilAStopCallsSystemExit) {
    Installed service("exits_on_stop", "ExitsOnStop");
    service::EventLog events;
    HANDLE process = service.start();
    // "starttype" is on the last property line the fixture writes, so waiting for it means the log
    // is complete before the exact comparison.
    ASSERT_TRUE(service.waitForLog("starttype")) << service.log();
    EXPECT_EQ(service.log(), "args=2\r\narg[0]=alpha\r\narg[1]=b c\r\nthread=main\r\n"
                             "kestrel.service.description=\r\nkestrel.service.name=" + service.name() +
                             "\r\nkestrel.service.starttype=0\r\n");

    // An interrogation only reports the status again.
    EXPECT_TRUE(service::control(service.name(), SERVICE_CONTROL_INTERROGATE));
    // Still RUNNING after the interrogation: the control changed nothing.
    EXPECT_EQ(service::query(service.name()).state, static_cast<DWORD>(SERVICE_RUNNING));

    EXPECT_TRUE(service::control(service.name(), SERVICE_CONTROL_STOP));
    // A stop that ends in a normal exit reports NO_ERROR with no service-specific code.
    expectStopped(service.name(), NO_ERROR, 0);
    EXPECT_EQ(exitCodeOf(process), 0u);
    expectEvents(events, {started(service.name()), stopped(service.name())});
}

TEST(Runtime, StopArgumentsReachASecondMainOnTheStopperThread) {
    Installed service("stop_arguments", "StopArguments");
    service::EventLog events;
    HANDLE process = service.start();
    ASSERT_TRUE(service.waitForLog("starttype")) << service.log();
    EXPECT_TRUE(service::control(service.name(), SERVICE_CONTROL_STOP));
    expectStopped(service.name(), NO_ERROR, 0);
    EXPECT_EQ(exitCodeOf(process), 0u);
    std::string log = service.log();
    // Searched piece by piece rather than compared whole, because the main thread and the stopper
    // thread both write the log. Each block must be contiguous, but their order relative to each
    // other is free.
    EXPECT_NE(log.find("args=1\r\narg[0]=run\r\nthread=main\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("stop call\r\nargs=2\r\narg[0]=stop\r\narg[1]=now\r\nthread=Kestrel stopper thread\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("main ends\r\n"), std::string::npos) << log;
    expectEvents(events, {started(service.name()), stopped(service.name())});
}

// Each case's own exit code (0 on return, 5 from its own exit) ends the process, yet the service
// manager is told NO_ERROR in both cases.
TEST(Runtime, TheApplicationEndingByItselfStopsTheService) {
    struct Case {
        const char* fixture;
        const char* className;
        DWORD exitCode;
    } cases[] = {
        {"returns", "Returns", 0},
        {"exits_itself", "ExitsItself", 5},
    };
    for (const Case& test : cases) {
        Installed service(test.fixture, test.className);
        service::EventLog events;
        HANDLE process = service.start();
        EXPECT_EQ(exitCodeOf(process), test.exitCode) << test.fixture;
        expectStopped(service.name(), NO_ERROR, 0);
        expectEvents(events, {started(service.name()), stopped(service.name())});
    }
}

TEST(Runtime, AVmThatCannotBeCreatedFailsToStart) {
    Installed service("no_vm", "NoVm");
    service::EventLog events;
    // start() is not used because RUNNING is never reached. StartServiceA succeeds, and the
    // failure shows only in the stopped status and the err entry after the started one.
    EXPECT_TRUE(service::start(service.name()));
    expectStopped(service.name(), ERROR_SERVICE_SPECIFIC_ERROR, failedCode);
    expectEvents(events, {started(service.name()), "err The " + service.name() + " service failed to start."});
}

TEST(Runtime, AThrowingMainEndsTheProcessWithMinusOne) {
    Installed service("throws", "Throws");
    HANDLE process = service.start();
    // -1 is compared as a DWORD, the way GetExitCodeProcess reports it.
    EXPECT_EQ(exitCodeOf(process), static_cast<DWORD>(-1));
}

// A stop that arrives while the VM is still being created is kept: the
// service stays START_PENDING (and accepts the stop) until the VM exists,
// then stops without starting the application, whichever way it stops.
TEST(Runtime, AStopDuringVmCreationStopsTheServiceBeforeMainRuns) {
    // The fixtures slow_vm_exit and slow_vm_arguments, installed as SlowVmexit and
    // SlowVmarguments.
    for (const char* way : {"exit", "arguments"}) {
        Installed service((std::string("slow_vm_") + way).c_str(), (std::string("SlowVm") + way).c_str());
        service::EventLog events;
        EXPECT_TRUE(service::start(service.name()));
        service::Status status;
        DWORD start = GetTickCount();
        // Polls until the service either runs or accepts a stop. The check below requires it to
        // still be START_PENDING at that point, meaning the stop became acceptable before RUNNING.
        do {
            status = service::query(service.name());
            if (status.state == SERVICE_RUNNING || (status.controlsAccepted & SERVICE_ACCEPT_STOP) != 0) break;
            Sleep(20);
        } while (GetTickCount() - start < startMs);
        EXPECT_EQ(status.state, static_cast<DWORD>(SERVICE_START_PENDING)) << way << ": the VM takes 4 s to come up";
        // The process id comes from the pending status, since start() waits for RUNNING.
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, status.processId);
        DWORD stopAt = GetTickCount();
        EXPECT_TRUE(service::control(service.name(), SERVICE_CONTROL_STOP)) << way;
        expectStopped(service.name(), NO_ERROR, 0);
        // The stop must end well before the watcher's time-out, which
        // AnApplicationThatIgnoresTheStop shows to be about 30 s.
        EXPECT_LT(GetTickCount() - stopAt, 15000u) << way << ": the stop waited for the watcher";
        EXPECT_EQ(exitCodeOf(process), 0u) << way;
        // Installed deleted the old log, so an empty log means main never ran.
        EXPECT_EQ(service.log(), "") << way << ": main ran";
        expectEvents(events, {started(service.name()), stopped(service.name())});
    }
}

// The per-machine folder a privileged start extracts to, as the launcher
// names it: its main class as configured and its application id.
std::string machineExtractionFolder(const std::string& fixture) {
    // Loaded as a data file only to read its string resources. If loading fails, both strings stay
    // empty and the path ends in "\\Kestrel\\jars\\". With resource 1200 holding M and 2032
    // holding A, the result is %ProgramData%\Kestrel\jars\M-A; with no id it is ...\jars\M.
    HMODULE module = LoadLibraryExA(e2e::fixturePath(fixture).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    char scrambledMainClass[512] = "";
    char applicationId[512] = "";
    char programData[MAX_PATH] = "";
    if (module != nullptr) {
        LoadStringA(module, 1200, scrambledMainClass, sizeof scrambledMainClass);
        LoadStringA(module, 2032, applicationId, sizeof applicationId);
        FreeLibrary(module);
    }
    GetEnvironmentVariableA("ProgramData", programData, sizeof programData);
    return std::string(programData) + "\\Kestrel\\jars\\" + scrambledMainClass +
           (applicationId[0] != '\0' ? std::string("-") + applicationId : "");
}

// A service is a privileged start: its JARs go to the per-machine folder,
// never beside the executable (extract-location 1), and go once its process
// has ended, as after any other run of the application.
TEST(Runtime, AServiceExtractsToTheMachineFolderAndRemovesItsFiles) {
    Installed service("returns_archived", "ReturnsArchived");
    std::string directory = e2e::fixtureDirectory("returns_archived");
    std::string machineFolder = machineExtractionFolder("returns_archived");
    HANDLE process = service.start();
    // Both checks run while main is still running, so the JARs must already be in place.
    EXPECT_EQ(subdirectories(directory), std::vector<std::string>{}) << "extracted beside the executable";
    EXPECT_NE(GetFileAttributesA((machineFolder + "\\KLV.jar").c_str()), INVALID_FILE_ATTRIBUTES)
        << "main runs 1.5 s: its JARs are in " << machineFolder;
    EXPECT_EQ(exitCodeOf(process), 0u);
    expectStopped(service.name(), NO_ERROR, 0);
    DWORD start = GetTickCount();
    // The folder is removed only after the process has ended, so the test polls for up to 10 s.
    while (GetFileAttributesA(machineFolder.c_str()) != INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 10000) {
        Sleep(50);
    }
    EXPECT_EQ(GetFileAttributesA(machineFolder.c_str()), INVALID_FILE_ATTRIBUTES) << "the extracted files were not removed";
}

// The one slow case: the watcher gives up after 30 seconds.
TEST(Runtime, AnApplicationThatIgnoresTheStopIsLeftAfterThirtySeconds) {
    Installed service("ignores_stop", "IgnoresStop");
    service::EventLog events;
    HANDLE process = service.start();
    // "args=0" is written once main has started, so the stop reaches a running application.
    ASSERT_TRUE(service.waitForLog("args=0")) << service.log();
    DWORD stopAt = GetTickCount();
    EXPECT_TRUE(service::control(service.name(), SERVICE_CONTROL_STOP));
    // Right after the stop it is still STOP_PENDING, because the application ignores it.
    EXPECT_EQ(service::query(service.name()).state, static_cast<DWORD>(SERVICE_STOP_PENDING));
    // 45 s covers the 30-second watcher with slack, and 29 s allows for tick-count granularity.
    service::Status status = service::waitForState(service.name(), SERVICE_STOPPED, 45000);
    DWORD waited = GetTickCount() - stopAt;
    EXPECT_EQ(status.state, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_GE(waited, 29000u);
    // The service process still ends with exit code 0 after the time-out.
    EXPECT_EQ(exitCodeOf(process), 0u);
    expectEvents(events, {started(service.name()),
                          "err The " + service.name() +
                              " service has timed out during a stop request and will be terminated.",
                          stopped(service.name())});
}

} // namespace

namespace {

// The service manager must not be left waiting: the service stops and names
// the reason as its exit code.
TEST(Runtime, AnEventSourceThatCannotBeRegisteredStopsWithTheReason) {
    // Installed with CreateServiceA directly, because the helper has no install switch. Its
    // command line quotes the path and passes the name as the single argument the helper requires.
    std::string name = service::nameOf("NoEventSource");
    service::Cleanup cleanup(name);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    ASSERT_NE(manager, nullptr);
    std::string commandLine = "\"" + e2e::helperPath("kestrel_no_event_source_service.exe") + "\" " + name;
    SC_HANDLE created = CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(created, nullptr) << GetLastError();
    CloseServiceHandle(created);
    CloseServiceHandle(manager);
    // The result is ignored; only the stopped status below is checked.
    service::start(name); // Wine may answer that it stopped at once
    // ERROR_ACCESS_DENIED is the error the helper's failing registration sets, reported as the
    // win32 exit code.
    expectStopped(name, ERROR_ACCESS_DENIED, 0);
}

} // namespace
