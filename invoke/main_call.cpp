#include "invoke/main_call.h"

#include "config/launcher_config.h"
#include "invoke/java_calls.h"
#include "jvm/vm_exit.h"
#include "util/text_copy.h"

namespace {

constexpr const char mainSignature[] = "main(java/lang/String[])";
constexpr const char noArgumentMainSignature[] = "main()";
// checkAndLoadMain's modes: a main class named by itself, a main module
// ("module" or "module/class", as java -m takes it).
constexpr jint classLaunchMode = 1;
constexpr jint moduleLaunchMode = 3;

// The class the runtime is asked about, for the report of its refusal.
char refusedClass[1024];

void reportRefusedMain() {
    reportVmFailure(messageText(classLookupMessage), refusedClass);
}

const char* signatureOf(const MainEntry& entry) {
    return entry.takesArguments ? mainSignature : noArgumentMainSignature;
}

// As under java, an exception out of main (or out of the constructor of an
// instance main) stays pending and the thread leaves the VM, which hands it
// to the application's uncaught-exception handler, or to the default one that
// prints the stack trace; the report comes after, with what was printed.
// False when no exception was pending.
bool leftWithUncaughtException(JNIEnv* env, const MainEntry& entry) {
    if (env->ExceptionCheck() != JNI_TRUE) return false;
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) == JNI_OK) vm->DetachCurrentThread();
    reportVmFailure(messageText(methodInvokeMessage), signatureOf(entry));
    return true;
}

bool findStaticMain(JNIEnv* env, const char* className, MainEntry* entry) {
    entry->mainClass = env->FindClass(className);
    if (!jniStepOk(env, entry->mainClass, classLookupMessage, className, reportVmFailure)) return false;
    entry->method = env->GetStaticMethodID(entry->mainClass, "main", "([Ljava/lang/String;)V");
    return jniStepOk(env, entry->method, methodLookupMessage, mainSignature, reportVmFailure);
}

// A lookup whose absence is an answer, not a failure: its exception is
// dropped unprinted.
bool foundQuietly(JNIEnv* env, const void* result) {
    if (env->ExceptionCheck() == JNI_TRUE) env->ExceptionClear();
    return result != nullptr;
}

// The runtime's static boolean field, or fallback where it has none (before
// Java 21 only the static main(String[]) is taken).
bool helperFlag(JNIEnv* env, jclass helper, const char* name, bool fallback) {
    jfieldID field = env->GetStaticFieldID(helper, name, "Z");
    if (!foundQuietly(env, field)) return fallback;
    return env->GetStaticBooleanField(helper, field) == JNI_TRUE;
}

// The runtime's choice: null class from checkAndLoadMain only after it
// failed in a way other than its refusal (that one ends the VM).
bool askRuntime(JNIEnv* env, jclass helper, jmethodID checkAndLoadMain, const char* className, jint mode,
                MainEntry* entry) {
    char asked[sizeof refusedClass];
    if (!copyText(refusedClass, sizeof refusedClass, className) || !copyText(asked, sizeof asked, className)) {
        reportVmFailure(messageText(classLookupMessage), className);
        return false;
    }
    for (char* c = asked; mode == classLaunchMode && *c != '\0'; ++c) {
        if (*c == '/') *c = '.';
    }
    jstring what = toJavaString(env, asked);
    if (!jniStepOk(env, what, objectCreateMessage, "java/lang/String")) return false;
    expectMainRefusal(reportRefusedMain);
    jobject chosen = env->CallStaticObjectMethod(helper, checkAndLoadMain, JNI_TRUE, mode, what);
    expectMainRefusal(nullptr);
    env->DeleteLocalRef(what);
    entry->mainClass = static_cast<jclass>(chosen);
    if (!jniStepOk(env, chosen, classLookupMessage, className, reportVmFailure)) return false;

    bool isStatic = helperFlag(env, helper, "isStaticMain", true);
    entry->takesArguments = !helperFlag(env, helper, "noArgMain", false);
    // Let go before a constructor that throws makes the thread leave the VM.
    env->DeleteLocalRef(helper);
    const char* descriptor = entry->takesArguments ? "([Ljava/lang/String;)V" : "()V";
    entry->method = isStatic ? env->GetStaticMethodID(entry->mainClass, "main", descriptor)
                             : env->GetMethodID(entry->mainClass, "main", descriptor);
    if (!jniStepOk(env, entry->method, methodLookupMessage, signatureOf(*entry), reportVmFailure)) return false;
    if (isStatic) return true;
    // An instance main runs on an object made by the no-argument
    // constructor, whose failure is the application's like main's own.
    jmethodID constructor = env->GetMethodID(entry->mainClass, "<init>", "()V");
    if (!jniStepOk(env, constructor, methodLookupMessage, "<init>()", reportVmFailure)) return false;
    entry->instance = env->NewObject(entry->mainClass, constructor);
    if (entry->instance != nullptr) return true;
    if (!leftWithUncaughtException(env, *entry)) reportVmFailure(messageText(objectCreateMessage), className);
    return false;
}

} // namespace

bool findMainEntry(JNIEnv* env, const MainTarget& target, MainEntry* entry) {
    *entry = MainEntry{nullptr, nullptr, nullptr, true};
    const char* className = target.name;
    jclass helper = env->FindClass("sun/launcher/LauncherHelper");
    jmethodID checkAndLoadMain = nullptr;
    if (foundQuietly(env, helper)) {
        checkAndLoadMain =
            env->GetStaticMethodID(helper, "checkAndLoadMain", "(ZILjava/lang/String;)Ljava/lang/Class;");
        foundQuietly(env, checkAndLoadMain);
    }
    if (checkAndLoadMain == nullptr) {
        if (helper != nullptr) env->DeleteLocalRef(helper);
        // A runtime without the protocol has no modules either.
        if (target.isModule) {
            reportVmFailure(messageText(classLookupMessage), className);
            return false;
        }
        return findStaticMain(env, className, entry);
    }
    return askRuntime(env, helper, checkAndLoadMain, className, target.isModule ? moduleLaunchMode : classLaunchMode,
                      entry);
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

bool callMain(JNIEnv* env, const MainEntry& entry, jobjectArray arguments) {
    if (entry.instance == nullptr && entry.takesArguments) {
        env->CallStaticVoidMethod(entry.mainClass, entry.method, arguments);
    } else if (entry.instance == nullptr) {
        env->CallStaticVoidMethod(entry.mainClass, entry.method);
    } else if (entry.takesArguments) {
        env->CallVoidMethod(entry.instance, entry.method, arguments);
    } else {
        env->CallVoidMethod(entry.instance, entry.method);
    }
    return !leftWithUncaughtException(env, entry);
}

bool runMain(JNIEnv* env, const char* className, const MainArguments& arguments) {
    return runMainOf(env, MainTarget{className, false}, arguments);
}

bool runMainOf(JNIEnv* env, const MainTarget& target, const MainArguments& arguments) {
    MainEntry entry;
    if (!findMainEntry(env, target, &entry)) return false;
    jobjectArray array = newStringArray(env, arguments);
    if (array == nullptr) return false;
    return callMain(env, entry, array);
}
