#include "ui/capture_pipe.h"

HANDLE outputPipe = INVALID_HANDLE_VALUE;
HANDLE pipeReaderThread = nullptr;
std::atomic<bool> outputPipeFinishing{false};

void letPipeReaderCatchUp(DWORD limit) {
    DWORD waiting = 0;
    for (DWORD waited = 0; waited < limit; waited += 10) {
        if (outputPipe == INVALID_HANDLE_VALUE ||
            !PeekNamedPipe(outputPipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0)
            return;
        Sleep(10);
    }
}

void finishOutputPipe() {
    if (outputPipe == INVALID_HANDLE_VALUE) return;
    FlushFileBuffers(outputPipe);
    // What the application wrote may still wait in the pipe, and closing
    // would drop it: give the reader up to a second to take it.
    letPipeReaderCatchUp(1000);
    // Disconnecting ends the reader's pending read and fails every later one;
    // the handle stays valid until the reader has ended. Closed earlier, its
    // value could go to an object opened meanwhile, which the reader's next
    // read would then read.
    outputPipeFinishing = true;
    DisconnectNamedPipe(outputPipe);
    if (pipeReaderThread != nullptr) WaitForSingleObject(pipeReaderThread, INFINITE);
    CloseHandle(outputPipe);
    outputPipe = INVALID_HANDLE_VALUE;
    outputPipeFinishing = false;
}
