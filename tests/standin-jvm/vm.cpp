// The invocation interface: VM creation and its options, the JavaVM table,
// threads, the hooks, System.exit and fatal errors, and the call trace.
#include "standin.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace standin {

// Gives the JNI function table that newThread stores in each thread's environment.
JNINativeInterface_* environmentTable();

namespace {

using VfprintfHook = jint(JNICALL*)(FILE* stream, const char* format, va_list arguments);
using ExitHook = void(JNICALL*)(jint status);
using AbortHook = void(JNICALL*)();

// none before creation, running once createVm succeeds, destroyed after destroyJavaVm; createVm
// refuses in both later states, so a process gets at most one VM.
enum class VmState { none, running, destroyed };

// vmLock guards properties, liveNonDaemonThreads and threadNumber; destroyJavaVm waits on
// threadsChanged under vmLock, and detachThread wakes it after every detach.
SRWLOCK vmLock = SRWLOCK_INIT;
CONDITION_VARIABLE threadsChanged = CONDITION_VARIABLE_INIT;
// Serializes appends to the trace file so that lines from different threads do not interleave.
SRWLOCK traceLock = SRWLOCK_INIT;
// Allocated during static initialization; holds each attached thread's Thread record, and is null
// on threads that are not attached.
const DWORD threadSlot = TlsAlloc();

// Read by every thread that enters the VM, written by creation and destruction.
std::atomic<VmState> state{VmState::none};
// Set from the "vfprintf", "exit" and "abort" options and reset to null at the start of each
// creation attempt.
VfprintfHook vfprintfHook;
ExitHook exitHook;
AbortHook abortHook;
// Filled by createVm before state becomes running; theVm points at it and is the one JavaVM handed
// out.
JNIInvokeInterface_ invokeTable;
JavaVM_ theVm;
// Seeded by setDefaultProperties, then overridden by -D options, then changed at run time through
// setProperty.
std::map<std::string, std::string> properties;
// Absolute paths, computed once by fixClassPath when the VM starts.
std::vector<std::wstring> classPathEntries;
// Counts attached non-daemon threads: raised in newThread, lowered in detachThread, read by
// destroyJavaVm.
int liveNonDaemonThreads;
// Starts at zero, so the first unnamed attached thread is "Thread-0".
int threadNumber;
// Flipped from 0 to 1 by the first systemExit; later callers see 1 and only wait.
volatile LONG exiting;
// Created in createVm; standardOut and standardErr return references to these, so callers can
// replace the streams.
Object* outStream;
Object* errStream;
// Empty means tracing is off; trace returns at once.
std::wstring tracePath;

// Converts in two passes: the first call sizes the buffer including the terminator, for example
// "abc" gives 4 units. The buffer has at least one unit, so &wide[0] stays valid if conversion
// fails.
std::string ansiToUtf8(const char* text) {
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(units > 0 ? units : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], units);
    // Drops the terminator counted by the first pass, so "abc" ends with length 3.
    wide.resize(wcslen(wide.c_str()));
    // wchar_t and char16_t are both 16-bit UTF-16 on Windows, so the units carry over one for one.
    return toUtf8(std::u16string(wide.begin(), wide.end()));
}

std::wstring utf8ToWide(const std::string& text) {
    std::u16string units = fromUtf8(text);
    return std::wstring(units.begin(), units.end());
}

