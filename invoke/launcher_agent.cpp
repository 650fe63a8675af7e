/*
 * Starts the main JAR's Launcher-Agent-Class through the runtime's
 * sun.instrument.InstrumentationImpl.loadAgent, given the java.class.path entry whose file name
 * matches the JAR. startLauncherAgent looks up that class and method quietly, so their absence
 * means no agent. mainJarEntry reads java.class.path and path.separator through
 * System.getProperty. entryNamed then scans the path for the entry. Local references made along
 * the way are deleted before each function returns.
 */
#include "invoke/launcher_agent.h"

#include "config/launcher_config.h"
#include "invoke/java_calls.h"

namespace {

// An absence that is an answer, not a failure: its exception is dropped.
bool foundQuietly(JNIEnv* env, const void* result) {
    // The pending exception is cleared so that later JNI calls can run, and the null result alone
    // carries the answer.
    if (env->ExceptionCheck() == JNI_TRUE) env->ExceptionClear();
    return result != nullptr;
}

// Only ASCII letters fold, so 'K' (75) becomes 'k' (107); any other unit, a non-ASCII letter
// included, compares as it is.
jchar lowerAscii(jchar c) { return c >= 'A' && c <= 'Z' ? static_cast<jchar>(c + 32) : c; }

// Different lengths never match; "App.JAR" and "app.jar" match unit by unit.
bool sameNameIgnoringCase(const jchar* a, jsize aLength, const jchar* b, jsize bLength) {
    if (aLength != bLength) return false;
    for (jsize i = 0; i < aLength; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

jstring systemProperty(JNIEnv* env, jclass system, jmethodID getProperty, const char* key) {
    jstring name = env->NewStringUTF(key);
    if (!jniStepOk(env, name, objectCreateMessage, "java/lang/String", reportVmFailure)) return nullptr;
    auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, getProperty, name));
    // The key string is deleted before the result is checked, so it is let go on both paths.
    env->DeleteLocalRef(name);
    return jniStepOk(env, value, methodInvokeMessage, key, reportVmFailure) ? value : nullptr;
}

// The entry of classPath whose file name is name, as a new string; null
// (nothing reported) when there is none.
jstring entryNamed(JNIEnv* env, jstring classPath, jchar separator, jstring name) {
    jsize pathLength = env->GetStringLength(classPath);
    jsize nameLength = env->GetStringLength(name);
    const jchar* path = env->GetStringChars(classPath, nullptr);
    const jchar* wanted = env->GetStringChars(name, nullptr);
    jstring found = nullptr;
    bool matched = false;
    // The scan ends at the first match. It also runs at start == pathLength, so an empty last
    // entry is tried. It is skipped entirely when either text could not be read.
    for (jsize start = 0; path != nullptr && wanted != nullptr && !matched && start <= pathLength;) {
        jsize end = start;
        while (end < pathLength && path[end] != separator) ++end;
        // The scan walks back from the entry's end to just after its last '/' or '\'; for
        // "lib\app.jar" only "app.jar" is compared.
        jsize fileStart = end;
        while (fileStart > start && path[fileStart - 1] != '/' && path[fileStart - 1] != '\\') --fileStart;
        matched = sameNameIgnoringCase(path + fileStart, end - fileStart, wanted, nameLength);
        // The new string is the whole entry with its directory, not just the matched file name.
        if (matched) found = env->NewString(path + start, end - start);
        // Skipping the separator; after the last entry start becomes pathLength + 1 and the loop
        // ends.
        start = end + 1;
    }
    // Each text is released only if it was obtained.
    if (path != nullptr) env->ReleaseStringChars(classPath, path);
    if (wanted != nullptr) env->ReleaseStringChars(name, wanted);
    return found;
}

// The main JAR's entry of java.class.path; null without one, or after a
// reported failure (*failed).
jstring mainJarEntry(JNIEnv* env, const char* jarName, bool* failed) {
    *failed = true;
    jclass system = env->FindClass("java/lang/System");
    if (!jniStepOk(env, system, classLookupMessage, "java/lang/System", reportVmFailure)) return nullptr;
    jmethodID getProperty = env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    if (!jniStepOk(env, getProperty, methodLookupMessage, "getProperty(java/lang/String)", reportVmFailure)) {
        return nullptr;
    }
    jstring classPath = systemProperty(env, system, getProperty, "java.class.path");
    // Each read runs only when the one before gave a value, so the first null skips the rest and
    // leaves *failed true.
    jstring separator = classPath == nullptr ? nullptr : systemProperty(env, system, getProperty, "path.separator");
    jstring name = separator == nullptr ? nullptr : toJavaString(env, jarName);
    jstring entry = nullptr;
    if (separator != nullptr && jniStepOk(env, name, objectCreateMessage, "java/lang/String", reportVmFailure)) {
        // ';' is used when the separator text cannot be read or is empty; otherwise only its first
        // unit separates entries.
        jchar separatorUnit = ';';
        const jchar* units = env->GetStringChars(separator, nullptr);
        if (units != nullptr && env->GetStringLength(separator) > 0) separatorUnit = units[0];
        if (units != nullptr) env->ReleaseStringChars(separator, units);
        // entryNamed reports nothing itself, so the pending-exception check after it decides
        // *failed; a plain miss gives null with no failure.
        entry = entryNamed(env, classPath, separatorUnit, name);
        *failed = !jniCallOk(env, objectCreateMessage, "java/lang/String", reportVmFailure);
    }
    // Null references are skipped; entry is not among them, since it goes to the caller.
    jobject held[] = {name, separator, classPath, system};
    for (jobject reference : held) {
        if (reference != nullptr) env->DeleteLocalRef(reference);
    }
    return entry;
}

} // namespace

bool startLauncherAgent(JNIEnv* env, const char* jarName) {
    // No name means no agent, which counts as success.
    if (jarName == nullptr || jarName[0] == '\0') return true;
    // Java 9 added the call; java.instrument may be left out of the boot layer.
    jclass instrumentation = env->FindClass("sun/instrument/InstrumentationImpl");
    if (!foundQuietly(env, instrumentation)) return true;
    jmethodID loadAgent = env->GetStaticMethodID(instrumentation, "loadAgent", "(Ljava/lang/String;)V");
    bool failed = false;
    // Without loadAgent no JAR is looked for and failed stays false, so the call succeeds.
    jstring jar = foundQuietly(env, loadAgent) ? mainJarEntry(env, jarName, &failed) : nullptr;
    // A null jar with no failure (the JAR is not on the class path) starts nothing and returns
    // true.
    if (jar != nullptr) {
        env->CallStaticVoidMethod(instrumentation, loadAgent, jar);
        env->DeleteLocalRef(jar);
        // The runtime has printed what the agent threw; the InternalError it
        // then throws says no more, and java prints only its own line.
        failed = env->ExceptionCheck() == JNI_TRUE;
        if (failed) {
            env->ExceptionClear();
            reportVmFailure(messageText(methodInvokeMessage), "agentmain");
        }
    }
    // The class reference is let go on every path that found it.
    env->DeleteLocalRef(instrumentation);
    return !failed;
}
