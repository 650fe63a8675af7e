#pragma once

#include <windows.h>

#include <jni.h>

#include <atomic>

#include "jvm/java_vm.h"

// Running under the service control manager: the dispatcher, the service's
// main routine, its control handler and the worker that runs the application.

extern SERVICE_STATUS_HANDLE serviceStatusHandle;
extern SERVICE_STATUS serviceStatus;

// The VM once the worker has created it, for the stop requests of other
// threads; null before and after.
extern std::atomic<JavaVM*> serviceJavaVm;

// Registers the service's event source; RegisterEventSourceA unless a test
// puts a failing one in its place.
extern HANDLE(WINAPI* registerServiceEventSource)(LPCSTR server, LPCSTR sourceName);

// Hands the main thread to the dispatcher; returns when the service has
// stopped, or when the dispatcher could not start (reported).
// prepareProcessEnd is what the VM's exit and abort hooks do first.
void runService(ProcessEndStep prepareProcessEnd);

void WINAPI serviceMain(DWORD count, LPSTR* vector);
void WINAPI serviceCtrlHandler(DWORD control);
DWORD WINAPI serviceWorker(void*);

// Sets the status record and reports it to the service manager.
void reportServiceState(DWORD state, DWORD waitHint, DWORD win32ExitCode, DWORD specificExitCode);
