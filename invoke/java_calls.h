#pragma once

#include <jni.h>

#include "ui/portable_report.h"

// The JNI utilities every caller into Java uses. Each takes the environment of
// the calling thread.

// The name under which every thread other than the VM's creator calls Java.
constexpr const char stopperThreadName[] = "Kestrel stopper thread";

using FailureReport = void (*)(const char* format, ...);

// True when a Java exception was pending after the preceding JNI call; it has
// then been printed (ExceptionDescribe) and cleared.
bool checkJavaException(JNIEnv* env);

// One checked JNI step: a pending exception first, then a null result. On
// either, reports message messageId with what and gives false.
bool jniStepOk(JNIEnv* env, const void* result, int messageId, const char* what,
               FailureReport report = reportError);
// The same for calls without a result: only the exception is looked at.
bool jniCallOk(JNIEnv* env, int messageId, const char* what, FailureReport report = reportError);

// A new java.lang.String from a text in the ANSI code page, or null. The
// caller checks for an exception and for null.
jstring toJavaString(JNIEnv* env, const char* text);

// java.lang.System and its setProperty, looked up by the first call that
// needs them and kept for the calls after it.
struct SystemPropertySetter {
    jclass system;
    jmethodID setProperty;
};

// System.setProperty(key, value); reports its own failure. Frees the local
// references it makes, so that any number of calls fit in one frame.
bool setSystemProperty(JNIEnv* env, SystemPropertySetter* setter, const char* key, const char* value);
// Lets go of the class reference and empties setter.
void releaseSystemPropertySetter(JNIEnv* env, SystemPropertySetter* setter);

// Attaches the calling thread under name (shorter than 64 bytes), as a daemon
// thread or not, with the configured JNI version. Null, and nothing reported,
// when there is no VM or it refuses.
JNIEnv* attachNamedThread(JavaVM* vm, const char* name, bool daemon);
// Attaches the calling thread as the stopper thread with the configured JNI
// version. Null (reported with message 1712) when there is no VM or it refuses.
JNIEnv* attachStopperThread(JavaVM* vm);
void detachThread(JavaVM* vm);
