#include "service/service_runtime.h"

#include <cstdlib>

#include "archive/cleanup.h"
#include "config/launcher_config.h"
#include "invoke/invoke_main_win.h"
#include "invoke/main_arguments.h"
#include "jvm/java_vm.h"
#include "state/service_state.h"
#include "service/service_stop.h"
#include "ui/internal_error.h"
#include "ui/report.h"
#include "util/split_arguments.h"

SERVICE_STATUS_HANDLE serviceStatusHandle = nullptr;
SERVICE_STATUS serviceStatus = {SERVICE_WIN32_OWN_PROCESS, 0, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, 0, 0, 0, 0};
std::atomic<JavaVM*> serviceJavaVm{nullptr};
HANDLE(WINAPI* registerServiceEventSource)(LPCSTR, LPCSTR) = RegisterEventSourceA;

namespace {

constexpr DWORD failedServiceCode = 1013;
// How long the VM's creation may take before the service manager should
// think the start stuck.
constexpr DWORD startWaitHintMs = 30000;
// Handed down from start-up for the VM's exit and abort hooks.
ProcessEndStep processEndStep = nullptr;

// The main routine and the control handler update the one status record from
// two threads; each update and its report happen together.
std::atomic_flag statusBusy = ATOMIC_FLAG_INIT;
// A stop came while the VM was being created: the worker applies it once the
// VM exists, instead of starting the application. Written under the guard.
bool stopBeforeRunning = false;

class StatusGuard {
public:
    StatusGuard() {
        while (statusBusy.test_and_set(std::memory_order_acquire)) Sleep(0);
    }
    ~StatusGuard() { statusBusy.clear(std::memory_order_release); }
    StatusGuard(const StatusGuard&) = delete;
    StatusGuard& operator=(const StatusGuard&) = delete;
};

void writeServiceState(DWORD state, DWORD waitHint, DWORD win32ExitCode, DWORD specificExitCode) {
    serviceStatus.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    serviceStatus.dwCurrentState = state;
    serviceStatus.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
    serviceStatus.dwWin32ExitCode = win32ExitCode;
    serviceStatus.dwServiceSpecificExitCode = specificExitCode;
    serviceStatus.dwCheckPoint = 0;
    serviceStatus.dwWaitHint = waitHint;
    SetServiceStatus(serviceStatusHandle, &serviceStatus);
}

bool startWorker() {
    serviceStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (serviceStopEvent == nullptr) {
        reportInternalError(InternalError::stopEvent, GetLastError());
        return false;
    }
    HANDLE worker = CreateThread(nullptr, 0, serviceWorker, nullptr, 0, nullptr);
    if (worker == nullptr) {
        reportInternalError(InternalError::workerStart, GetLastError());
        return false;
    }
    CloseHandle(worker);
    return true;
}

// Running from now on, unless a stop came while the VM was being created.
bool enterRunningState() {
    StatusGuard guard;
    if (stopBeforeRunning) return false;
    writeServiceState(SERVICE_RUNNING, 0, NO_ERROR, 0);
    return true;
}

// The final report, decided by the last start or stop step.
void reportServiceEnd() {
    const char* name = launcherConfig.serviceName;
    if (serviceWorkerOk) {
        reportInfo(messageText(serviceStoppedMessage), name);
        reportServiceState(SERVICE_STOPPED, 0, NO_ERROR, 0);
    } else {
        reportError(messageText(serviceFailedMessage), name);
        reportServiceState(SERVICE_STOPPED, 0, ERROR_SERVICE_SPECIFIC_ERROR, failedServiceCode);
    }
}

} // namespace

void reportServiceState(DWORD state, DWORD waitHint, DWORD win32ExitCode, DWORD specificExitCode) {
    StatusGuard guard;
    writeServiceState(state, waitHint, win32ExitCode, specificExitCode);
}

void runService(ProcessEndStep prepareProcessEnd) {
    processEndStep = prepareProcessEnd;
    SERVICE_TABLE_ENTRYA table[] = {{launcherConfig.serviceName, serviceMain}, {nullptr, nullptr}};
    serviceMode = true;
    if (!StartServiceCtrlDispatcherA(table)) {
        // No event source exists yet: this report reaches no channel.
        reportInternalError(InternalError::dispatcherStart, GetLastError());
        return;
    }
    // An exit hook that handed over ends the process with the application's
    // status; returning now would end it with 0 first.
    if (serviceExitHandedOver) Sleep(INFINITE);
    spawnConfiguredCleanup();
}

void WINAPI serviceMain(DWORD, LPSTR*) {
    const char* name = launcherConfig.serviceName;
    eventSource = registerServiceEventSource(nullptr, name);
    DWORD sourceError = GetLastError();
    serviceStatusHandle = RegisterServiceCtrlHandlerA(name, serviceCtrlHandler);
    if (eventSource == nullptr) {
        // Nothing can be logged, but the service manager must not be left
        // waiting for a status: it gets the reason as the exit code.
        reportServiceState(SERVICE_STOPPED, 0, sourceError != NO_ERROR ? sourceError : ERROR_SERVICE_SPECIFIC_ERROR,
                           sourceError != NO_ERROR ? 0 : failedServiceCode);
        serviceMainFinished = true;
        return;
    }
    reportInfo(messageText(serviceStartedMessage), name);
    // Running only once the VM exists (the worker reports it): a stop that
    // comes before has nothing to stop yet, so it is kept until then.
    reportServiceState(SERVICE_START_PENDING, startWaitHintMs, NO_ERROR, 0);
    // The stop event stays open: a late watcher or exit hook may still set it.
    if (startWorker()) WaitForSingleObject(serviceStopEvent, INFINITE);
    reportServiceEnd();
    DeregisterEventSource(eventSource);
    serviceMainFinished = true;
}

void WINAPI serviceCtrlHandler(DWORD control) {
    bool stopControl = control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN;
    bool applicationRuns = true;
    {
        StatusGuard guard;
        // Interrogation, a stop that comes too late, and another stop while
        // one waits for the VM: the status again.
        if (!stopControl || serviceStatus.dwCurrentState == SERVICE_STOPPED || stopBeforeRunning) {
            SetServiceStatus(serviceStatusHandle, &serviceStatus);
            return;
        }
        applicationRuns = serviceStatus.dwCurrentState != SERVICE_START_PENDING;
        stopBeforeRunning = !applicationRuns;
        writeServiceState(SERVICE_STOP_PENDING, stopWaitHintMs, NO_ERROR, 0);
    }
    startStopThreads(applicationRuns);
}

DWORD WINAPI serviceWorker(void*) {
    serviceWorkerOk = true;
    int count = 0;
    char** arguments = nullptr;
    splitArguments(launcherConfig.serviceStartArguments, &count, &arguments, false);
    MainArguments mainArguments =
        composeMainArguments(launcherConfig.staticArguments, count, arguments, launcherConfig.appArguments);
    serviceWorkerOk = createJavaVm(processEndStep, javaCommandOption(mainTarget(), mainArguments));
    if (!serviceWorkerOk) {
        SetEvent(serviceStopEvent);
        return 0;
    }
    serviceJavaVm = javaVm;
    if (!enterRunningState()) {
        unloadJvm();
        serviceJavaVm = nullptr;
        SetEvent(serviceStopEvent);
        return 0;
    }
    serviceWorkerOk = invokeMain(javaVm, jniEnv, count, arguments, false);
    if (!serviceWorkerOk) {
        spawnConfiguredCleanup();
        exit(-1);
    }
    unloadJvm();
    serviceJavaVm = nullptr;
    SetEvent(serviceStopEvent);
    return 0;
}
