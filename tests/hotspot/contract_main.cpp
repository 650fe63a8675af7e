// Runs one scenario of the launcher's JNI routines against the real HotSpot:
//   kestrel_hotspot_contract LIBJVM CLASSES WORKDIR SCENARIO
// Each scenario runs in its own process (a VM can be created once per
// process) and exits 0 when everything held.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jni.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/launcher_config.h"
#include "handover/hand_over_call.h"
#include "handover/hand_over_message.h"
#include "invoke/java_calls.h"
#include "invoke/java_exit.h"
#include "invoke/main_call.h"
#include "invoke/output_block.h"
#include "invoke/stream_plan.h"
#include "invoke/stream_redirection.h"
#include "invoke/system_properties.h"
#include "jvm/vm_exit.h"
#include "jvm/vm_options.h"
#include "jvm/vm_output.h"
#include "tests/hotspot/contract_seams.h"
#include "util/split_arguments.h"

namespace {

// The hooks as HotSpot declares them.
using VfprintfHook = jint(JNICALL*)(FILE* stream, const char* format, va_list arguments);
using ExitHook = void(JNICALL*)(jint status);
using AbortHook = void(JNICALL*)();
using CreateJavaVmEntry = jint(JNICALL*)(JavaVM** vm, void** env, void* arguments);

constexpr const char appClass[] = "ContractApp";
constexpr jint noExitExpected = -1000;

std::string libjvmPath;
std::string classesDir;
std::string workDir;

JavaVM* javaVm = nullptr;
JNIEnv* jniEnv = nullptr;

std::mutex vmOutputLock;
std::string vmOutput;
int vmOutputCalls = 0;
jint expectedExitStatus = noExitExpected;
bool failed = false;

void check(bool condition, const std::string& what) {
    if (condition) return;
    fprintf(stderr, "FAIL: %s\n", what.c_str());
    failed = true;
}

// Line ends and tabs made visible, so that the log shows a text exactly.
std::string visible(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\n') shown += "\\n";
        else if (c == '\r') shown += "\\r";
        else if (c == '\t') shown += "\\t";
        else shown += c;
    }
    return shown;
}

void checkEqual(const std::string& actual, const std::string& expected, const std::string& what) {
    check(actual == expected, what + ": got \"" + visible(actual) + "\", expected \"" + visible(expected) + "\"");
}

