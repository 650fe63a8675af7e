/*
 * Stops the application on a stop request. startStopThreads launches the stopper, which either
 * asks the VM to exit or runs the main call with the configured stop arguments, and the watcher,
 * whose delay bounds the wait before serviceStopEvent releases the service's main routine.
 */
#include "service/service_stop.h"

#include "config/launcher_config.h"
#include "invoke/invoke_main_win.h"
#include "invoke/java_exit.h"
#include "service/service_runtime.h"
#include "state/service_state.h"
#include "ui/report.h"
#include "util/split_arguments.h"

void startStopThreads(bool withStopper) {
    if (withStopper) {
        HANDLE stopper = CreateThread(nullptr, 0, serviceStopper, nullptr, 0, nullptr);
        if (stopper == nullptr) reportLastError();
        else CloseHandle(stopper);
    }
    HANDLE watcher = CreateThread(nullptr, 0, stopTimeoutWatcher, nullptr, 0, nullptr);
    if (watcher == nullptr) {
        reportLastError();
        SetEvent(serviceStopEvent);
    } else {
        CloseHandle(watcher);
    }
}

DWORD WINAPI serviceStopper(void*) {
    if (launcherConfig.stopServiceBySystemExit) {
        serviceWorkerOk = requestJavaExit(serviceJavaVm);
        return 0;
    }
    int count = 0;
    char** arguments = nullptr;
    splitArguments(launcherConfig.serviceStopArguments, &count, &arguments, false);
    // Its result decides whether the service's final report is a stop or a failure.
    serviceWorkerOk = invokeMain(serviceJavaVm, nullptr, count, arguments, true);
    return 0;
}

DWORD WINAPI stopTimeoutWatcher(void*) {
    // The event is set after the delay whether or not the stopper has finished.
    Sleep(stopTimeoutMs);
    reportError(messageText(serviceTimeoutMessage), launcherConfig.serviceName);
    SetEvent(serviceStopEvent);
    return 0;
}
