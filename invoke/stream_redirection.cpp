/*
 * Opens System.out and System.err by name through a new FileOutputStream wrapped in a PrintStream,
 * and installs each with System.setOut or System.setErr. redirectStandardStreams sets the order:
 * out first, then err, which reuses out's PrintStream when both names match. jniStepOk or
 * jniCallOk checks each JNI step, and the first failure ends the call with null or false.
 */
#include "invoke/stream_redirection.h"

#include <cstring>

#include "config/launcher_config.h"
#include "invoke/java_calls.h"

jobject createPrintStream(JNIEnv* env, const char* name) {
    jstring javaName = toJavaString(env, name);
    if (!jniStepOk(env, javaName, objectCreateMessage, "java/lang/String")) return nullptr;
    jclass fileClass = env->FindClass("java/io/FileOutputStream");
    if (!jniStepOk(env, fileClass, classLookupMessage, "java/io/FileOutputStream")) return nullptr;
    jmethodID fileInit = env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;Z)V");
    if (!jniStepOk(env, fileInit, methodLookupMessage, "java/io/FileOutputStream(String, boolean)")) return nullptr;
    // Not appending: each run writes its log from the beginning.
    jobject file = env->NewObject(fileClass, fileInit, javaName, JNI_FALSE);
    if (!jniStepOk(env, file, objectCreateMessage, "java/io/FileOutputStream")) return nullptr;
    jclass printClass = env->FindClass("java/io/PrintStream");
    if (!jniStepOk(env, printClass, classLookupMessage, "java/io/PrintStream")) return nullptr;
    jmethodID printInit = env->GetMethodID(printClass, "<init>", "(Ljava/io/OutputStream;)V");
    if (!jniStepOk(env, printInit, methodLookupMessage, "java/io/PrintStream(java/io/OutputStream)")) return nullptr;
    jobject stream = env->NewObject(printClass, printInit, file);
    if (!jniStepOk(env, stream, objectCreateMessage, "java/io/PrintStream")) return nullptr;
    return stream;
}

bool setStandardStream(JNIEnv* env, jclass system, jobject stream, const char* method) {
    jmethodID setter = env->GetStaticMethodID(system, method, "(Ljava/io/PrintStream;)V");
    if (!jniStepOk(env, setter, methodLookupMessage, method)) return false;
    // The call returns nothing, so whether the setter succeeded is left to jniCallOk.
    env->CallStaticVoidMethod(system, setter, stream);
    return jniCallOk(env, methodInvokeMessage, method);
}

bool redirectStandardStreams(JNIEnv* env, const char* outName, const char* outMethod, const char* errName,
                             const char* errMethod) {
    // Nothing to redirect: System is not looked up, and the call succeeds.
    if (outMethod == nullptr && errMethod == nullptr) return true;
    jclass system = env->FindClass("java/lang/System");
    if (!jniStepOk(env, system, classLookupMessage, "java/lang/System")) return false;
    jobject outStream = nullptr;
    if (outMethod != nullptr) {
        outStream = createPrintStream(env, outName);
        // A failure here returns before err is touched, so err keeps the stream it had.
        if (outStream == nullptr || !setStandardStream(env, system, outStream, outMethod)) return false;
    }
    if (errMethod != nullptr) {
        // A second FileOutputStream on the same file would write over the first.
        jobject errStream = outStream;
        // The null check comes first, so outName is never compared when out was left alone. A new
        // stream opens only when the names differ: if both are "CONOUT$", System.out and
        // System.err get the same PrintStream.
        if (errStream == nullptr || strcmp(errName, outName) != 0) {
            errStream = createPrintStream(env, errName);
            if (errStream == nullptr) return false;
        }
        if (!setStandardStream(env, system, errStream, errMethod)) return false;
    }
    return true;
}
