#pragma once

#include <windows.h>

#include <atomic>

// The process runs under the service control manager: reports go to the
// event log, and the exit paths hand over to the service main routine.
extern bool serviceMode;

// The hand-over between a service's main routine and the threads that may
// end the process (the VM's exit and abort hooks).
extern HANDLE serviceStopEvent;
extern std::atomic<bool> serviceWorkerOk;
extern std::atomic<bool> serviceMainFinished;
extern std::atomic<bool> serviceExitHandedOver; // a hook waits to end the process itself

// In service mode with a worker that started well: wake the service main
// routine and wait until it has reported the final status.
void handOverToServiceMain();
