#pragma once

#include <jni.h>

// System.out and System.err pointed at files (or anything opened by name,
// such as the console or a pipe) through new PrintStreams.

// A PrintStream over a FileOutputStream that writes name from its beginning;
// null after a reported failure.
jobject createPrintStream(JNIEnv* env, const char* name);

// System.<method>(stream), method "setOut" or "setErr".
bool setStandardStream(JNIEnv* env, jclass system, jobject stream, const char* method);

// Redirects each stream whose method is not null. Equal names share one file
// and one PrintStream.
bool redirectStandardStreams(JNIEnv* env, const char* outName, const char* outMethod, const char* errName,
                             const char* errMethod);
