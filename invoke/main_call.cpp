#include "invoke/main_call.h"

#include "config/launcher_config.h"
#include "invoke/java_calls.h"

namespace {

constexpr const char mainSignature[] = "main(java/lang/String[])";

} // namespace

bool findMainMethod(JNIEnv* env, const char* className, jclass* mainClass, jmethodID* mainMethod) {
    *mainClass = env->FindClass(className);
    if (!jniStepOk(env, *mainClass, classLookupMessage, className, reportVmFailure)) return false;
    *mainMethod = env->GetStaticMethodID(*mainClass, "main", "([Ljava/lang/String;)V");
    return jniStepOk(env, *mainMethod, methodLookupMessage, mainSignature, reportVmFailure);
}

jobjectArray newStringArray(JNIEnv* env, const MainArguments& arguments) {
    jclass stringClass = env->FindClass("java/lang/String");
    if (!jniStepOk(env, stringClass, objectCreateMessage, "java/lang/String[]")) return nullptr;
    jobjectArray array = env->NewObjectArray(arguments.count, stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (!jniStepOk(env, array, objectCreateMessage, "java/lang/String[]")) return nullptr;
    // The calling thread never returns to Java, which would free its local
    // references: each element's own is let go once the array holds it, or
    // thousands of arguments would pile up in one frame.
    for (int i = 0; i < arguments.count; ++i) {
        const char* argument = arguments.texts != nullptr ? arguments.texts[i] : nullptr;
        jstring text = toJavaString(env, argument);
        bool made = jniStepOk(env, text, objectCreateMessage, "java/lang/String");
        if (made) env->SetObjectArrayElement(array, i, text);
        bool stored = made && jniCallOk(env, stringArgumentMessage, argument);
        if (text != nullptr) env->DeleteLocalRef(text);
        if (!stored) {
            env->DeleteLocalRef(array);
            return nullptr;
        }
    }
    return array;
}

bool callMain(JNIEnv* env, jclass mainClass, jmethodID mainMethod, jobjectArray arguments) {
    env->CallStaticVoidMethod(mainClass, mainMethod, arguments);
    return jniCallOk(env, methodInvokeMessage, mainSignature, reportVmFailure);
}

bool runMain(JNIEnv* env, const char* className, const MainArguments& arguments) {
    jclass mainClass;
    jmethodID mainMethod;
    if (!findMainMethod(env, className, &mainClass, &mainMethod)) return false;
    jobjectArray array = newStringArray(env, arguments);
    if (array == nullptr) return false;
    return callMain(env, mainClass, mainMethod, array);
}
