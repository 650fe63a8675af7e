#pragma once

#include <cstddef>
#include <cstdint>

// The window that shows a long first unpacking: the application's name and
// a bar, shown only when the unpacking has taken half a second and no splash
// is up (the splash already shows that the application is coming).
void startRuntimeProgress(uint64_t totalBytes);
void noteRuntimeProgress(size_t bytes);
void endRuntimeProgress();

// Brings another process's progress window, if one shows, to the front.
void bringRuntimeProgressForward();
