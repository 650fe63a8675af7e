#pragma once

// The reports that Win32-free code makes. The Windows build gets them from
// ui/report.cpp and the failure report of ui/; a native program that links
// such code supplies its own. Same declarations as there, without windows.h.

#ifdef _WIN32
#define KESTREL_REPORT_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(ms_printf, formatIndex, firstArgument)))
#else
#define KESTREL_REPORT_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#endif

void reportError(const char* format, ...) KESTREL_REPORT_FORMAT(1, 2);

// An error of the Java side, shown with the output captured from the VM.
void reportVmFailure(const char* format, ...) KESTREL_REPORT_FORMAT(1, 2);
