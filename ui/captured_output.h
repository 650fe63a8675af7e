#pragma once

#include <windows.h>

#include "ui/capture_buffer.h"

// The capture buffer as the pipe's reader thread and the VM's diagnostics
// hook fill it, possibly at the same time.
extern CRITICAL_SECTION captureLock;

// Makes captureLock usable; VM creation calls it once, before any output can
// arrive, on Windows NT (other platforms send the output to a console).
void initialiseCaptureLock();

// Appends length characters (at most 8190) under captureLock; in service
// mode they also go to standard error unchanged. Returns true.
bool appendCapturedOutput(const char* text, int length);
