/*
 * Asks a running VM to exit. It attaches as the stopper thread, looks up System.exit, calls it
 * with status 0, then detaches.
 */
#include "invoke/java_exit.h"

#include "config/launcher_config.h"
#include "invoke/java_calls.h"

namespace {

bool callSystemExit(JNIEnv* env) {
    jclass system = env->FindClass("java/lang/System");
    if (!jniStepOk(env, system, classLookupMessage, "java/lang/System")) return false;
    jmethodID exitMethod = env->GetStaticMethodID(system, "exit", "(I)V");
    if (!jniStepOk(env, exitMethod, methodLookupMessage, "exit(int)")) return false;
    env->CallStaticVoidMethod(system, exitMethod, static_cast<jint>(0));
    return jniCallOk(env, methodInvokeMessage, "exit(int)");
}

} // namespace

bool requestJavaExit(JavaVM* vm) {
    JNIEnv* env = attachStopperThread(vm);
    if (env == nullptr) return false;
    bool called = callSystemExit(env);
    // detachThread runs whatever callSystemExit returned, so the thread does not stay attached.
    detachThread(vm);
    return called;
}
