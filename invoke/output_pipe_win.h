#pragma once

#include <windows.h>

#include "invoke/output_block.h"
#include "ui/capture_pipe.h"

// The pipe that carries System.out and System.err back to the launcher:
// "\\.\pipe\" and the decimal process id.
extern char outputPipeName[32];

// Creates the server end as the first and only instance of outputPipeName,
// open to local clients of this process's user only. INVALID_HANDLE_VALUE,
// with nothing reported, when it cannot be had (a name that another program
// already holds included).
HANDLE createOutputPipe();

// Reads until the pipe ends, passing whole lines (and block-sized parts of
// long ones) to sink. True when the application closed its end (whether or
// not it wrote anything) or a read gave no bytes; false when a read failed
// otherwise, a pipe that finishOutputPipe disconnected included, with the
// read's error as the last error. A last line without a line end is dropped.
bool pumpOutputPipe(HANDLE pipe, OutputSink sink);
