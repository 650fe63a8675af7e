#pragma once

#include <windows.h>

#include "jvm/vm_output.h"

// The C library whose streams the VM's library uses: the one it imports its
// stdio functions from (ucrtbase.dll through the api-ms-win-crt sets for
// Java 9 and later, msvcr100.dll for Java 8, msvcrt.dll and the like before).
// Everything null when none is found, or when its standard streams cannot be
// told apart from the others.
VmRuntime findVmRuntime(HMODULE vmLibrary);