// Writes straight to the error handle, bypassing both the C runtime's buffers and the vfprintf
// hook; does nothing if the process has no standard error handle.
void writeStandardError(const std::string& text) {
    DWORD written;
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// JNI_VERSION_1_1 is absent here; only getEnvironment accepts it, as a separate case.
bool isSupportedVersion(jint version) {
    return version == JNI_VERSION_1_2 || version == JNI_VERSION_1_4 || version == JNI_VERSION_1_6 ||
           version == JNI_VERSION_1_8 || version == JNI_VERSION_9 || version == JNI_VERSION_10;
}

// tail is set only on a match, and then points just past the prefix.
bool startsWith(const char* text, const char* prefix, const char** tail = nullptr) {
    size_t length = strlen(prefix);
    if (strncmp(text, prefix, length) != 0) return false;
    if (tail) *tail = text + length;
    return true;
}

// One or more digits, then at most one unit letter: "512m" and "0" pass, while "m", "512mb" and ""
// fail.
bool isMemorySize(const char* text) {
    if (*text < '0' || *text > '9') return false;
    while (*text >= '0' && *text <= '9') ++text;
    if (*text && strchr("kKmMgGtT", *text)) ++text;
    return *text == '\0';
}

// -XX flags this VM knows: a boolean one takes +/-, a valued one takes =.
const char* const booleanFlags[] = {
    "UseSerialGC", "UseParallelGC", "UseG1GC", "UseCompressedOops", "HeapDumpOnOutOfMemoryError",
    "ExitOnOutOfMemoryError", "CrashOnOutOfMemoryError", "UnlockDiagnosticVMOptions",
    "UnlockExperimentalVMOptions", "ShowCodeDetailsInExceptionMessages", "DisableAttachMechanism",
    "UseStringDeduplication", "AlwaysPreTouch", "PrintCommandLineFlags", "AutoCreateSharedArchive",
    "VerifySharedSpaces"};
const char* const valuedFlags[] = {
    "MaxMetaspaceSize", "MetaspaceSize", "HeapDumpPath", "ErrorFile", "MaxDirectMemorySize",
    "ReservedCodeCacheSize", "MaxRAMPercentage", "InitialRAMPercentage", "MaxHeapSize",
    "InitialHeapSize", "ThreadStackSize", "MaxGCPauseMillis", "ParallelGCThreads", "SharedArchiveFile",
    "ArchiveClassesAtExit", "AOTCache", "AOTCacheOutput"};

// "+UseG1GC" and "-UseG1GC" match a boolean name exactly. A valued flag needs '=' and is checked
// by the name before the first '=', so "MaxHeapSize=1g" passes and "MaxHeapSize" fails. The value
// itself is never checked.
bool isKnownFlag(const char* flag) {
    if (*flag == '+' || *flag == '-') {
        for (const char* name : booleanFlags)
            if (strcmp(flag + 1, name) == 0) return true;
        return false;
    }
    const char* equals = strchr(flag, '=');
    if (!equals) return false;
    std::string name(flag, equals);
    for (const char* known : valuedFlags)
        if (name == known) return true;
    return false;
}

// "-ea" and "-ea:pkg..." pass, but "-eax" fails. The system forms take no argument and must match
// exactly.
bool isAssertionOption(const char* text) {
    const char* const forms[] = {"-ea", "-da", "-enableassertions", "-disableassertions"};
    for (const char* form : forms) {
        const char* tail;
        if (startsWith(text, form, &tail) && (*tail == '\0' || *tail == ':')) return true;
    }
    const char* const systemForms[] = {"-esa", "-dsa", "-enablesystemassertions", "-disablesystemassertions"};
    for (const char* form : systemForms)
        if (strcmp(text, form) == 0) return true;
    return false;
}

// These are accepted and otherwise ignored. Only the log, append-boot-path and share-classes forms
// are matched by prefix, so any suffix passes.
bool isPlainXOption(const char* text) {
    const char* const exact[] = {"-Xint", "-Xmixed", "-Xcomp", "-Xrs", "-Xbatch", "-Xnoclassgc", "-Xdebug",
                                 "-Xcheck:jni", "-Xshare:auto", "-Xshare:on", "-Xshare:off", "-Xverify:none",
                                 "-Xverify:remote", "-Xverify:all"};
    for (const char* option : exact)
        if (strcmp(text, option) == 0) return true;
    return startsWith(text, "-Xlog") || startsWith(text, "-Xbootclasspath/a:") || startsWith(text, "-Xshareclasses:");
}

// Only the "=" spellings count. "--add-opens" written with its value as a separate option string
// falls through to the unrecognized case.
bool isModuleOption(const char* text) {
    const char* const prefixes[] = {"--add-opens=", "--add-exports=", "--add-reads=", "--add-modules=",
                                    "--module-path=", "--limit-modules=", "--upgrade-module-path=",
                                    "--patch-module=", "--enable-native-access=", "--illegal-access="};
    for (const char* prefix : prefixes)
        if (startsWith(text, prefix)) return true;
    return false;
}

// A hook applies from its own option on, as in HotSpot: a complaint about an
// option before the vfprintf hook goes to standard error.
bool takeHook(const JavaVMOption& option) {
    // Names match exactly, and extraInfo is reinterpreted as the function pointer, so a null
    // extraInfo clears that hook. An option taken here never reaches parseOption.
    if (strcmp(option.optionString, "vfprintf") == 0)
        vfprintfHook = reinterpret_cast<VfprintfHook>(option.extraInfo);
    else if (strcmp(option.optionString, "exit") == 0)
        exitHook = reinterpret_cast<ExitHook>(option.extraInfo);
    else if (strcmp(option.optionString, "abort") == 0)
        abortHook = reinterpret_cast<AbortHook>(option.extraInfo);
    else
        return false;
    return true;
}

// The class data sharing archive this VM writes when it ends, as HotSpot
// does for -XX:ArchiveClassesAtExit and -XX:AOTCacheOutput, and for -XX:+AutoCreateSharedArchive
// when the -XX:SharedArchiveFile it names is not there.
std::string archiveAtExit;
// Not reset between creation attempts; noteSharingOption overwrites them as options arrive, so the
// last occurrence wins.
std::string sharedArchiveFile;
bool autoCreateArchive = false;

// Runs on every option before any validation, so these flags are recorded whatever parseOption
// later decides.
void noteSharingOption(const char* text) {
    const char* tail;
    if (startsWith(text, "-XX:ArchiveClassesAtExit=", &tail) || startsWith(text, "-XX:AOTCacheOutput=", &tail))
        archiveAtExit = tail;
    if (startsWith(text, "-XX:SharedArchiveFile=", &tail)) sharedArchiveFile = tail;
    if (strcmp(text, "-XX:+AutoCreateSharedArchive") == 0) autoCreateArchive = true;
}

// Written read-only, as HotSpot writes its archives.
void writeArchiveAtEnd() {
    std::string path = archiveAtExit;
    // An explicit exit archive wins. Otherwise, with -XX:+AutoCreateSharedArchive
    // -XX:SharedArchiveFile=app.jsa and no app.jsa on disk, app.jsa is written; if it exists,
    // nothing is written.
    if (path.empty() && autoCreateArchive && GetFileAttributesA(sharedArchiveFile.c_str()) == INVALID_FILE_ATTRIBUTES)
        path = sharedArchiveFile;
    if (path.empty()) return;
    trace("archive %s", ansiToUtf8(path.c_str()).c_str());
    // CREATE_ALWAYS replaces any earlier file; share mode 0 keeps other openers out while it is
    // written.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    static const char text[] = "stand-in class data sharing archive\n";
    DWORD written = 0;
    // sizeof text - 1 leaves out the string's terminating NUL.
    WriteFile(file, text, sizeof text - 1, &written, nullptr);
    CloseHandle(file);
}

// JNI_OK accepts the option, JNI_EINVAL rejects a bad value or an unknown -XX flag, and JNI_ERR
// rejects any other unknown option; complaints go through vmPrintf, so they reach the vfprintf
// hook if it is already set.
jint parseOption(const char* text, bool ignoreUnrecognized) {
    const char* tail;
    noteSharingOption(text);
    if (startsWith(text, "-D", &tail)) {
        std::string assignment = ansiToUtf8(tail);
        // The name ends at the first '=': "-Da=b=c" sets a to "b=c", and "-Dfoo" sets foo to "". A
        // repeated name keeps its last value.
        size_t equals = assignment.find('=');
        if (equals == std::string::npos)
            properties[assignment] = "";
        else
            properties[assignment.substr(0, equals)] = assignment.substr(equals + 1);
        return JNI_OK;
    }
    // "-verbose" and "-verbose:gc" pass; "-verbosex" falls through to the later checks.
    if (startsWith(text, "-verbose", &tail) && (*tail == '\0' || *tail == ':')) return JNI_OK;
    if (isAssertionOption(text) || isPlainXOption(text) || isModuleOption(text)) return JNI_OK;
    const struct {
        const char* prefix;
        const char* complaint;
    } sizes[] = {{"-Xmx", "Invalid maximum heap size: %s\n"},
                 {"-Xms", "Invalid initial heap size: %s\n"},
                 {"-Xss", "Invalid thread stack size: %s\n"},
                 {"-Xmn", "Invalid maximum new generation size: %s\n"}};
    // Sizes are checked even with ignoreUnrecognized, so "-Xmx4gb" or a bare "-Xmx" always fails
    // with JNI_EINVAL.
    for (const auto& size : sizes) {
        if (!startsWith(text, size.prefix, &tail)) continue;
        if (isMemorySize(tail)) return JNI_OK;
        vmPrintf(size.complaint, text);
        return JNI_EINVAL;
    }
    if (startsWith(text, "-XX:", &tail)) {
        if (isKnownFlag(tail) || ignoreUnrecognized) return JNI_OK;
        // The complaint quotes the flag without its "-XX:" prefix.
        vmPrintf("Unrecognized VM option '%s'\n", tail);
        return JNI_EINVAL;
    }
    // With ignoreUnrecognized, every option that reaches this point is accepted silently.
    if (ignoreUnrecognized) return JNI_OK;
    vmPrintf("Unrecognized option: %s\n", text);
    return JNI_ERR;
}

// user.dir as it stood at creation; relativeNameDirectory returns it.
std::string creationDirectory;

void setDefaultProperties() {
    wchar_t buffer[MAX_PATH + 1];
    auto wide = [](const wchar_t* text) {
        std::wstring value(text);
        return toUtf8(std::u16string(value.begin(), value.end()));
    };
    // Cleared first, so a second creation starts from defaults, and -D options parsed afterwards
    // override these values.
    properties.clear();
    properties["java.version"] = "17.0.0";
    properties["java.vm.name"] = "Kestrel stand-in VM";
    properties["java.vendor"] = "Kestrel tests";
    properties["java.class.path"] = "";
    properties["os.name"] = "Windows";
    properties["os.arch"] = sizeof(void*) == 8 ? "amd64" : "x86";
    properties["sun.arch.data.model"] = sizeof(void*) == 8 ? "64" : "32";
    properties["file.separator"] = "\\";
    properties["path.separator"] = ";";
    properties["line.separator"] = "\r\n";
    // Built from the ANSI code page, for example 1252 gives "Cp1252".
    properties["file.encoding"] = "Cp" + std::to_string(GetACP());
    if (GetCurrentDirectoryW(MAX_PATH + 1, buffer)) properties["user.dir"] = wide(buffer);
    // If GetCurrentDirectoryW failed, operator[] has created user.dir as "", and that empty value
    // is recorded.
    creationDirectory = properties["user.dir"];
    if (GetTempPathW(MAX_PATH + 1, buffer)) properties["java.io.tmpdir"] = wide(buffer);
    HMODULE self = nullptr;
    // Finds the module that contains this function, that is this library, not the host executable.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&setDefaultProperties), &self);
    if (GetModuleFileNameW(self, buffer, MAX_PATH + 1)) {
        // <home>\bin\<kind>\jvm.dll
        std::wstring home(buffer);
        // Strips three trailing components, so C:\jdk\bin\server\jvm.dll gives C:\jdk; it stops
        // early when fewer backslashes remain.
        for (int level = 0; level < 3 && home.rfind(L'\\') != std::wstring::npos; ++level)
            home.resize(home.rfind(L'\\'));
        properties["java.home"] = wide(home.c_str());
    }
}

// The application class path, fixed when the VM starts: an empty entry is
// the current directory, relative entries resolve against it.
void fixClassPath() {
    // Splitting on ';' makes "a;;b" give a, the current directory and b, and an empty property
    // gives one entry, the current directory.
    classPathEntries.clear();
    std::wstring path = utf8ToWide(properties["java.class.path"]);
    size_t start = 0;
    for (;;) {
        size_t end = path.find(L';', start);
        std::wstring entry = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // 32768 wide characters, the longest path Windows handles, on the stack.
        wchar_t full[32768];
        DWORD length = GetFullPathNameW(entry.empty() ? L"." : entry.c_str(), 32768, full, nullptr);
        // An entry whose full path cannot be formed, or does not fit, is dropped without notice.
        if (length > 0 && length < 32768) classPathEntries.push_back(full);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
}

// Pinning keeps this module loaded until the process ends, even if the host frees it, because
// theVm, the invoke table and the environment tables point into it.
void pinSelf() {
    HMODULE self;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&pinSelf), &self);
}

