#pragma once

#include <windows.h>

#include <cstddef>

#include "runtime/runtime_format.h"

// Unpacks the runtime into <root>\<digest>.partial-<pid> and renames that
// into place as <root>\<digest> once every file and the ready marker are
// written. False with the error and the path it happened at; the partial
// folder is then gone.
bool unpackRuntime(const char* root, const char* digestName, const RuntimeHeader& header, RuntimeReader reader,
                   DWORD* error, char* failedPath, size_t failedPathSize);
