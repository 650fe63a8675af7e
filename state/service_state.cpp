#include "state/service_state.h"

bool serviceMode = false;
HANDLE serviceStopEvent = nullptr;
std::atomic<bool> serviceWorkerOk{false};
std::atomic<bool> serviceMainFinished{false};
std::atomic<bool> serviceExitHandedOver{false};

void handOverToServiceMain() {
    if (!serviceMode || !serviceWorkerOk) return;
    serviceExitHandedOver = true;
    SetEvent(serviceStopEvent);
    while (!serviceMainFinished) Sleep(100);
}
