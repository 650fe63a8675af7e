#pragma once

#include <jni.h>

#include "invoke/main_arguments.h"

// The configured main: the main module when there is one, else the class.
MainTarget mainTarget();

// Calls main of the configured class with the static arguments followed by
// arguments (or the default ones when there are none), and returns when main
// returns: true, or false after a reported failure.
//
// A launch call runs on the thread that created vm, with that thread's
// launchEnv: it applies the working directory (unless that happened before the
// VM was created), installs the console control handler in service mode and
// off Windows NT, and sets up the standard streams first. A stop call
// (stopCall) attaches its own thread as the stopper thread, skips those three
// steps, and detaches before it returns; without a VM it reports that it
// cannot attach. Both set the launcher's system properties.
bool invokeMain(JavaVM* vm, JNIEnv* launchEnv, int count, char** arguments, bool stopCall);
