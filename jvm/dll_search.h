#pragma once

#include <windows.h>

// Loads the chosen jvm.dll the hardened way: by its full path, with the
// runtime's bin directory (where vcruntime140.dll and the other DLLs of the
// VM lie) in the DLL search for the rest of the process, and the current
// directory out of it, so that a DLL planted there is never loaded instead.
// Null when loading failed (nothing reported).
HMODULE loadRuntimeLibrary(const char* libraryPath);
