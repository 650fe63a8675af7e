#pragma once

#include <windows.h>

// Loads the chosen jvm.dll by its full path, taking the DLLs it imports only
// from its own folder, the runtime's bin folder (vcruntime140.dll lies there,
// beside bin\server) and the system's folder: never from the current
// directory, PATH or the launcher's own folder. The process's search order
// for later loads stays as Windows sets it, as under the runtime's own
// java.exe. Null when loading failed (nothing reported).
HMODULE loadRuntimeLibrary(const char* libraryPath);