std::string threadName() {
    char name[32] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// What the launcher's hook hands to its diagnostics.
void recordDiagnostic(const char* text, int) {
    fprintf(stderr, "vfprintf hook on \"%s\" gives \"%s\"\n", threadName().c_str(), visible(text).c_str());
    std::lock_guard<std::mutex> hold(vmOutputLock);
    vmOutput += text;
    ++vmOutputCalls;
}

// HotSpot's C library is this process's own.
const VmRuntime hostRuntime = {vfprintf, vsnprintf, stdout, stderr};

// The launcher's routing of the VM's output, as its Windows hook does it.
jint JNICALL vfprintfHook(FILE* stream, const char* format, va_list arguments) {
    return routeVmOutput(hostRuntime, stream, format, arguments, recordDiagnostic);
}

// What a scenario checks when the exit hook runs, before the process ends.
std::function<void()> exitCheck;

// Ends the process as the launcher's hook does; the exit code says whether
// the scenario expected this status and everything before it held.
void JNICALL exitHook(jint status) {
    status = refusedMainExitStatus(status);
    fprintf(stderr, "exit hook on \"%s\": status %d\n", threadName().c_str(), static_cast<int>(status));
    check(status == expectedExitStatus, "exit status " + std::to_string(status));
    if (exitCheck) exitCheck();
    _exit(failed ? 1 : 0);
}

bool abortExpected = false;

void JNICALL abortHook() {
    fprintf(stderr, "abort hook on \"%s\"\n", threadName().c_str());
    check(abortExpected, "abort hook");
    std::lock_guard<std::mutex> hold(vmOutputLock);
    checkEqual(vmOutput, "Aborting due to java.lang.OutOfMemoryError: Java heap space\n", "VM output");
    _exit(failed ? 1 : 0);
}

std::string workPath(const std::string& name) { return workDir + "/" + name; }

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

enum class HookPlace { afterOptions, beforeOptions };

CreateJavaVmEntry loadCreateEntry() {
    void* library = dlopen(libjvmPath.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        fprintf(stderr, "FAIL: %s\n", dlerror());
        _exit(1);
    }
    auto createEntry = reinterpret_cast<CreateJavaVmEntry>(dlsym(library, "JNI_CreateJavaVM"));
    check(createEntry != nullptr && dlsym(library, "JNI_GetDefaultJavaVMInitArgs") != nullptr, "JNI entry points");
    if (createEntry == nullptr) _exit(1);
    return createEntry;
}

jint createWithOptions(JavaVMOption* options, int count) {
    CreateJavaVmEntry createEntry = loadCreateEntry();
    JavaVMInitArgs initArgs;
    initArgs.version = JNI_VERSION_1_2;
    initArgs.nOptions = count;
    initArgs.options = options;
    initArgs.ignoreUnrecognized = JNI_FALSE;
    jint result = createEntry(&javaVm, reinterpret_cast<void**>(&jniEnv), &initArgs);
    fprintf(stderr, "JNI_CreateJavaVM gave %d\n", static_cast<int>(result));
    return result;
}

std::string classPathOption() { return "-Djava.class.path=" + classesDir; }

jint createVm(const std::vector<std::string>& extraOptions, HookPlace hookPlace = HookPlace::afterOptions) {
    static std::vector<std::string> texts;
    texts = {classPathOption(), "-Xmx64m", "-XX:+UseSerialGC"};
    texts.insert(texts.end(), extraOptions.begin(), extraOptions.end());
    std::vector<JavaVMOption> options;
    for (std::string& text : texts) options.push_back({&text[0], nullptr});
    JavaVMOption hooks[] = {
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(VfprintfHook{vfprintfHook})},
        {const_cast<char*>("abort"), reinterpret_cast<void*>(AbortHook{abortHook})},
        {const_cast<char*>("exit"), reinterpret_cast<void*>(ExitHook{exitHook})},
    };
    options.insert(hookPlace == HookPlace::afterOptions ? options.end() : options.begin(), hooks, hooks + 3);
    return createWithOptions(options.data(), static_cast<int>(options.size()));
}

// The VM made as the launcher makes it from a configured option text.
jint createVmFromOptionText(const std::string& optionText) {
    int count = 0;
    char** texts = nullptr;
    splitArguments(optionText.c_str(), &count, &texts, false);
    int records = 0;
    JavaVMOption* options =
        buildVmOptions(count, texts, reinterpret_cast<void*>(VfprintfHook{vfprintfHook}),
                       reinterpret_cast<void*>(AbortHook{abortHook}), reinterpret_cast<void*>(ExitHook{exitHook}),
                       &records);
    if (options == nullptr) _exit(1);
    return createWithOptions(options, records);
}

void requireVm() {
    if (createVm({}) == JNI_OK) return;
    fprintf(stderr, "FAIL: no VM\n");
    _exit(1);
}

// The texts live as long as the process, as the launcher's do.
MainArguments arguments(std::initializer_list<std::string> texts) {
    MainArguments result{static_cast<int>(texts.size()), new char*[texts.size()]};
    int i = 0;
    for (const std::string& text : texts) result.texts[i++] = strdup(text.c_str());
    return result;
}

void redirectOut(const std::string& path) {
    check(redirectStandardStreams(jniEnv, path.c_str(), "setOut", nullptr, nullptr), "System.out to " + path);
}

void checkReports(const std::vector<std::string>& expected) {
    std::vector<std::string> reports = recordedReports();
    std::string all;
    for (const std::string& report : reports) all += "[" + report + "]";
    std::string wanted;
    for (const std::string& report : expected) wanted += "[" + report + "]";
    checkEqual(all, wanted, "reports");
}

void exitStatusScenario() {
    requireVm();
    expectedExitStatus = 3;
    runMain(jniEnv, appClass, arguments({"exit", "3"}));
    check(false, "main came back from System.exit(3)");
}

void unrecognizedOptionScenario() {
    check(createVm({"-Xfoo"}, HookPlace::beforeOptions) != JNI_OK, "creation fails");
    checkEqual(vmOutput, "Unrecognized option: -Xfoo\n", "VM output");
    check(vmOutputCalls == 1, "one vfprintf call");
}

