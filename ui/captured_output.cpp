#include "ui/captured_output.h"

#include <cstdio>

#include "ui/report.h"

CRITICAL_SECTION captureLock;

void initialiseCaptureLock() {
    InitializeCriticalSection(&captureLock);
}

bool appendCapturedOutput(const char* text, int length) {
    EnterCriticalSection(&captureLock);
    storeCapturedOutput(text, length, serviceMode ? stderr : nullptr);
    LeaveCriticalSection(&captureLock);
    return true;
}
