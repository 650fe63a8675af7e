#pragma once

#include <windows.h>

// The process runs under the service control manager: reports go to the
// event log, and the exit paths hand over to the service main routine.
extern bool serviceMode;

// The hand-over between a service's main routine and the threads that may
// end the process (the VM's exit and abort hooks).
extern HANDLE serviceStopEvent;
extern volatile bool serviceWorkerOk;
extern volatile bool serviceMainFinished;

// In service mode with a worker that started well: wake the service main
// routine and wait until it has reported the final status.
void handOverToServiceMain();