DWORD WINAPI vmThreadExit(void* parameter) {
    // The status travels in the thread's pointer-sized parameter.
    jint status = static_cast<jint>(reinterpret_cast<INT_PTR>(parameter));
    writeArchiveAtEnd();
    // If the hook returns, exit still ends the process with the same status.
    if (exitHook) exitHook(status);
    exit(status);
}

jint JNICALL destroyJavaVm(JavaVM*) {
    if (state != VmState::running) return JNI_ERR;
    Thread* self = currentThread();
    // An unattached caller attaches itself as the non-daemon "DestroyJavaVM", so it is counted and
    // waits like any caller.
    if (!self) self = attachThread("DestroyJavaVM", false);
    trace("destroy-begin thread=%s", self->name.c_str());
    AcquireSRWLockExclusive(&vmLock);
    // Waits until the caller is the only live non-daemon thread, or until none are left when the
    // caller is a daemon. For example, a non-daemon caller with two other non-daemon threads waits
    // for both to detach.
    while (liveNonDaemonThreads > (self->daemon ? 0 : 1))
        SleepConditionVariableSRW(&threadsChanged, &vmLock, INFINITE, 0);
    ReleaseSRWLockExclusive(&vmLock);
    // From here attach returns JNI_ERR and threadOf rejects every environment, so no thread can
    // enter again.
    state = VmState::destroyed;
    detachThread(self);
    writeArchiveAtEnd();
    trace("destroy-end");
    return JNI_OK;
}

