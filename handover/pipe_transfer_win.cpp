/*
 * Moves a fixed number of bytes through an overlapped pipe under one overall deadline. It loops
 * over partial reads or writes with a fresh OVERLAPPED each time and a single manual-reset event.
 */
#include "handover/pipe_transfer_win.h"

#include "util/handle_win.h"

namespace {

bool transferWithin(HANDLE pipe, unsigned char* buffer, DWORD size, bool writing, DWORD timeoutMs) {
    HeldHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!event.held()) return false;
    // The deadline covers the whole transfer. For example, a 5000 ms timeout with 4200 ms already
    // spent leaves 800 ms for the next wait. The unsigned subtraction survives GetTickCount
    // wrapping.
    DWORD started = GetTickCount();
    DWORD done = 0;
    while (done < size) {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = event.get();
        BOOL finished = writing ? WriteFile(pipe, buffer + done, size - done, nullptr, &overlapped)
                                : ReadFile(pipe, buffer + done, size - done, nullptr, &overlapped);
        if (!finished && GetLastError() != ERROR_IO_PENDING) return false;
        DWORD elapsed = GetTickCount() - started;
        DWORD left = elapsed < timeoutMs ? timeoutMs - elapsed : 0;
        if (!finished && WaitForSingleObject(event.get(), left) != WAIT_OBJECT_0) {
            CancelIo(pipe);
            DWORD ignored;
            // After CancelIo, the operation is waited for because the system may still use this
            // stack frame's OVERLAPPED until it completes.
            GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
            return false;
        }
        DWORD moved = 0;
        // A step that moves zero bytes ends the transfer with false instead of looping again.
        if (!GetOverlappedResult(pipe, &overlapped, &moved, TRUE) || moved == 0) return false;
        done += moved;
    }
    return true;
}

} // namespace

bool readPipeWithin(HANDLE pipe, void* buffer, DWORD size, DWORD timeoutMs) {
    return transferWithin(pipe, static_cast<unsigned char*>(buffer), size, false, timeoutMs);
}

bool writePipeWithin(HANDLE pipe, const void* buffer, DWORD size, DWORD timeoutMs) {
    return transferWithin(pipe, static_cast<unsigned char*>(const_cast<void*>(buffer)), size, true, timeoutMs);
}
