#include "ui/captured_output.h"

#include <cstdio>

#include "state/service_state.h"

CRITICAL_SECTION captureLock;
bool captureFromConsole = false;

void initialiseCaptureLock() {
    InitializeCriticalSection(&captureLock);
}

void prepareCapture(bool fromConsole) {
    captureFromConsole = fromConsole;
    if (!fromConsole) initialiseCaptureLock();
}

bool appendCapturedOutput(const char* text, int length) {
    EnterCriticalSection(&captureLock);
    storeCapturedOutput(text, length, serviceMode ? stderr : nullptr);
    LeaveCriticalSection(&captureLock);
    return true;
}