// HotSpot takes the options in order: a complaint about an option that comes
// before the vfprintf hook goes to the process's standard error instead.
void unrecognizedOptionBeforeHooksScenario() {
    std::string errPath = workPath("stderr.txt");
    fflush(stderr);
    int savedErr = dup(2);
    int errFile = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errFile, 2);
    jint result = createVm({"-Xfoo"});
    fflush(stderr);
    dup2(savedErr, 2);
    close(errFile);
    close(savedErr);
    check(result != JNI_OK, "creation fails");
    checkEqual(vmOutput, "", "VM output through the hook");
    std::string head = "Unrecognized option: -Xfoo\n";
    checkEqual(readFile(errPath).substr(0, head.size()), head, "standard error");
}

void mainThrowsScenario() {
    requireVm();
    std::string out = workPath("out.log");
    std::string err = workPath("err.log");
    check(redirectStandardStreams(jniEnv, out.c_str(), "setOut", err.c_str(), "setErr"), "redirection");
    check(!runMain(jniEnv, appClass, arguments({"throw"})), "main fails");
    checkReports({"vm failure: Error invoking method: main(java/lang/String[])"});
    checkEqual(readFile(out), "before the failure\n", "System.out");
    std::string trace = readFile(err);
    // The thread left the VM with the exception pending: the default
    // uncaught-exception handler printed it, in Java, before the report.
    std::string head = "Exception in thread \"main\" java.lang.IllegalStateException: contract failure\n"
                       "\tat ContractApp.main(ContractApp.java:";
    checkEqual(trace.substr(0, head.size()), head, "stack trace on System.err");
    checkEqual(vmOutput, "", "VM output");
    check(javaVm->GetEnv(reinterpret_cast<void**>(&jniEnv), JNI_VERSION_1_2) == JNI_EDETACHED, "the thread left the VM");
}

// The runtime's launcher protocol refuses a main class by printing why on
// System.err and calling System.exit(1): the exit hook reports it as the
// launcher's failure and ends with -1.
void refusedMainScenario(const char* className, const std::string& explanation) {
    requireVm();
    std::string err = workPath("err.log");
    check(redirectStandardStreams(jniEnv, nullptr, nullptr, err.c_str(), "setErr"), "redirection");
    expectedExitStatus = -1;
    exitCheck = [err, className, explanation] {
        checkReports({std::string("vm failure: Error locating class: ") + className});
        checkEqual(readFile(err).substr(0, explanation.size()), explanation, "the runtime's explanation on System.err");
        checkEqual(vmOutput, "", "VM output");
    };
    runMain(jniEnv, className, arguments({}));
    check(false, "main lookup came back from the runtime's refusal");
}

void missingClassScenario() {
    refusedMainScenario("org/example/Missing", "Error: Could not find or load main class org.example.Missing\n");
}

void missingMainScenario() {
    refusedMainScenario("java/lang/Object", "Error: Main method not found in class java.lang.Object, please define");
}

void destroyWaitsScenario() {
    requireVm();
    std::string marker = workPath("marker");
    check(runMain(jniEnv, appClass, arguments({"linger", marker})), "main returns");
    jint detached = javaVm->DetachCurrentThread();
    jint destroyed = javaVm->DestroyJavaVM();
    fprintf(stderr, "DetachCurrentThread gave %d, DestroyJavaVM gave %d\n", static_cast<int>(detached),
            static_cast<int>(destroyed));
    check(detached == JNI_OK && destroyed == JNI_OK, "detach and destroy");
    checkEqual(readFile(marker), "finished", "the lingering thread's mark");
    checkEqual(vmOutput, "", "VM output of a clean run");
}

void stopperThreadScenario() {
    requireVm();
    std::string out = workPath("out.log");
    redirectOut(out);
    check(runMain(jniEnv, appClass, arguments({"thread"})), "launch call");
    bool stopCallOk = false;
    std::thread stopper([&stopCallOk] {
        JNIEnv* env = attachStopperThread(javaVm);
        if (env == nullptr) return;
        stopCallOk = runMain(env, appClass, arguments({"thread"}));
        detachThread(javaVm);
    });
    stopper.join();
    check(stopCallOk, "stop call");
    checkEqual(readFile(out), "main daemon=false group=main\nKestrel stopper thread daemon=false group=main\n",
               "threads");
}

