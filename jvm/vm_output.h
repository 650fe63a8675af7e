#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// What the VM prints through its vfprintf hook. The VM names a stream of its
// own C library with every call: its standard output or error for
// diagnostics, or a file it opened itself (a log file of -Xlog:...:file=).
// Such a FILE belongs to that library, whose FILE may differ from the
// launcher's: only that library's own functions may touch it, and only that
// library is sure to know every conversion the VM's formats use ("%zu").

// The VM's C library, as far as it is known. A null function is not known.
struct VmRuntime {
    int (*printToStream)(FILE* stream, const char* format, va_list arguments);
    // As vsnprintf; the buffer is always terminated.
    int (*formatText)(char* buffer, size_t size, const char* format, va_list arguments);
    FILE* standardOutput;
    FILE* standardError;
};

// Where the text of a diagnostic goes: its length is below 4096.
using VmDiagnosticSink = void (*)(const char* text, int length);

// Writes one call's text: into the stream the VM named, through its own
// library, unless that is its standard output or error or the library is not
// known; otherwise formats it (with the VM's library when known) and hands
// it to diagnostics. Returns what the VM's vfprintf would: the number of
// characters, negative on a failure or when a diagnostic was cut.
int routeVmOutput(const VmRuntime& runtime, FILE* stream, const char* format, va_list arguments,
                  VmDiagnosticSink diagnostics);
