#pragma once

#include <windows.h>

#include <jni.h>

// Points System.out and System.err where the configuration says: the console,
// log files, or the output pipe, whose reader it starts. False only when the
// console or a log file cannot be attached or the reader cannot start; a
// capture that cannot be set up falls back to none without a message, and
// both modes then read 0.
bool setUpStandardStreams(JNIEnv* env);

// The procedure of pipeReaderThread: passes what arrives to the capture buffer.
DWORD WINAPI readOutputPipe(LPVOID pipe);
