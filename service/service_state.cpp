/*
 * Shared service-mode flags; handOverToServiceMain wakes the main routine and polls every 100 ms
 * until it has finished.
 */
#include "service/service_state.h"

bool serviceMode = false;
HANDLE serviceStopEvent = nullptr;
volatile bool serviceWorkerOk = false;
volatile bool serviceMainFinished = false;

void handOverToServiceMain() {
    if (!serviceMode || !serviceWorkerOk) return;
    SetEvent(serviceStopEvent);
    while (!serviceMainFinished) Sleep(100);
}