// An already attached thread gets its existing environment; its name and daemon flag stay
// unchanged.
jint attach(void** environment, void* arguments, bool daemon) {
    if (state != VmState::running) return JNI_ERR;
    Thread* self = currentThread();
    if (!self) {
        auto* attachArguments = static_cast<JavaVMAttachArgs*>(arguments);
        // Like HotSpot, a record of an unsupported version is ignored as a whole.
        bool named = attachArguments && isSupportedVersion(attachArguments->version) && attachArguments->name;
        self = attachThread(named ? ansiToUtf8(attachArguments->name) : nextThreadName(), daemon);
        trace("attach name=%s daemon=%d", self->name.c_str(), daemon ? 1 : 0);
    }
    *environment = &self->holder.env;
    return JNI_OK;
}

jint JNICALL attachCurrentThread(JavaVM*, void** environment, void* arguments) {
    return attach(environment, arguments, false);
}

jint JNICALL attachCurrentThreadAsDaemon(JavaVM*, void** environment, void* arguments) {
    return attach(environment, arguments, true);
}

jint JNICALL detachCurrentThread(JavaVM*) {
    Thread* self = currentThread();
    // Detaching an unattached thread does nothing and succeeds.
    if (!self) return JNI_OK;
    // A positive callDepth means the thread is still inside calls into the VM, so it cannot leave.
    if (self->callDepth > 0) return JNI_ERR;
    // As in HotSpot, an exception left pending goes to the uncaught-exception
    // handler, here always the default one, which prints it to System.err.
    if (self->pending) {
        trace("uncaught %s", self->pending->type->name.c_str());
        writeText(standardErr(), u"Exception in thread \"" + fromUtf8(self->name) + u"\" ");
        printStackTrace(self->pending, standardErr());
        self->pending = nullptr;
    }
    trace("detach name=%s", self->name.c_str());
    detachThread(self);
    return JNI_OK;
}

