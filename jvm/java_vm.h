#pragma once

#include <windows.h>

#include <jni.h>

// The VM and its library, once createJavaVm has succeeded.
extern char* jvmLibraryPath;
extern HMODULE jvmModule;
extern JavaVM* javaVm;
extern JNIEnv* jniEnv;

// What every way out of a running VM must do before the process ends; the
// exit and abort hooks run it.
using ProcessEndStep = void (*)();

// Finds, loads and creates the VM; reports its own failures. javaCommand,
// when not null, is an option given before the configured ones (the
// "-Dsun.java.command=" of the launch, so that a configured one wins).
bool createJavaVm(ProcessEndStep prepareProcessEnd, char* javaCommand);

// Detaches the launch thread, destroys the VM (after the application's
// non-daemon threads have ended) and frees the library.
void unloadJvm();

// The hooks the VM calls instead of printing, aborting and exiting itself.
jint JNICALL vmVfprintfHook(FILE* stream, const char* format, va_list arguments);
void JNICALL vmAbortHook();
void JNICALL vmExitHook(jint status);