// A message body of texts, as the running instance checks it before the call.
std::vector<unsigned char> handOverBody(const std::vector<std::u16string>& texts) {
    std::vector<const char16_t*> pointers;
    std::vector<uint32_t> lengths;
    for (const std::u16string& text : texts) {
        pointers.push_back(text.data());
        lengths.push_back(static_cast<uint32_t>(text.size()));
    }
    std::vector<unsigned char> message(
        writeHandOverMessage(pointers.data(), lengths.data(), static_cast<uint32_t>(texts.size()), nullptr));
    writeHandOverMessage(pointers.data(), lengths.data(), static_cast<uint32_t>(texts.size()), message.data());
    return std::vector<unsigned char>(message.begin() + handOverHeaderBytes, message.end());
}

// The hand-over's call on a daemon thread attached as the listener attaches:
// the exact texts arrive; a missing class or method and an exception give
// false with nothing left pending, and the thread serves on.
void handOverCallScenario() {
    requireVm();
    std::string out = workPath("out.log");
    redirectOut(out);
    std::thread listener([] {
        JNIEnv* env = attachNamedThread(javaVm, "Kestrel second-start thread", true);
        check(env != nullptr, "attach");
        if (env == nullptr) return;
        const std::u16string exact = u"\u00e9 \u65e5\u672c \U0001F600";
        std::vector<unsigned char> call = handOverBody({u"/work", u"a", exact});
        std::vector<unsigned char> failing = handOverBody({u"/work", u"throw", exact});
        check(callSecondStartMethod(env, appClass, "openFromSecondStart", call.data(), 3), "call");
        check(!callSecondStartMethod(env, appClass, "absent", call.data(), 3), "missing method");
        check(!callSecondStartMethod(env, "MissingApp", "openFromSecondStart", call.data(), 3), "missing class");
        check(!callSecondStartMethod(env, appClass, "openFromSecondStart", failing.data(), 3), "exception");
        check(env->ExceptionCheck() == JNI_FALSE, "nothing pending");
        check(callSecondStartMethod(env, appClass, "openFromSecondStart", call.data(), 3), "call after failures");
        detachThread(javaVm);
    });
    listener.join();
    checkEqual(readFile(out),
               "Kestrel second-start thread daemon=true texts=3 /work exact\n"
               "Kestrel second-start thread daemon=true texts=3 /work exact\n"
               "Kestrel second-start thread daemon=true texts=3 /work exact\n",
               "hand-over calls");
}

// The attach record's version decides whether its name is taken: measured
// for the minimum Java versions a configuration may hold.
void attachVersionsScenario() {
    requireVm();
    std::string out = workPath("out.log");
    redirectOut(out);
    for (unsigned version : {0x10006u, 0x10005u, 0x10001u}) {
        launcherConfig.requiredJavaVersionValue = version;
        std::thread stopper([] {
            JNIEnv* env = attachStopperThread(javaVm);
            if (env == nullptr) return;
            runMain(env, appClass, arguments({"thread"}));
            detachThread(javaVm);
        });
        stopper.join();
    }
    checkEqual(readFile(out),
               "Kestrel stopper thread daemon=false group=main\nThread-0 daemon=false group=main\n"
               "Thread-1 daemon=false group=main\n",
               "attached threads");
}

void requestExitScenario() {
    requireVm();
    expectedExitStatus = 0;
    std::thread stopper([] {
        bool result = requestJavaExit(javaVm);
        check(false, std::string("requestJavaExit came back with ") + (result ? "true" : "false"));
    });
    runMain(jniEnv, appClass, arguments({"wait"}));
    check(false, "main came back without System.exit");
    stopper.join();
}

// Waits, bounded, for a file that the application writes once main runs.
bool waitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The service's stop by System.exit: requestJavaExit from a second thread
// while the first main call blocks on the creating thread.
void requestExitWhileServingScenario() {
    requireVm();
    std::string out = workPath("out.log");
    std::string running = workPath("running");
    redirectOut(out);
    expectedExitStatus = 0;
    exitCheck = [out] {
        checkEqual(threadName(), "VM Thread", "thread of the exit hook");
        checkEqual(readFile(out), "shutdown hook\n", "System.out when the exit hook runs");
    };
    std::thread stopper([running] {
        check(waitForFile(running), "main runs");
        bool result = requestJavaExit(javaVm);
        check(false, std::string("requestJavaExit came back with ") + (result ? "true" : "false"));
    });
    runMain(jniEnv, appClass, arguments({"serve", running}));
    check(false, "main came back without System.exit");
    stopper.join();
}