jint JNICALL getEnvironment(JavaVM*, void** environment, jint version) {
    Thread* self = currentThread();
    *environment = nullptr;
    // A detached thread is reported before any version check, whatever version is asked for.
    if (state != VmState::running || !self) return JNI_EDETACHED;
    // GetEnv alone accepts JNI_VERSION_1_1.
    if (version != JNI_VERSION_1_1 && !isSupportedVersion(version)) return JNI_EVERSION;
    *environment = &self->holder.env;
    return JNI_OK;
}

jint createVm(JavaVM** vm, void** environment, JavaVMInitArgs* arguments) {
    // A failed attempt leaves state at none, so creation can be tried again; only a running or
    // destroyed VM blocks it.
    if (state == VmState::running) return JNI_EEXIST;
    if (state == VmState::destroyed) return JNI_ERR;
    if (!vm || !environment || !arguments) misuse("JNI_CreateJavaVM called with a null pointer");
    *vm = nullptr;
    *environment = nullptr;
    tracePath.clear();
    // The trace file is named by the environment variable at each creation, so everything traced
    // below goes there.
    if (const wchar_t* path = _wgetenv(L"KESTREL_STANDIN_TRACE")) tracePath = path;
    trace("create version=0x%08lx options=%ld ignoreUnrecognized=%d", static_cast<long>(arguments->version),
          static_cast<long>(arguments->nOptions), arguments->ignoreUnrecognized ? 1 : 0);
    // Options are traced before any checking, so a null optionString ends the process through
    // misuse even when the version would be rejected.
    for (jint i = 0; i < arguments->nOptions; ++i) {
        const JavaVMOption& option = arguments->options[i];
        if (!option.optionString) misuse("JNI_CreateJavaVM: option %ld has no text", static_cast<long>(i));
        trace("option %ld %s%s", static_cast<long>(i), ansiToUtf8(option.optionString).c_str(),
              option.extraInfo ? " +extraInfo" : "");
    }
    if (!isSupportedVersion(arguments->version)) {
        trace("created result=%ld", static_cast<long>(JNI_EVERSION));
        return JNI_EVERSION;
    }
    // Cleared before the loop, so hooks take effect from their own position in the option list.
    vfprintfHook = nullptr;
    exitHook = nullptr;
    abortHook = nullptr;
    setDefaultProperties();
    for (jint i = 0; i < arguments->nOptions; ++i) {
        // The first failing option ends creation with its code; later options are neither taken
        // nor checked.
        if (takeHook(arguments->options[i])) continue;
        jint result = parseOption(arguments->options[i].optionString, arguments->ignoreUnrecognized != JNI_FALSE);
        if (result != JNI_OK) {
            trace("created result=%ld", static_cast<long>(result));
            return result;
        }
    }
    // A VM that takes its time to come up, for what happens meanwhile.
    bool slow = false;
    std::string creationMs = property("standin.creation.ms", &slow);
    // For example, -Dstandin.creation.ms=500 sleeps half a second; a non-numeric value gives 0.
    if (slow) Sleep(strtoul(creationMs.c_str(), nullptr, 10));
    // A boot layer that can't be made: as HotSpot, its error on the standard
    // output handle (never through the hook), then the abort hook.
    bool bootLayerFails = false;
    std::string missingModule = property("standin.boot.layer.missing", &bootLayerFails);
    if (bootLayerFails) {
        std::string text = "Error occurred during initialization of boot layer\n"
                           "java.lang.module.FindException: Module " + missingModule + " not found, required by app\n";
        DWORD written = 0;
        HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        // abortVm never returns, so creation ends here.
        abortVm();
    }
    // Runs after all options, so -Djava.class.path is what gets fixed.
    fixClassPath();
    bootClasses();
    outStream = newPrintStreamOnHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    errStream = newPrintStreamOnHandle(GetStdHandle(STD_ERROR_HANDLE));
    // The table is complete before state turns running, so a thread that sees running finds every
    // entry set.
    invokeTable.DestroyJavaVM = destroyJavaVm;
    invokeTable.AttachCurrentThread = attachCurrentThread;
    invokeTable.DetachCurrentThread = detachCurrentThread;
    invokeTable.GetEnv = getEnvironment;
    invokeTable.AttachCurrentThreadAsDaemon = attachCurrentThreadAsDaemon;
    theVm.functions = &invokeTable;
    state = VmState::running;
    pinSelf();
    Thread* self = currentThread();
    // A creator that is already attached keeps its record; otherwise it becomes the non-daemon
    // "main" thread.
    if (!self) self = attachThread("main", false);
    *vm = &theVm;
    *environment = &self->holder.env;
    trace("created result=0");
    return JNI_OK;
}

