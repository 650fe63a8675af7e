/*
 * Gathers the JNI steps the launcher repeats: checking and clearing exceptions with a failure
 * report, turning ANSI text into Java strings, setting system properties through a lookup cached
 * in a caller-held SystemPropertySetter, and attaching named threads.
 */
#include "invoke/java_calls.h"

#include <cstdlib>
#include <cstring>

#include "config/launcher_config.h"
#include "invoke/code_page.h"
#include "jvm/java_version.h"

bool checkJavaException(JNIEnv* env) {
    if (env->ExceptionCheck() != JNI_TRUE) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

bool jniStepOk(JNIEnv* env, const void* result, int messageId, const char* what, FailureReport report) {
    // The exception is checked first, so a pending one is cleared even when result is non-null.
    if (!checkJavaException(env) && result != nullptr) return true;
    report(messageText(messageId), what);
    return false;
}

bool jniCallOk(JNIEnv* env, int messageId, const char* what, FailureReport report) {
    if (!checkJavaException(env)) return true;
    report(messageText(messageId), what);
    return false;
}

jstring toJavaString(JNIEnv* env, const char* text) {
    if (text == nullptr) return nullptr;
    // The first call, with no buffer, counts the UTF-16 units including the NUL. For example,
    // "abc" gives 4, and the string is made from 3 units.
    int count = codePageToUtf16(text, nullptr, 0);
    if (count <= 0) return nullptr;
    jchar* units = static_cast<jchar*>(malloc(sizeof(jchar) * static_cast<size_t>(count)));
    if (units == nullptr) return nullptr;
    jstring result = nullptr;
    // If the second conversion writes a different count than was measured, the result is null.
    if (codePageToUtf16(text, units, count) == count) result = env->NewString(units, count - 1);
    free(units);
    return result;
}

bool setSystemProperty(JNIEnv* env, SystemPropertySetter* setter, const char* key, const char* value) {
    jstring javaKey = toJavaString(env, key);
    jstring javaValue = nullptr;
    // Once a step fails, ok stays false and every later step is skipped. The cleanup below still
    // deletes whatever references were made.
    bool ok = jniStepOk(env, javaKey, objectCreateMessage, "java/lang/String");
    if (ok) {
        javaValue = toJavaString(env, value);
        ok = jniStepOk(env, javaValue, objectCreateMessage, "java/lang/String");
    }
    if (ok && setter->system == nullptr) {
        // The class is a local reference kept in setter. It is valid only in the current JNI
        // frame, until releaseSystemPropertySetter.
        setter->system = env->FindClass("java/lang/System");
        ok = jniStepOk(env, setter->system, classLookupMessage, "java/lang/System");
    }
    if (ok && setter->setProperty == nullptr) {
        setter->setProperty = env->GetStaticMethodID(setter->system, "setProperty",
                                                     "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
        ok = jniStepOk(env, setter->setProperty, methodLookupMessage, "setProperty");
    }
    if (ok) {
        jobject previous = env->CallStaticObjectMethod(setter->system, setter->setProperty, javaKey, javaValue);
        ok = jniCallOk(env, methodInvokeMessage, "setProperty");
        // The previous value that setProperty returns is deleted at once, so local references do
        // not pile up across calls.
        if (previous != nullptr) env->DeleteLocalRef(previous);
    }
    if (javaValue != nullptr) env->DeleteLocalRef(javaValue);
    if (javaKey != nullptr) env->DeleteLocalRef(javaKey);
    return ok;
}

void releaseSystemPropertySetter(JNIEnv* env, SystemPropertySetter* setter) {
    if (setter->system != nullptr) env->DeleteLocalRef(setter->system);
    *setter = {};
}

JNIEnv* attachNamedThread(JavaVM* vm, const char* threadName, bool daemon) {
    char name[64];
    size_t length = strlen(threadName);
    // strlen runs before any test, so threadName must not be null. A name of 64 bytes or more is
    // refused.
    if (vm == nullptr || length >= sizeof name) return nullptr;
    memcpy(name, threadName, length + 1);
    JavaVMAttachArgs attachArgs;
    attachArgs.version = static_cast<jint>(attachJniVersion(launcherConfig.requiredJavaVersionValue));
    attachArgs.name = name;
    attachArgs.group = nullptr;
    JNIEnv* env = nullptr;
    jint attached = daemon ? vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &attachArgs)
                           : vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &attachArgs);
    return attached == JNI_OK ? env : nullptr;
}

JNIEnv* attachStopperThread(JavaVM* vm) {
    // Without a VM (a stop request during or after a failed creation) there is
    // nothing to attach to.
    JNIEnv* env = attachNamedThread(vm, stopperThreadName, false);
    if (env == nullptr) reportError("%s", messageText(attachThreadMessage));
    return env;
}

void detachThread(JavaVM* vm) {
    vm->DetachCurrentThread();
}
