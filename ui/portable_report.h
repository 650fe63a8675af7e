#pragma once

#include "util/bounded_format.h"

// The reports that Win32-free code makes. The Windows build gets them from
// ui/report.cpp and the failure report of ui/; a native program that links
// such code supplies its own. Same declarations as there, without windows.h.

void reportError(const char* format, ...) KESTREL_PRINTF(1, 2);

// An error of the Java side, shown with the output captured from the VM.
void reportVmFailure(const char* format, ...) KESTREL_PRINTF(1, 2);