std::mutex stepsLock;
std::string steps;

void noteStep(const std::string& step) {
    fprintf(stderr, "step: %s\n", step.c_str());
    std::lock_guard<std::mutex> hold(stepsLock);
    steps += "[" + step + "]";
}

// The service's stop by stop arguments: a second main call on an attached
// stopper thread while the first still runs; the creating thread then
// destroys the VM, which must wait for the stopper's call and its detach.
void stopCallWhileServingScenario() {
    requireVm();
    std::string out = workPath("out.log");
    std::string running = workPath("running");
    redirectOut(out);
    bool stopCallOk = false;
    std::thread stopper([running, &stopCallOk] {
        check(waitForFile(running), "main runs");
        JNIEnv* env = attachStopperThread(javaVm);
        if (env == nullptr) return;
        int count = 0;
        char** texts = nullptr;
        splitArguments("stop", &count, &texts, false);
        stopCallOk = runMain(env, appClass, composeMainArguments("", count, texts, ""));
        noteStep("stop call returned");
        // Attached but idle: the VM's destruction still waits for the detach.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        noteStep("stopper detaches");
        detachThread(javaVm);
    });
    check(runMain(jniEnv, appClass, arguments({"serve", running})), "first call");
    noteStep("first call returned");
    jint detached = javaVm->DetachCurrentThread();
    jint destroyed = javaVm->DestroyJavaVM();
    noteStep("DestroyJavaVM returned");
    stopper.join();
    check(stopCallOk, "stop call");
    check(detached == JNI_OK && destroyed == JNI_OK, "detach and destroy");
    checkEqual(steps, "[first call returned][stop call returned][stopper detaches][DestroyJavaVM returned]",
               "order of the steps");
    checkEqual(readFile(out),
               "stop call on Kestrel stopper thread\nserve ends stopped=true\nstop call ends\nshutdown hook\n",
               "System.out");
    checkEqual(vmOutput, "", "VM output of a clean stop");
}

// A fatal error of the VM ends in the abort hook, after its diagnostics.
void abortScenario() {
    std::vector<std::string> options = {"-XX:+CrashOnOutOfMemoryError", "-XX:-CreateCoredumpOnCrash",
                                        "-XX:ErrorFile=" + workPath("hs_err.log")};
    if (createVm(options) != JNI_OK) _exit(1);
    abortExpected = true;
    runMain(jniEnv, appClass, arguments({"exhaust"}));
    check(false, "main came back from exhausting the heap");
}

void noVmScenario() {
    check(!requestJavaExit(nullptr), "requestJavaExit without a VM");
    checkReports({"error: Unable to attach thread to the JVM."});
}

void systemPropertyScenario() {
    requireVm();
    std::string out = workPath("out.log");
    redirectOut(out);
    SystemProperty rows[] = {{"kestrel.contract", "C:\\Program Files\\app %s", false},
                             {"user.dir", "/kestrel/elsewhere", false}};
    check(setSystemProperties(jniEnv, rows, 2), "properties set");
    check(runMain(jniEnv, appClass, arguments({"property", "kestrel.contract"})), "property call");
    check(runMain(jniEnv, appClass, arguments({"working-directory"})), "working directory call");
    char current[4096];
    check(getcwd(current, sizeof current) != nullptr, "getcwd");
    checkEqual(readFile(out), std::string("C:\\Program Files\\app %s\n/kestrel/elsewhere ") + current + "/a\n",
               "properties read by Java");
}

// A row whose value cannot become a Java string fails to be set.
void propertyFailuresScenario() {
    requireVm();
    std::string out = workPath("out.log");
    redirectOut(out);
    SystemProperty goOn[] = {{"kestrel.first", "1", false}, {"kestrel.optional", nullptr, true},
                             {"kestrel.second", "2", false}};
    check(setSystemProperties(jniEnv, goOn, 3), "an optional row does not stop the rest");
    SystemProperty stop[] = {{"kestrel.required", nullptr, false}, {"kestrel.third", "3", false}};
    check(!setSystemProperties(jniEnv, stop, 2), "a required row stops the rest");
    checkReports({"error: Error instantiating object: java/lang/String",
                  "error: Error instantiating object: java/lang/String"});
    for (const char* key : {"kestrel.first", "kestrel.optional", "kestrel.second", "kestrel.third"})
        check(runMain(jniEnv, appClass, arguments({"property", key})), key);
    checkEqual(readFile(out), "1\nnull\n2\nnull\n", "properties read by Java");
}

