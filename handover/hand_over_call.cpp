/*
 * Turns a checked hand-over body into a Java String array and passes it to the application's
 * static method. callSecondStartMethod looks up the class and the method first, builds the array
 * only when both exist, then calls. Every local reference made on the way lives in one local frame
 * that is popped at the end. newTextArray walks the body with nextHandOverText and copies each
 * text into a heap buffer for NewString.
 */
#include "handover/hand_over_call.h"

#include <cstdlib>

#include "handover/hand_over_message.h"
#include "invoke/java_calls.h"

namespace {

// String[] of the message's texts, or null with the exception cleared.
jobjectArray newTextArray(JNIEnv* env, const unsigned char* body, uint32_t count) {
    jclass stringClass = env->FindClass("java/lang/String");
    if (checkJavaException(env) || stringClass == nullptr) return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(count), stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (checkJavaException(env) || array == nullptr) return nullptr;
    size_t at = handOverFirstText;
    for (uint32_t i = 0; i < count; ++i) {
        HandOverText text = nextHandOverText(body, &at);
        // The one unit beyond the length keeps malloc from being asked for zero bytes when a text
        // is empty.
        auto* units = static_cast<char16_t*>(malloc(sizeof(char16_t) * (text.length + 1)));
        if (units == nullptr) return nullptr;
        copyHandOverUnits(text, units);
        jstring element = env->NewString(reinterpret_cast<const jchar*>(units), static_cast<jsize>(text.length));
        free(units);
        if (checkJavaException(env) || element == nullptr) return nullptr;
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
        if (checkJavaException(env)) return nullptr;
    }
    return array;
}

} // namespace

bool callSecondStartMethod(JNIEnv* env, const char* methodClass, const char* methodName, const unsigned char* body,
                           uint32_t count) {
    // From here on, the one PopLocalFrame at the end releases every local reference made below, on
    // every path.
    if (env->PushLocalFrame(16) != JNI_OK) {
        checkJavaException(env);
        return false;
    }
    bool called = false;
    jclass type = env->FindClass(methodClass);
    jmethodID method = nullptr;
    if (!checkJavaException(env) && type != nullptr) {
        method = env->GetStaticMethodID(type, methodName, "([Ljava/lang/String;)V");
        if (checkJavaException(env)) method = nullptr;
    }
    // The early returns inside newTextArray leave the array and the class reference behind; the
    // frame pop below releases them.
    jobjectArray texts = method != nullptr ? newTextArray(env, body, count) : nullptr;
    if (texts != nullptr) {
        env->CallStaticVoidMethod(type, method, texts);
        called = !checkJavaException(env);
    }
    env->PopLocalFrame(nullptr);
    return called;
}

