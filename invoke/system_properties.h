#pragma once

#include <jni.h>

// One system property for the application. A failure to set an optional row
// is reported and the rest go on; any other failure stops the rows.
struct SystemProperty {
    const char* key;
    const char* value;
    bool optional;
};

bool setSystemProperties(JNIEnv* env, const SystemProperty* rows, int count);
