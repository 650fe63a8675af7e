#pragma once

#include <windows.h>

#include "jvm/vm_output.h"

// The process's own standard output and error. A GUI process started from
// Explorer has none, yet the VM's C library writes there what it does not
// send through the vfprintf hook (a boot layer's error before the VM aborts,
// the warnings of restricted methods, System.out and System.err left as the
// VM made them). Before the VM's library is loaded (its C library takes the
// handles when it starts), each of the two that the process was not given is
// pointed at one pipe whose reader hands what arrives to sink, with LF line
// ends; one it was given (a shell's redirection) keeps receiving it all, as
// its starter asked. False, and nothing changed, when the pipe or its reader
// can't be made.
bool catchProcessOutput(VmDiagnosticSink sink);

// Gives the reader up to limit milliseconds to take what waits in the pipe.
void letProcessOutputCatchUp(DWORD limit);
