#pragma once

#include <jni.h>

// The running instance's side: from now on, later starts of this
// application by the same user hand their working directory and arguments
// over on a pipe (see handover/pipe_name.h), through one of several pipe
// instances, so that a burst of them all gets through. Each message's
// receipt is confirmed as soon as it has been read whole; the messages are
// then served in the order they arrived, on one daemon thread attached to
// vm, by calling method (configuration "second-start-method",
// "org.example.Main.open") as open(String[] { workingDirectory, arguments...
// }). The instance's main window comes to the front as a message arrives. Nothing is shown
// when the method is missing or the pipe cannot be made: later starts then
// find no instance that answers. A privileged instance (trust/start_kind_win.h)
// labels its pipe with its integrity level and takes hand-overs only from
// privileged starts (handover/client_rule.h); any other is answered that it
// was refused, and says, as it would without the method, that an instance
// is running.
void startHandOverListener(JavaVM* vm, const char* instanceName, const char* method);

// Takes no further hand-over, before the VM is destroyed; returns once the
// listener has ended (or after a few seconds, should a call hang).
void stopHandOverListener();
