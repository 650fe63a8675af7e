#pragma once

#include <windows.h>

// Stopping the application on a stop or shutdown request: a stopper thread
// asks it to end, a watcher gives it 30 seconds.

// Longer than the watcher's delay, so the service manager waits for it.
constexpr DWORD stopWaitHintMs = 40000;
constexpr DWORD stopTimeoutMs = 30000;

// Starts the stopper, when withStopper, and the watcher; a watcher that
// cannot start releases the service's main routine at once. Without the
// stopper the worker applies the stop itself: the application has not
// started yet.
void startStopThreads(bool withStopper);

DWORD WINAPI serviceStopper(void*);
DWORD WINAPI stopTimeoutWatcher(void*);
