#include "ui/capture_pipe.h"

HANDLE outputPipe = INVALID_HANDLE_VALUE;
HANDLE pipeReaderThread = nullptr;

void finishOutputPipe() {
    if (outputPipe == INVALID_HANDLE_VALUE) return;
    FlushFileBuffers(outputPipe);
    // What the application wrote may still wait in the pipe, and closing
    // would drop it: give the reader up to a second to take it.
    DWORD waiting = 0;
    for (int round = 0; round < 100; ++round) {
        if (!PeekNamedPipe(outputPipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) break;
        Sleep(10);
    }
    // Closing ends the reader's pending read.
    CloseHandle(outputPipe);
    if (pipeReaderThread != nullptr) WaitForSingleObject(pipeReaderThread, INFINITE);
    outputPipe = INVALID_HANDLE_VALUE;
}
