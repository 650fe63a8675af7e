#pragma once

#include <windows.h>

// The output pipe's handles: stream redirection fills them, and the failure
// report ends the pipe before it reads the capture buffer.

// The launcher's (server) end of the pipe, INVALID_HANDLE_VALUE while there is
// none, and the thread that reads it.
extern HANDLE outputPipe;
extern HANDLE pipeReaderThread;

// Closes outputPipe and waits for its reader to end, so that everything the
// reader received has been passed on. Does nothing without a pipe.
void finishOutputPipe();
