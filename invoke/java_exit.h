#pragma once

#include <jni.h>

// Ends the application through System.exit(0) from a thread of its own,
// attached as the stopper thread. The VM then ends the process through its
// exit hook, so true comes back only from a VM that did not end it. False
// after a reported failure, no VM included.
bool requestJavaExit(JavaVM* vm);
