#pragma once

#include <windows.h>

// Moves exactly size bytes through a pipe opened for overlapped use, within
// timeoutMs: false when the other end went away, failed or was too slow
// (the pending transfer is then cancelled).
bool readPipeWithin(HANDLE pipe, void* buffer, DWORD size, DWORD timeoutMs);
bool writePipeWithin(HANDLE pipe, const void* buffer, DWORD size, DWORD timeoutMs);