void argumentsScenario() {
    requireVm();
    std::string out = workPath("out.log");
    redirectOut(out);
    char x[] = "x";
    char accented[] = "\xE9t\xE9";
    char* call[] = {x, accented};
    check(runMain(jniEnv, appClass, composeMainArguments("arguments \"b c\"", 2, call, "unused")), "main");
    check(runMain(jniEnv, appClass, composeMainArguments("", 0, nullptr, "")), "main without arguments");
    checkEqual(readFile(out), "arguments|b c|x|\\u00e9t\\u00e9\nno arguments\n", "arguments seen by Java");
}

// HotSpot's -Xcheck:jni counts the local references that the native code
// of a thread holds and warns through the vfprintf hook ("WARNING: JNI local
// refs: N, exceeds capacity: M") once they pass the frame's capacity (32 here).
// The launcher builds the argument array and sets the properties in a loop on
// a thread whose references are never freed by a return to Java: each step
// must let go of its own.
void localReferencesScenario() {
    if (createVm({"-Xcheck:jni"}) != JNI_OK) _exit(1);
    std::string out = workPath("out.log");
    redirectOut(out);
    static std::vector<std::string> keys;
    for (int i = 0; i < 200; ++i) keys.push_back("kestrel.property." + std::to_string(i));
    std::vector<SystemProperty> rows;
    for (const std::string& key : keys) rows.push_back({key.c_str(), "value", false});
    check(setSystemProperties(jniEnv, rows.data(), static_cast<int>(rows.size())), "200 properties set");
    constexpr int count = 5000;
    MainArguments many{count, new char*[count]};
    many.texts[0] = strdup("count");
    for (int i = 1; i < count; ++i) many.texts[i] = strdup(("a" + std::to_string(i)).c_str());
    check(runMain(jniEnv, appClass, many), "main with 5000 arguments");
    check(runMain(jniEnv, appClass, arguments({"property", "kestrel.property.199"})), "property call");
    checkEqual(readFile(out), "5000 arguments, the last a4999\nvalue\n", "what Java saw");
    std::lock_guard<std::mutex> hold(vmOutputLock);
    check(vmOutput.find("JNI local refs") == std::string::npos,
          "local references within the frame's capacity, but HotSpot said: " + vmOutput.substr(0, 400));
}

void sharedLogScenario() {
    requireVm();
    std::string outName = workPath("shared.log");
    std::string errName = outName;
    writeFile(outName, "an older and much longer text that the run must not leave behind\n");
    check(redirectStandardStreams(jniEnv, outName.c_str(), "setOut", errName.c_str(), "setErr"), "redirection");
    check(runMain(jniEnv, appClass, arguments({"streams"})), "main");
    checkEqual(readFile(outName), "out1\nerr1\nout2\nshared=true\n", "shared log");
}

void missingDirectoryScenario() {
    requireVm();
    std::string name = workPath("missing/out.log");
    check(!redirectStandardStreams(jniEnv, name.c_str(), "setOut", nullptr, nullptr), "redirection fails");
    checkReports({"error: Error instantiating object: java/io/FileOutputStream"});
}

std::mutex chunksLock;
std::vector<std::string> chunks;

bool collectChunk(const char* text, int length) {
    std::lock_guard<std::mutex> hold(chunksLock);
    chunks.emplace_back(text, static_cast<size_t>(length));
    return true;
}

// The reader of the launcher's output pipe, on a FIFO; every wait is bounded.
void readPipe(int pipe) {
    OutputBlock block{};
    for (;;) {
        pollfd ready{pipe, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) {
            check(false, "pipe reader waited too long");
            return;
        }
        ssize_t count = read(pipe, outputBlockSpace(&block), static_cast<size_t>(outputBlockRoom(&block)));
        if (count <= 0) return;
        takeOutputBytes(&block, static_cast<int>(count), collectChunk);
    }
}

