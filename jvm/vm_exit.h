#pragma once

#include <jni.h>

// The runtime's own launcher protocol refuses a main class by printing why on
// System.err and calling System.exit(1): no exception comes back, the VM ends
// through its exit hook. While the launcher waits for the runtime's choice of
// main, such an exit is that refusal, which the launcher reports as its own
// failure to invoke main.

using MainRefusalReport = void (*)();

// Set around the runtime's choice; null again after it.
void expectMainRefusal(MainRefusalReport report);

// The exit hook's first step: an exit with status 1 during the choice is
// the refusal, reported, and gives the exit code of a main that cannot be
// invoked; any other exit keeps its status.
jint refusedMainExitStatus(jint status);
