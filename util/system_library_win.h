#pragma once

#include <windows.h>

// A function of a system DLL, loaded from the system directory on the path
// that needs it, so that no start-up pays for the DLL; null when missing.
FARPROC systemFunction(const char* libraryName, const char* functionName);