#if defined(__i386__)
// Calls the hook as __stdcall and measures the stack around the call: a hook
// that is not declared JNICALL leaves its three arguments behind, which would
// corrupt the caller's stack in a real VM.
jint callVfprintfHook(const char* format, va_list arguments) {
    // On i386 the fields lie at offsets 0, 4, 8, 12, 16 and 20, which the assembly below addresses
    // through ebx.
    struct {
        void* function;
        void* stream;
        const void* format;
        void* arguments;
        long moved;
        long result;
    } call{reinterpret_cast<void*>(vfprintfHook), stderr, format, arguments, 0, 0};
    // esi keeps the stack pointer from before the call. After the call the difference is stored in
    // moved: 0 when the hook pops its three arguments as __stdcall does, -12 when it leaves them.
    // The stack pointer is then restored either way.
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl 12(%%ebx)\n\t"
        "pushl 8(%%ebx)\n\t"
        "pushl 4(%%ebx)\n\t"
        "call *(%%ebx)\n\t"
        "movl %%eax, 20(%%ebx)\n\t"
        "movl %%esp, %%eax\n\t"
        "subl %%esi, %%eax\n\t"
        "movl %%eax, 16(%%ebx)\n\t"
        "movl %%esi, %%esp\n\t"
        :
        : "b"(&call)
        : "eax", "ecx", "edx", "esi", "memory", "cc");
    if (call.moved != 0) {
        // Cleared first, because misuse prints through vmPrintf, which would otherwise call the
        // same hook again.
        vfprintfHook = nullptr;
        misuse("the vfprintf hook left %ld bytes on the stack: it must be declared JNICALL (__stdcall)", -call.moved);
    }
    return call.result;
}
#else
// Other targets have one calling convention, so the hook is called directly with stderr as its
// stream.
jint callVfprintfHook(const char* format, va_list arguments) { return vfprintfHook(stderr, format, arguments); }
#endif

}  // namespace

