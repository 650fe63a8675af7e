#pragma once

#include <windows.h>

#include "ui/capture_buffer.h"

// The capture buffer as the pipe's reader thread and the VM's diagnostics
// hook fill it, possibly at the same time.
extern CRITICAL_SECTION captureLock;

// Where a failure report reads the Java side's output back from: the
// launcher's console (off Windows NT), or else the capture buffer.
extern bool captureFromConsole;

// Makes captureLock usable.
void initialiseCaptureLock();

// VM creation calls it once the platform is known, before any output can
// arrive: sets captureFromConsole and, for the capture buffer, the lock.
void prepareCapture(bool fromConsole);

// Appends length characters (at most 8190) under captureLock; in service
// mode they also go to standard error unchanged. Returns true.
bool appendCapturedOutput(const char* text, int length);