bool redirect(const StreamRedirection& redirection) {
    return redirectStandardStreams(jniEnv, redirection.out.name, redirection.out.method, redirection.err.name,
                                   redirection.err.method);
}

std::string joinedChunks() {
    std::string all;
    for (const std::string& chunk : chunks) all += "[" + chunk + "]";
    return all;
}

// A FIFO stands in for the output pipe: made and opened for reading before
// Java opens it by name (so that Java's open does not block), read by a thread
// that starts once Java holds the other end.
class CapturePipe {
public:
    CapturePipe() : path(workPath("capture.fifo")) {
        check(mkfifo(path.c_str(), 0600) == 0, "mkfifo");
        pipe = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        check(pipe >= 0, "open the pipe");
    }
    void startReader() {
        fcntl(pipe, F_SETFL, fcntl(pipe, F_GETFL) & ~O_NONBLOCK);
        reader = std::thread(readPipe, pipe);
    }
    void finish() {
        reader.join();
        close(pipe);
    }
    const std::string path;

private:
    int pipe;
    std::thread reader;
};

void pipeScenario() {
    requireVm();
    CapturePipe capture;
    check(redirect(captureRedirection(2, 0, false, capture.path.c_str())), "redirection");
    capture.startReader();
    check(runMain(jniEnv, appClass, arguments({"pipe"})), "main");
    capture.finish();
    checkEqual(joinedChunks(), "[line one\n][" + std::string(1024, 'x') + "][" + std::string(476, 'x') + "\n]",
               "pipe chunks");
}

void bothCapturedScenario() {
    requireVm();
    CapturePipe capture;
    check(needsOutputPipe(2, 2, false), "a pipe is needed");
    check(redirect(captureRedirection(2, 2, false, capture.path.c_str())), "redirection");
    capture.startReader();
    check(runMain(jniEnv, appClass, arguments({"streams"})), "main");
    // Closing the one shared stream ends the reader.
    check(runMain(jniEnv, appClass, arguments({"close-err"})), "closing call");
    capture.finish();
    checkEqual(joinedChunks(), "[out1\n][err1\n][out2\n][shared=true\n]", "pipe chunks");
}

void logAndCaptureScenario() {
    requireVm();
    CapturePipe capture;
    std::string out = workPath("out.log");
    check(redirect(logFileRedirection(1, out.c_str(), 2, nullptr)), "log file");
    check(redirect(captureRedirection(1, 2, false, capture.path.c_str())), "capture");
    capture.startReader();
    check(runMain(jniEnv, appClass, arguments({"streams"})), "main");
    check(runMain(jniEnv, appClass, arguments({"close-err"})), "closing call");
    capture.finish();
    checkEqual(readFile(out), "out1\nout2\nshared=false\n", "System.out");
    checkEqual(joinedChunks(), "[err1\n]", "System.err through the pipe");
}

// Two blanks in a configured option text make no empty option, which HotSpot
// would refuse ("Unrecognized option: ").
void emptyOptionsScenario() {
    std::string text = "\"" + classPathOption() + "\" -Xmx64m  -Dkestrel.a=1  -Dkestrel.b=2 \"\"";
    check(createVmFromOptionText(text) == JNI_OK, "creation with two blanks between options");
    checkEqual(vmOutput, "", "VM output");
    if (jniEnv == nullptr) return;
    std::string out = workPath("out.log");
    redirectOut(out);
    check(runMain(jniEnv, appClass, arguments({"property", "kestrel.a"})), "first property");
    check(runMain(jniEnv, appClass, arguments({"property", "kestrel.b"})), "second property");
    checkEqual(readFile(out), "1\n2\n", "properties read by Java");
}

// A log file that the VM opens itself (-Xlog:...:file=) is written through
// the stream the VM names; what it sends to its standard output stays a
// diagnostic.
void logFileScenario() {
    std::string gcLog = workPath("gc.log");
    if (createVm({"-Xlog:gc:file=" + gcLog, "-Xlog:gc+init=info:stdout"}) != JNI_OK) _exit(1);
    check(runMain(jniEnv, appClass, arguments({"gc"})), "main");
    std::string logged = readFile(gcLog);
    check(logged.find("Pause Full (System.gc())") != std::string::npos, "gc.log holds the collection: " + logged);
    std::lock_guard<std::mutex> hold(vmOutputLock);
    check(vmOutput.find("[gc,init]") != std::string::npos, "standard output's log lines as diagnostics: " + vmOutput);
    check(vmOutput.find("Pause Full") == std::string::npos, "the log file's lines only in the log file");
}