// Null on any thread that is not attached.
Thread* currentThread() { return static_cast<Thread*>(TlsGetValue(threadSlot)); }

// threadOf casts the JNIEnv* back to EnvHolder*, so env must stay at the start of EnvHolder, with
// thread as its back link.
Thread* newThread(const std::string& name, bool daemon) {
    auto* thread = new Thread;
    thread->holder.env.functions = environmentTable();
    thread->holder.thread = thread;
    thread->name = name;
    thread->daemon = daemon;
    // Non-daemon threads count from creation, even before they are bound, so destroyJavaVm waits
    // for them.
    AcquireSRWLockExclusive(&vmLock);
    if (!daemon) ++liveNonDaemonThreads;
    ReleaseSRWLockExclusive(&vmLock);
    return thread;
}

// Kept apart from newThread, so a record can be made on one thread and bound on the thread that
// will use it.
void bindThread(Thread* thread) { TlsSetValue(threadSlot, thread); }

Thread* attachThread(const std::string& name, bool daemon) {
    Thread* thread = newThread(name, daemon);
    bindThread(thread);
    return thread;
}

// The thread record stays, so that a stale environment or reference is caught.
void detachThread(Thread* thread) {
    // Marking locals dead lets a later use of a stale reference be caught, since the records
    // themselves stay.
    for (Reference* reference : thread->locals) reference->live = false;
    thread->locals.clear();
    thread->pending = nullptr;
    // A null back link makes threadOf report the environment as belonging to a detached thread.
    thread->holder.thread = nullptr;
    TlsSetValue(threadSlot, nullptr);
    AcquireSRWLockExclusive(&vmLock);
    if (!thread->daemon) --liveNonDaemonThreads;
    ReleaseSRWLockExclusive(&vmLock);
    // Wakes destroyJavaVm after the lock is released, so it can recheck the count.
    WakeAllConditionVariable(&threadsChanged);
}

// Checks in order: detached environment, environment used on the wrong thread, VM destroyed. Each
// failure ends the process through misuse.
Thread* threadOf(JNIEnv* env, const char* function) {
    Thread* thread = env ? reinterpret_cast<EnvHolder*>(env)->thread : nullptr;
    if (!thread) misuse("%s called with the environment of a detached thread", function);
    if (thread != currentThread())
        misuse("%s called with the environment of thread \"%s\" on another thread", function, thread->name.c_str());
    if (state != VmState::running) misuse("%s called after DestroyJavaVM", function);
    return thread;
}

std::string nextThreadName() {
    AcquireSRWLockExclusive(&vmLock);
    // Numbering under the lock keeps names unique when threads attach at once.
    std::string name = "Thread-" + std::to_string(threadNumber++);
    ReleaseSRWLockExclusive(&vmLock);
    return name;
}

JavaVM* javaVm() { return &theVm; }

const std::string& relativeNameDirectory() { return creationDirectory; }

// found tells an absent key from one set to "", since both return an empty string.
std::string property(const std::string& key, bool* found) {
    AcquireSRWLockShared(&vmLock);
    auto entry = properties.find(key);
    bool present = entry != properties.end();
    // Copied while the lock is held, so a concurrent setProperty cannot change it underneath.
    std::string value = present ? entry->second : std::string();
    ReleaseSRWLockShared(&vmLock);
    if (found) *found = present;
    return value;
}

void setProperty(const std::string& key, const std::string& value) {
    AcquireSRWLockExclusive(&vmLock);
    properties[key] = value;
    ReleaseSRWLockExclusive(&vmLock);
}

