#pragma once

#include <windows.h>

#include <atomic>

// The output pipe's handles: stream redirection fills them, and the failure
// report ends the pipe before it reads the capture buffer.

// The launcher's (server) end of the pipe, INVALID_HANDLE_VALUE while there is
// none, and the thread that reads it.
extern HANDLE outputPipe;
extern HANDLE pipeReaderThread;
// True while finishOutputPipe ends the pipe: the reader's failing read is
// then the end it was asked for, not an error to report.
extern std::atomic<bool> outputPipeFinishing;

// Gives the reader up to limit milliseconds to take what waits in the pipe;
// returns at once when nothing does, or without a pipe.
void letPipeReaderCatchUp(DWORD limit);

// Cuts outputPipe off from the application, waits for its reader to end, so
// that everything the reader received has been passed on, and only then
// closes it. Does nothing without a pipe.
void finishOutputPipe();
