#pragma once

#include <jni.h>

#include <cstdint>

// Calls the application's public static void methodName(String[]) of
// methodClass (slash form) with the count texts of a message body that
// checkHandOverBody accepted, on the calling thread's env. False when the
// class or the method is missing or the method threw: the exception has been
// printed to System.err and cleared.
bool callSecondStartMethod(JNIEnv* env, const char* methodClass, const char* methodName, const unsigned char* body,
                           uint32_t count);
