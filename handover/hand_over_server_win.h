#pragma once

#include <jni.h>

// The running instance's side: from now on, later starts of this
// application by the same user hand their working directory and arguments
// over on a pipe (see handover/pipe_name.h). Each message is served in the
// order it arrived, on one daemon thread attached to vm, by calling
// method (configuration "second-start-method", "org.example.Main.open") as
// open(String[] { workingDirectory, arguments... }); then the instance's
// main window comes to the front. Nothing is shown when the pipe cannot be
// made: later starts then find no instance that answers.
void startHandOverListener(JavaVM* vm, const char* instanceName, const char* method);

// Takes no further hand-over, before the VM is destroyed; returns once the
// listener has ended (or after a few seconds, should a call hang).
void stopHandOverListener();
