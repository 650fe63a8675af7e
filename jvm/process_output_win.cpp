#include "jvm/process_output_win.h"

namespace {

HANDLE outputReadEnd = nullptr;
VmDiagnosticSink outputSink = nullptr;
volatile LONG readerBusy = 0;

// Each piece as it comes, CR LF turned into LF for the sink, which makes its
// own line ends. A CR at a piece's end waits for what follows it.
DWORD WINAPI readProcessOutput(LPVOID) {
    // A piece, even of CRs alone, stays below what a diagnostic may hold.
    char buffer[4000];
    char text[sizeof buffer + 2];
    bool carriageReturnHeld = false;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(outputReadEnd, buffer, sizeof buffer, &read, nullptr) || read == 0) return 0;
        InterlockedExchange(&readerBusy, 1);
        int length = 0;
        if (carriageReturnHeld && buffer[0] != '\n') text[length++] = '\r';
        carriageReturnHeld = false;
        for (DWORD i = 0; i < read; ++i) {
            if (buffer[i] != '\r') {
                text[length++] = buffer[i];
            } else if (i + 1 == read) {
                carriageReturnHeld = true;
            } else if (buffer[i + 1] != '\n') {
                text[length++] = '\r';
            }
        }
        text[length] = '\0';
        if (length > 0) outputSink(text, length);
        InterlockedExchange(&readerBusy, 0);
    }
}

// A handle the process was given (a shell's redirection to a file, a
// parent's pipe) is where its starter wants the output: it is kept. A GUI
// process started without one (from Explorer) has none, or a console handle
// that is no use without a console.
bool hasStandardHandle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

} // namespace

bool catchProcessOutput(VmDiagnosticSink sink) {
    bool catchOutput = !hasStandardHandle(STD_OUTPUT_HANDLE);
    bool catchError = !hasStandardHandle(STD_ERROR_HANDLE);
    if (!catchOutput && !catchError) return true;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return false;
    outputReadEnd = readEnd;
    outputSink = sink;
    HANDLE reader = CreateThread(nullptr, 0, readProcessOutput, nullptr, 0, nullptr);
    if (reader == nullptr) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        outputReadEnd = nullptr;
        return false;
    }
    CloseHandle(reader);
    // The write end stays open for the life of the process: the VM may write
    // until its very end.
    if (catchOutput) SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
    if (catchError) SetStdHandle(STD_ERROR_HANDLE, writeEnd);
    return true;
}

void letProcessOutputCatchUp(DWORD limit) {
    if (outputReadEnd == nullptr) return;
    // Between the reader's read and its mark as busy, taken bytes are in
    // neither place: the pipe must look idle for a while, not once.
    constexpr DWORD idleNeeded = 50;
    DWORD idleSince = GetTickCount();
    for (DWORD start = idleSince; GetTickCount() - start < limit; Sleep(5)) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(outputReadEnd, nullptr, 0, nullptr, &waiting, nullptr)) return;
        if (waiting != 0 || readerBusy != 0) idleSince = GetTickCount();
        else if (GetTickCount() - idleSince >= idleNeeded) return;
    }
}