std::vector<std::pair<std::string, std::string>> propertiesWithPrefix(const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> found;
    AcquireSRWLockShared(&vmLock);
    for (const auto& entry : properties)
        if (entry.first.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
    ReleaseSRWLockShared(&vmLock);
    return found;
}

const std::vector<std::wstring>& classPath() { return classPathEntries; }

Object*& standardOut() { return outStream; }
Object*& standardErr() { return errStream; }

// As in HotSpot, the exit hook runs on a VM thread while the caller of
// System.exit waits; a second caller waits for good.
void systemExit(jint status) {
    trace("exit status=%ld", static_cast<long>(status));
    // Only the first caller starts the exit; a second caller, even one with another status, just
    // waits.
    if (InterlockedExchange(&exiting, 1) == 0) {
        HANDLE vmThread = CreateThread(nullptr, 0, vmThreadExit, reinterpret_cast<void*>(static_cast<INT_PTR>(status)), 0, nullptr);
        // If no thread can be created, the exit runs on the caller's thread instead.
        if (!vmThread) vmThreadExit(reinterpret_cast<void*>(static_cast<INT_PTR>(status)));
    }
    // The process ends through exit on the VM thread, so callers never return.
    for (;;) Sleep(INFINITE);
}

// As HotSpot: one line through vfprintf, the "#" banner straight to the
// standard output handle (never through the hook), then the abort hook.
void fatalError(const std::string& text) {
    trace("fatal %s", text.c_str());
    std::string line = "Aborting due to " + text + "\n";
    // The text goes in as an argument to "%.*s", so any '%' inside it prints as it stands.
    vmPrintf("%.*s", static_cast<int>(line.size()), line.c_str());
    char banner[1024];
    // A message long enough to overflow the 1024-byte buffer is cut off.
    snprintf(banner, sizeof banner,
             "#\n# A fatal error has been detected by the Java Runtime Environment:\n#\n"
             "#  Internal Error (standin), pid=%lu, tid=%lu\n#  %s\n#\n",
             GetCurrentProcessId(), GetCurrentThreadId(), text.c_str());
    DWORD written;
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        WriteFile(handle, banner, static_cast<DWORD>(strlen(banner)), &written, nullptr);
    abortVm();
}

// The abort hook must not return; should it, the VM aborts by itself.
void abortVm() {
    trace("abort");
    if (abortHook) abortHook();
    // Sends abort's message to standard error rather than to a message box.
    _set_error_mode(_OUT_TO_STDERR);
    abort();
}

void misuse(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // The message is cut to 1023 characters.
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    trace("misuse %s", text);
    writeStandardError(std::string("stand-in JVM: ") + text + "\n");
    // Without a hook this second copy also goes to standard error, so the message appears twice.
    vmPrintf("stand-in JVM: %s\n", text);
    // Ends with exit code 86, running neither the exit hook nor the archive write.
    ExitProcess(86);
}

jint vmPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    jint result;
    if (vfprintfHook) {
        // The hook is handed stderr as its stream; its return value becomes vmPrintf's result.
        result = callVfprintfHook(format, arguments);
    } else {
        result = vfprintf(stderr, format, arguments);
        // Flushed so the text appears before a following abort or exit.
        fflush(stderr);
    }
    va_end(arguments);
    return result;
}

void trace(const char* format, ...) {
    if (tracePath.empty()) return;
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    // The buffer size passed is one less than the array, so at most 4094 characters are formatted
    // and one slot is kept for the newline.
    int length = vsnprintf(text, sizeof text - 1, format, arguments);
    va_end(arguments);
    // A longer or failed format is clamped to 4094 characters; the newline then goes at index
    // 4094, giving 4095 bytes.
    if (length < 0 || length > static_cast<int>(sizeof text) - 2) length = static_cast<int>(sizeof text) - 2;
    text[length++] = '\n';
    AcquireSRWLockExclusive(&traceLock);
    // The file is opened and closed for each line, so lines written before a sudden exit are kept;
    // FILE_APPEND_DATA puts each write at the end.
    HANDLE file = CreateFileW(tracePath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(file);
    }
    ReleaseSRWLockExclusive(&traceLock);
}

}  // namespace standin

extern "C" {

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** environment, void* arguments) {
    return standin::createVm(vm, environment, static_cast<JavaVMInitArgs*>(arguments));
}

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* arguments) {
    auto* initArguments = static_cast<JavaVMInitArgs*>(arguments);
    // Only checks the requested version; the record's other fields are left unchanged.
    return standin::isSupportedVersion(initArguments->version) ? JNI_OK : JNI_EVERSION;
}

JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM** vms, jsize size, jsize* count) {
    bool running = standin::state == standin::VmState::running;
    // At most one VM exists, so the count is 0 or 1, and vms[0] is written only when there is
    // room.
    if (count) *count = running ? 1 : 0;
    if (running && vms && size > 0) vms[0] = standin::javaVm();
    return JNI_OK;
}
}
