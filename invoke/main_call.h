#pragma once

#include <jni.h>

#include "invoke/main_arguments.h"

// Finds the class (slashes between package names) and its static
// main(String[]); reports through the failure report.
bool findMainMethod(JNIEnv* env, const char* className, jclass* mainClass, jmethodID* mainMethod);

// A String[] of the texts, or null after a reported failure.
jobjectArray newStringArray(JNIEnv* env, const MainArguments& arguments);

// Calls main and blocks until it returns; false when it ended with an
// exception, which has been printed and reported.
bool callMain(JNIEnv* env, jclass mainClass, jmethodID mainMethod, jobjectArray arguments);

// The whole Java side of one call: class, method, argument array, call.
bool runMain(JNIEnv* env, const char* className, const MainArguments& arguments);
