#pragma once

#include <jni.h>

#include "invoke/main_arguments.h"

// The main method to call and how. Where the runtime has its own launcher
// protocol (sun.launcher.LauncherHelper.checkAndLoadMain), it loads the class
// as java does, applies its rules on the main method (access, the instance
// and parameterless forms of current Java, the JavaFX helper for an
// Application without main) and says which form it chose; a runtime without
// it gets the static main(String[]) of the class.
struct MainEntry {
    jclass mainClass;
    jmethodID method;
    // The object an instance main runs on; null for a static main.
    jobject instance;
    bool takesArguments;
};

// Finds the class (slashes between package names) and the main the runtime
// chose; reports through the failure report. An instance main's
// constructor that throws is handled as main throwing (see callMain). A class the runtime refuses
// ends the VM through its exit hook (see jvm/vm_exit.h), so this does not
// come back then.
bool findMainEntry(JNIEnv* env, const MainTarget& target, MainEntry* entry);

// A String[] of the texts, or null after a reported failure.
jobjectArray newStringArray(JNIEnv* env, const MainArguments& arguments);

// Calls main and blocks until it returns; false when it ended with an
// exception: the calling thread has then left the VM (which ran the
// uncaught-exception handler) and the failure has been reported.
bool callMain(JNIEnv* env, const MainEntry& entry, jobjectArray arguments);

// The whole Java side of one call: class, method, argument array, call.
bool runMainOf(JNIEnv* env, const MainTarget& target, const MainArguments& arguments);
// The same for a class.
bool runMain(JNIEnv* env, const char* className, const MainArguments& arguments);
