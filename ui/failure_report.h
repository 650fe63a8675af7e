#pragma once

#include <windows.h>

#include "ui/report.h"
#include "util/growable_string.h"

// Reports a failure of the Java side. When a standard stream of the
// application is redirected, the output captured so far is shown with the
// message in the details dialog (or one event-log entry as a service): the
// text of the launcher's console when the capture comes from there
// (captureFromConsole), which is then cleared, or the capture buffer, which
// is then emptied. Otherwise, or
// when nothing was captured, the message comes alone.
void reportVmFailure(const char* format, ...) KESTREL_PRINTF(1, 2);

// The non-blank rows of a console screen buffer of that size, trailing
// spaces cut, joined by CR LF. Reports a failed read and returns false.
bool readConsoleText(HANDLE console, COORD size, GrowableString* text);

// Fills the whole screen buffer with spaces in the given attributes.
// Reports a failure and returns false.
bool clearConsoleBuffer(HANDLE console, COORD size, WORD attributes);