// Java 11 and later fix the directory of relative names (user.dir) when the
// VM is created: main must run in that directory, or java.io.File and
// java.nio disagree about a relative name.
void relativeNameScenario(bool sameDirectory) {
    std::string creation = workPath("creation");
    std::string running = workPath("running");
    std::filesystem::create_directories(creation);
    std::filesystem::create_directories(running);
    writeFile(running + "/m", "only here");
    check(chdir((sameDirectory ? running : creation).c_str()) == 0, "directory of creation");
    requireVm();
    check(chdir(running.c_str()) == 0, "directory of main");
    std::string out = workPath("out.log");
    redirectOut(out);
    check(runMain(jniEnv, appClass, arguments({"relative-name", "m"})), "main");
    std::string agreeing = "true " + running + "/m true\n";
    if (sameDirectory) checkEqual(readFile(out), agreeing, "File, getAbsolutePath and Files");
    else checkEqual(readFile(out), "true " + creation + "/m false\n", "File, getAbsolutePath and Files");
}

void loadMessages() {
    const std::pair<int, const char*> texts[] = {
        {attachThreadMessage, "Unable to attach thread to the JVM."},
        {classLookupMessage, "Error locating class: %s"},
        {methodLookupMessage, "Error locating method: %s"},
        {objectCreateMessage, "Error instantiating object: %s"},
        {stringArgumentMessage, "Error assigning string argument: %s"},
        {methodInvokeMessage, "Error invoking method: %s"},
    };
    for (const auto& text : texts) launcherConfig.messages[(text.first - firstMessageId) / 16] = strdup(text.second);
    launcherConfig.requiredJavaVersionValue = 0x10006;
}

} // namespace

int main(int argc, char** argv) {
    const std::map<std::string, std::function<void()>> scenarios = {
        {"exit-status", exitStatusScenario},
        {"unrecognized-option", unrecognizedOptionScenario},
        {"unrecognized-option-before-hooks", unrecognizedOptionBeforeHooksScenario},
        {"main-throws", mainThrowsScenario},
        {"missing-class", missingClassScenario},
        {"missing-main", missingMainScenario},
        {"destroy-waits", destroyWaitsScenario},
        {"stopper-thread", stopperThreadScenario},
        {"hand-over-call", handOverCallScenario},
        {"request-exit", requestExitScenario},
        {"request-exit-while-serving", requestExitWhileServingScenario},
        {"stop-call-while-serving", stopCallWhileServingScenario},
        {"attach-versions", attachVersionsScenario},
        {"no-vm", noVmScenario},
        {"abort", abortScenario},
        {"system-property", systemPropertyScenario},
        {"property-failures", propertyFailuresScenario},
        {"arguments", argumentsScenario},
        {"local-references", localReferencesScenario},
        {"shared-log", sharedLogScenario},
        {"missing-directory", missingDirectoryScenario},
        {"pipe", pipeScenario},
        {"both-captured", bothCapturedScenario},
        {"log-and-capture", logAndCaptureScenario},
        {"empty-options", emptyOptionsScenario},
        {"log-file", logFileScenario},
        {"relative-name-one-directory", [] { relativeNameScenario(true); }},
        {"relative-name-two-directories", [] { relativeNameScenario(false); }},
    };
    auto scenario = argc == 5 ? scenarios.find(argv[4]) : scenarios.end();
    if (scenario == scenarios.end()) {
        fprintf(stderr, "usage: %s LIBJVM CLASSES WORKDIR SCENARIO\n", argv[0]);
        return 2;
    }
    libjvmPath = argv[1];
    classesDir = argv[2];
    workDir = argv[3];
    // A fresh work directory for every run.
    std::error_code error;
    std::filesystem::remove_all(workDir, error);
    if (!std::filesystem::create_directories(workDir, error)) return 2;
    loadMessages();
    scenario->second();
    if (expectedExitStatus != noExitExpected) check(false, "the exit hook was never called");
    return failed ? 1 : 0;
}
