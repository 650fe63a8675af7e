// Holds the stand-in jvm.dll to the behaviour a launcher sees. Every VM lives
// in a child process (a process creates one VM only): this program, started
// with --child and a list of steps, loads jvm.dll with LoadLibraryA and
// GetProcAddress as a launcher does, creates the VM with the three hooks and
// drives it through JNI; the tests read what it printed and its exit code.
#include <gtest/gtest.h>
#include <jni.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// --- the child: a small launcher ---------------------------------------------

void say(const char* format, ...) {
    // Formats into an 8192-byte buffer and writes it straight to the standard output handle with
    // WriteFile, not through the C runtime's text-mode stdout. Lines from the child therefore end
    // in a bare "\n", while text the VM prints through Java streams ends in "\r\n". The tests'
    // expected strings rely on that difference. A negative vsnprintf result writes nothing.
    char text[8192];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length < 0 ? 0 : length), &written, nullptr);
}

// Turns each CR and LF into the two characters \r and \n so a VM message stays on one line of the
// child's output. For example "Unrecognized option: -Xfoo\n" is reported as ...-Xfoo\\n. Every
// other byte passes unchanged.
std::string escaped(const char* text) {
    std::string out;
    for (; *text; ++text) out += *text == '\n' ? "\\n" : *text == '\r' ? "\\r" : std::string(1, *text);
    return out;
}

// Hook given to the VM under the option name "vfprintf". It formats the message into a zeroed
// 4096-byte buffer, keeping the last byte for the terminator. It then reports the message as a
// vfprintf "..." line with line ends escaped, and returns the _vsnprintf length to the VM.
jint JNICALL vfprintfHook(FILE*, const char* format, va_list arguments) {
    char text[4096] = {};
    int length = _vsnprintf(text, sizeof text - 1, format, arguments);
    say("vfprintf \"%s\"\n", escaped(text).c_str());
    return length;
}

jint vfprintfHookWithoutJniCall(FILE* stream, const char* format, va_list arguments) {
    return vfprintfHook(stream, format, arguments);
}

// Prints the status before ExitProcess so a test sees both the "exit-hook N" line and exit code N.
// ExitProcess does not return, so no later script line runs.
void JNICALL exitHook(jint status) {
    say("exit-hook %ld\n", static_cast<long>(status));
    ExitProcess(static_cast<UINT>(status));
}

void JNICALL abortHook() {
    say("abort-hook\n");
    ExitProcess(77);
}

// Shared by childMain and its threads. vm and mainEnv are filled by the "create" step. mainEnv
// belongs to the creating thread, and foreignThread deliberately uses it from another thread.
// stopAttached is set by stopThread once its attach attempt has finished.
JavaVM* vm;
JNIEnv* mainEnv;
HANDLE stopAttached;

bool pendingDescribed(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

// Converts ANSI code-page text to UTF-16. The first call with length -1 returns the unit count
// including the terminator, so "abc" gives 4. The Java string is built from units - 1, which
// leaves the terminator out. An empty string gives 1 unit and a zero-length Java string.
jstring javaString(JNIEnv* env, const std::string& text) {
    int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(units);
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), units);
    return env->NewString(reinterpret_cast<const jchar*>(wide.data()), units - 1);
}

// Splits at the first '=', so "kestrel.b=2" sets key "kestrel.b" to "2", and any later '=' stays
// in the value. With no '=' at all, find gives npos: the key becomes the whole text, and npos + 1
// wraps to 0, so the value is the whole text too.
void setProperty(JNIEnv* env, const std::string& assignment) {
    size_t equals = assignment.find('=');
    jstring key = javaString(env, assignment.substr(0, equals));
    jstring value = javaString(env, assignment.substr(equals + 1));
    jclass system = env->FindClass("java/lang/System");
    jmethodID setter = env->GetStaticMethodID(system, "setProperty",
                                              "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    env->CallStaticObjectMethod(system, setter, key, value);
    say("property=%s\n", pendingDescribed(env) ? "failed" : "set");
}

// Builds new FileOutputStream(name, append), wraps it in a PrintStream and passes it to the System
// method named by method ("setOut" or "setErr"). Relative names resolve against the child's
// working directory, which run sets to the test's work directory. If opening fails, the exception
// is described and "redirect=failed" is printed before any stream is replaced.
void redirect(JNIEnv* env, const char* method, const std::string& name, bool append) {
    jclass fileClass = env->FindClass("java/io/FileOutputStream");
    jmethodID fileInit = env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;Z)V");
    jobject file = env->NewObject(fileClass, fileInit, javaString(env, name), append ? JNI_TRUE : JNI_FALSE);
    if (pendingDescribed(env) || !file) {
        say("redirect=failed\n");
        return;
    }
    jclass printClass = env->FindClass("java/io/PrintStream");
    jmethodID printInit = env->GetMethodID(printClass, "<init>", "(Ljava/io/OutputStream;)V");
    jobject stream = env->NewObject(printClass, printInit, file);
    jclass system = env->FindClass("java/lang/System");
    env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, method, "(Ljava/io/PrintStream;)V"), stream);
    say("redirect=%s\n", pendingDescribed(env) ? "failed" : "done");
}

// Returns one of four status words the tests match: class-missing, method-missing, threw or
// returned. The class name goes to FindClass exactly as given, so a dotted name is not found.
const char* invokeMain(JNIEnv* env, const std::string& className, const std::vector<std::string>& arguments) {
    jclass mainClass = env->FindClass(className.c_str());
    if (pendingDescribed(env) || !mainClass) return "class-missing";
    jmethodID main = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    if (pendingDescribed(env) || !main) return "method-missing";
    // Each element's local reference is deleted once stored, so a long argument list does not pile
    // up local references; the array itself keeps the strings reachable.
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(arguments.size()), env->FindClass("java/lang/String"), nullptr);
    for (size_t i = 0; i < arguments.size(); ++i) {
        jstring text = javaString(env, arguments[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
        env->DeleteLocalRef(text);
    }
    env->CallStaticVoidMethod(mainClass, main, array);
    return pendingDescribed(env) ? "threw" : "returned";
}

// Heap object handed to stopThread. It holds the class whose main is run, the name and JNI version
// used when attaching, and a copy of the stoparg values collected before this stop step.
struct StopCall {
    std::string className;
    std::string threadName;
    jint version;
    std::vector<std::string> arguments;
};

// Attaches a new native thread under the requested name, reports the result, and releases
// childMain's wait. It then runs main on that thread and detaches. If the attach fails, it returns
// without calling main or detaching.
DWORD WINAPI stopThread(void* parameter) {
    auto* call = static_cast<StopCall*>(parameter);
    // The thread group is left null. The tests expect the attached thread to count as a non-daemon
    // thread, so DestroyJavaVM waits for its detach.
    JavaVMAttachArgs attach{call->version, const_cast<char*>(call->threadName.c_str()), nullptr};
    JNIEnv* env = nullptr;
    jint attached = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &attach);
    say("attach=%ld\n", static_cast<long>(attached));
    // Signalled before main is called, so childMain carries on with later steps while this thread
    // runs. The Service script coordinates the two threads with its own signal and wait commands.
    SetEvent(stopAttached);
    if (attached != JNI_OK) return 0;
    say("stop-main=%s\n", invokeMain(env, call->className, call->arguments));
    say("stop-detach=%ld\n", static_cast<long>(vm->DetachCurrentThread()));
    return 0;
}

DWORD WINAPI foreignThread(void*) {
    mainEnv->FindClass("java/lang/System");
    return 0;
}

// The process id keeps the name unique per child. The same name both creates the server end and is
// opened by FileOutputStream as a file.
std::string pipeName() { return "\\\\.\\pipe\\standin-test-" + std::to_string(GetCurrentProcessId()); }

// A null reference gives the text "(null)", which the absent-property check expects. The
// characters are copied into the std::string before being released.
std::string utf(JNIEnv* env, jobject string) {
    if (!string) return "(null)";
    const char* chars = env->GetStringUTFChars(static_cast<jstring>(string), nullptr);
    std::string text = chars;
    env->ReleaseStringUTFChars(static_cast<jstring>(string), chars);
    return text;
}

// ExceptionClear must come before the toString call, because a JNI call with an exception pending
// counts as misuse. Returns "none" when nothing is pending.
std::string takeExceptionText(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return "none";
    env->ExceptionClear();
    jclass throwable = env->FindClass("java/lang/Throwable");
    return utf(env, env->CallObjectMethod(thrown, env->GetMethodID(throwable, "toString", "()Ljava/lang/String;")));
}

// JNI meanings of the entries a launcher uses, printed for the test to compare.
void checkSemantics(JNIEnv* env) {
    // A missing class must give null with NoClassDefFoundError pending. Every takeExceptionText
    // call clears the exception before the next JNI call.
    jclass missing = env->FindClass("com/example/Missing");
    say("find-missing=%s %s\n", missing ? "class" : "null", takeExceptionText(env).c_str());
    // FindClass takes slash-separated names, so the dotted form must fail, and the error names the
    // class in its dotted form.
    env->FindClass("com.example.Main");
    say("find-dotted=%s\n", takeExceptionText(env).c_str());
    jclass system = env->FindClass("java/lang/System");
    // A static method that does not exist gives a null ID and a NoSuchMethodError naming the class
    // descriptor and signature.
    jmethodID none = env->GetStaticMethodID(system, "nothing", "()V");
    say("static-miss=%s %s\n", none ? "id" : "null", takeExceptionText(env).c_str());
    env->GetMethodID(system, "exit", "(I)V");
    say("instance-miss=%s\n", takeExceptionText(env).c_str());
    env->GetStaticMethodID(system, "exit", "(J)V");
    say("descriptor-miss=%s\n", takeExceptionText(env).c_str());

    // The units include a surrogate pair and characters outside ASCII. NewString must keep the
    // UTF-16 units exactly: the length is 5 and the memcmp finds them unchanged.
    const jchar units[] = {u'a', 0x00FC, 0x4E2D, 0xD83D, 0xDE00};
    jstring text = env->NewString(units, 5);
    const jchar* back = env->GetStringChars(text, nullptr);
    say("new-string=%ld %s\n", static_cast<long>(env->GetStringLength(text)),
        memcmp(back, units, sizeof units) == 0 ? "same" : "changed");
    env->ReleaseStringChars(text, back);
    say("new-string-utf=%s\n", utf(env, env->NewStringUTF("plain")).c_str());

    jclass stringClass = env->FindClass("java/lang/String");
    // A two-element array starts with null elements. Element 1 is set, so element 0 must read back
    // null and element 1 the same object.
    jobjectArray array = env->NewObjectArray(2, stringClass, nullptr);
    env->SetObjectArrayElement(array, 1, text);
    say("array=%ld %s %s\n", static_cast<long>(env->GetArrayLength(array)),
        env->GetObjectArrayElement(array, 0) ? "set" : "null",
        env->IsSameObject(env->GetObjectArrayElement(array, 1), text) ? "same" : "other");
    // Index 2 is one past the end and must throw with the stated index and length. Storing a Class
    // object into a String[] must throw ArrayStoreException.
    env->SetObjectArrayElement(array, 2, text);
    say("array-bounds=%s\n", takeExceptionText(env).c_str());
    env->SetObjectArrayElement(array, 0, system);
    say("array-store=%s\n", takeExceptionText(env).c_str());

    jmethodID getProperty = env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    // The class path property must come back exactly as the option gave it; a property that does
    // not exist returns a null reference.
    say("class-path=%s\n", utf(env, env->CallStaticObjectMethod(system, getProperty, javaString(env, "java.class.path"))).c_str());
    say("absent-property=%s\n", utf(env, env->CallStaticObjectMethod(system, getProperty, javaString(env, "no.such"))).c_str());

    jclass fileClass = env->FindClass("java/io/FileOutputStream");
    jmethodID fileInit = env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;Z)V");
    // The directory does not exist, so the constructor throws FileNotFoundException and NewObject
    // returns null. The test only matches the message up to the opening parenthesis of the reason.
    jobject file = env->NewObject(fileClass, fileInit, javaString(env, "no-such-dir\\x.log"), JNI_FALSE);
    say("open-missing-dir=%s %s\n", file ? "stream" : "null", takeExceptionText(env).c_str());

    // Deleting a local reference that is never used again is allowed; the use-deleted step covers
    // the opposite case.
    jclass local = env->FindClass("java/lang/Object");
    env->DeleteLocalRef(local);
    say("version=0x%lx\n", static_cast<long>(env->GetVersion()));
    JavaVM* found = nullptr;
    // GetJavaVM must return the pointer that create filled in, and GetEnv on this thread must
    // return the env passed in.
    env->GetJavaVM(&found);
    JNIEnv* current = nullptr;
    say("vm=%s env=%s\n", found == vm ? "same" : "other",
        vm->GetEnv(reinterpret_cast<void**>(&current), JNI_VERSION_1_2) == JNI_OK && current == env ? "same" : "other");

    // ExceptionDescribe must clear the pending exception as well as print it, so the check must
    // print "clear".
    env->FindClass("com/example/Missing");
    env->ExceptionDescribe();
    say("after-describe=%s\n", env->ExceptionCheck() ? "pending" : "clear");
}

// Every step is one command-line argument; see the tests for their use.
int childMain(int count, char** steps) {
    // Finds jvm.dll in the executable's own directory and loads it by full path, the way a
    // launcher would. If the load fails, library is null, every GetProcAddress returns null, and
    // the child prints "no-vm".
    char modulePath[MAX_PATH];
    GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
    std::string dll = modulePath;
    dll = dll.substr(0, dll.rfind('\\')) + "\\jvm.dll";
    HMODULE library = LoadLibraryA(dll.c_str());
    using CreateEntry = jint(JNICALL*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateEntry>(reinterpret_cast<void*>(GetProcAddress(library, "JNI_CreateJavaVM")));
    // All three launcher exports must be present, though only JNI_CreateJavaVM is called.
    bool exportsFound = create && GetProcAddress(library, "JNI_GetDefaultJavaVMInitArgs") &&
                        GetProcAddress(library, "JNI_GetCreatedJavaVMs");
    if (!exportsFound) {
        say("no-vm\n");
        return 1;
    }
    // Steps are handled strictly in order. Options and arguments only take effect at a later
    // create, main or stop step. Each hook letter (v, c, a, e) adds one hook option; the default
    // "vae" gives vfprintf, abort and exit, which the trace test sees as options 0 to 2.
    std::vector<std::string> optionTexts, arguments, stopArguments;
    std::string hooks = "vae";
    bool hooksFirst = true;
    jboolean ignore = JNI_FALSE;
    jint version = JNI_VERSION_1_2;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int i = 0; i < count; ++i) {
        std::string step = steps[i];
        // value is the text after the first '='. For steps without '=', npos + 1 wraps to 0 and
        // value is the whole step.
        std::string value = step.substr(step.find('=') + 1);
        if (step[0] == '-') {
            optionTexts.push_back(step);
        } else if (step.rfind("hooks=", 0) == 0) {
            hooks = value;
        } else if (step == "hooks-last") {
            hooksFirst = false;
        } else if (step.rfind("version=", 0) == 0) {
            // Parsed as hex, so "10001" becomes 0x10001, below the default JNI_VERSION_1_2; the
            // test expects -3 (JNI_EVERSION).
            version = static_cast<jint>(strtoul(value.c_str(), nullptr, 16));
        } else if (step == "ignore") {
            ignore = JNI_TRUE;
        } else if (step == "create") {
            std::vector<JavaVMOption> options;
            // With hooks-last, the '-' options come before the hook entries. A hook then does not
            // yet apply to the options ahead of it, so -Xfoo's complaint reaches stderr.
            if (!hooksFirst)
                for (const std::string& text : optionTexts) options.push_back({const_cast<char*>(text.c_str()), nullptr});
            // Letters v and c can both be present; each adds its own vfprintf option.
            if (hooks.find('v') != std::string::npos) options.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(vfprintfHook)});
            if (hooks.find('c') != std::string::npos)
                options.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(vfprintfHookWithoutJniCall)});
            if (hooks.find('a') != std::string::npos) options.push_back({const_cast<char*>("abort"), reinterpret_cast<void*>(abortHook)});
            if (hooks.find('e') != std::string::npos) options.push_back({const_cast<char*>("exit"), reinterpret_cast<void*>(exitHook)});
            if (hooksFirst)
                for (const std::string& text : optionTexts) options.push_back({const_cast<char*>(text.c_str()), nullptr});
            // The option strings point into optionTexts, which is not changed while create runs.
            JavaVMInitArgs initArguments{version, static_cast<jint>(options.size()), options.data(), ignore};
            jint result = create(&vm, reinterpret_cast<void**>(&mainEnv), &initArguments);
            say("create=%ld\n", static_cast<long>(result));
            // On failure the child returns 0 without printing "end", so a test can compare the
            // whole output, such as "create=-1\n". A second successful create is not stopped here;
            // the test expects it to return -5.
            if (result != JNI_OK) return 0;
        } else if (step.rfind("prop=", 0) == 0) {
            setProperty(mainEnv, value);
        } else if (step.rfind("out=", 0) == 0 || step.rfind("err=", 0) == 0) {
            redirect(mainEnv, step[0] == 'o' ? "setOut" : "setErr", value, false);
        } else if (step.rfind("out+=", 0) == 0 || step.rfind("err+=", 0) == 0) {
            redirect(mainEnv, step[0] == 'o' ? "setOut" : "setErr", value, true);
        } else if (step == "pipe") {
            // Creates the inbound server end, with one instance and 64 KiB buffers, before
            // redirect opens the client end by the same name.
            pipe = CreateNamedPipeA(pipeName().c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
            redirect(mainEnv, "setOut", pipeName(), false);
        } else if (step.rfind("arg=", 0) == 0) {
            arguments.push_back(value);
        } else if (step.rfind("main=", 0) == 0) {
            say("main=%s\n", invokeMain(mainEnv, value, arguments));
        } else if (step.rfind("stoparg=", 0) == 0) {
            stopArguments.push_back(value);
        } else if (step.rfind("stop=", 0) == 0) {
            // stop=CLASS:THREAD NAME[:VERSION]
            auto* call = new StopCall{value.substr(0, value.find(':')), value.substr(value.find(':') + 1), JNI_VERSION_1_2, stopArguments};
            size_t versionAt = call->threadName.find(':');
            if (versionAt != std::string::npos) {
                call->version = static_cast<jint>(strtoul(call->threadName.substr(versionAt + 1).c_str(), nullptr, 16));
                call->threadName.resize(versionAt);
            }
            // A new manual-reset event per stop step. The 10-second wait makes the "attach=" line
            // appear before the output of later steps.
            stopAttached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            // The handle is closed at once; the thread keeps running until main returns and it
            // detaches.
            CloseHandle(CreateThread(nullptr, 0, stopThread, call, 0, nullptr));
            WaitForSingleObject(stopAttached, 10000);
        } else if (step == "destroy") {
            // The creating thread detaches first, then DestroyJavaVM waits for non-daemon threads,
            // then the DLL is freed. No later step may use vm or mainEnv.
            say("detach=%ld\n", static_cast<long>(vm->DetachCurrentThread()));
            say("destroy=%ld\n", static_cast<long>(vm->DestroyJavaVM()));
            say("free=%d\n", FreeLibrary(library) ? 1 : 0);
        } else if (step.rfind("exists=", 0) == 0) {
            say("exists %s=%s\n", value.c_str(), GetFileAttributesA(value.c_str()) == INVALID_FILE_ATTRIBUTES ? "no" : "yes");
        } else if (step == "read-pipe") {
            char buffer[65536];
            DWORD available = 0, read = 0;
            // Peeks first so ReadFile never blocks on an empty pipe. It reads at most 65535 bytes,
            // leaving room for the terminator; when nothing is read, read stays 0 and an empty
            // string is printed.
            if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0)
                ReadFile(pipe, buffer, available < sizeof buffer - 1 ? available : sizeof buffer - 1, &read, nullptr);
            buffer[read] = '\0';
            say("pipe \"%s\"\n", escaped(buffer).c_str());
        } else if (step == "semantics") {
            checkSemantics(mainEnv);
        } else if (step == "unimplemented") {
            mainEnv->GetStaticObjectField(mainEnv->FindClass("java/lang/System"), nullptr);
        } else if (step == "use-deleted") {
            jclass system = mainEnv->FindClass("java/lang/System");
            mainEnv->DeleteLocalRef(system);
            mainEnv->GetStaticMethodID(system, "exit", "(I)V");
        } else if (step == "call-with-pending") {
            // The first FindClass leaves NoClassDefFoundError pending, so the second call is made
            // with an exception pending.
            mainEnv->FindClass("com/example/Missing");
            mainEnv->FindClass("java/lang/System");
        } else if (step == "foreign-env") {
            HANDLE thread = CreateThread(nullptr, 0, foreignThread, nullptr, 0, nullptr);
            WaitForSingleObject(thread, 10000);
        } else {
            // An unknown step ends the child with 1, so a mistyped step shows up as missing output
            // instead of being skipped.
            say("unknown step %s\n", step.c_str());
            return 1;
        }
    }
    // "end" shows that every step ran; the misuse tests check that it is absent.
    say("end\n");
    return 0;
}

// --- the tests -------------------------------------------------------------------

size_t count(const std::string& text, const std::string& part) {
    // Counts non-overlapping occurrences, since the search resumes after each match: "aaa"
    // contains "aa" once.
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

std::string readFile(const std::string& path) {
    std::string content;
    // Binary mode keeps CR LF pairs as written, so expectations can spell out "\r\n". A file that
    // cannot be opened gives an empty string.
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, n);
        fclose(file);
    }
    return content;
}

void writeFile(const std::string& path, const std::string& content) {
    // Creates each parent directory in turn. The search starts at index 3 to skip a drive root
    // such as "C:\". Directories that already exist make CreateDirectoryA fail, which is ignored.
    // ASSERT_NE returns from this function on failure.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
}

unsigned long crc32(const std::string& data) {
    // Bitwise CRC-32 as ZIP stores it: start at all ones, use the reflected polynomial 0xEDB88320,
    // and invert at the end. 0 - (crc & 1) is all ones when the low bit is set and zero otherwise,
    // so the polynomial is applied only then. The empty string gives 0.
    unsigned long crc = 0xFFFFFFFF;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFF;
}

void put(std::string& out, unsigned long value, int width) {
    // Appends value little-endian in width bytes; put(out, 0x1234, 2) appends 0x34 then 0x12.
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A ZIP archive of the given entries, stored or (method 8) marked as deflated.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries, int method = 0) {
    std::string out, directory;
    for (const auto& entry : entries) {
        unsigned long offset = out.size();
        std::string header;
        put(header, 0x04034b50, 4);
        put(header, 20, 2);
        put(header, 0, 2);
        // The local header holds version needed 20, flags 0, the method, a zero time and date, the
        // CRC, the two sizes, the name length and extra length 0.
        put(header, method, 2);
        put(header, 0, 4);
        put(header, crc32(entry.second), 4);
        put(header, entry.second.size(), 4);
        put(header, entry.second.size(), 4);
        put(header, entry.first.size(), 2);
        put(header, 0, 2);
        out += header + entry.first + entry.second;
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);
        // The central record reuses bytes 4 to 29 of the local header, from version needed through
        // extra length. Before them come the signature and version made by 20; after them come the
        // comment length, disk, and internal and external attributes (all zero), then the local
        // header's offset.
        directory += header.substr(4, 26);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 4);
        put(directory, offset, 4);
        directory += entry.first;
    }
    unsigned long directoryOffset = out.size();
    out += directory;
    // The end record gives disk numbers 0, the entry count twice, and the directory's size and
    // offset; the comment length is 0.
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, entries.size(), 2);
    put(out, entries.size(), 2);
    put(out, directory.size(), 4);
    put(out, directoryOffset, 4);
    put(out, 0, 2);
    return out;
}

// Path of a file in the test executable's directory, used for the prebuilt standin-sample.jar.
std::string besideTests(const std::string& name) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    return path.substr(0, path.rfind('\\') + 1) + name;
}

struct ChildRun {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

class StandinVm : public testing::Test {
protected:
    // Each test gets its own directory under the temp path, named by suite, test and process id.
    // The child runs with this as its current directory, so relative paths in steps resolve here.
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        work = std::string(temp) + "standin-" + info->test_suite_name() + "-" + info->name() + "-" +
               std::to_string(GetCurrentProcessId());
        for (char& c : work)
            if (c == '/') c = '-';
        CreateDirectoryA(work.c_str(), nullptr);
    }

    // Removes the work directory with rd /s /q in a hidden cmd, waiting up to 10 seconds. Failure
    // is ignored.
    void TearDown() override {
        std::string command = "cmd /c rd /s /q \"" + work + "\" >nul 2>&1";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
            WaitForSingleObject(process.hProcess, 10000);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }

    std::string path(const std::string& relative) const { return work + "\\" + relative; }

    void script(const std::string& relative, const std::string& lines) {
        // Scripted classes start with a "standin-class" line. The BadClassFiles tests show that
        // this line can also name the class, and the name must then match the path.
        writeFile(path(relative), "standin-class\n" + lines);
    }

    // Starts this executable with --child and each step in double quotes, so steps may contain
    // spaces. The child's stdout and stderr go to numbered files in the work directory. Handles
    // are created inheritable and closed in the parent after the start, so only the child holds
    // them.
    ChildRun run(const std::vector<std::string>& steps, const char* traceFile = nullptr) {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string command = "\"" + std::string(self) + "\" --child";
        for (const std::string& step : steps) command += " \"" + step + "\"";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        ++runs;
        std::string outPath = path("child" + std::to_string(runs) + ".out");
        std::string errPath = path("child" + std::to_string(runs) + ".err");
        HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        // Set just around CreateProcess so only the child inherits it. Passing null deletes the
        // variable, so runs without a trace file leave it unset.
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", traceFile);
        PROCESS_INFORMATION process;
        ChildRun result;
        BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      work.c_str(), &startup, &process);
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
        CloseHandle(out);
        CloseHandle(err);
        EXPECT_TRUE(started);
        if (!started) return result;
        // A child that runs past 30 seconds is killed and the test fails, but its output is still
        // read.
        if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            ADD_FAILURE() << "the child did not end: " << command;
        }
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        return result;
    }

    std::string work;
    int runs = 0;
};

// Both macros print the searched part and the whole text on failure.
#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)
#define EXPECT_LACKS(text, part) EXPECT_EQ((text).find(part), std::string::npos) << "unexpected: " << (part) << "\nin:\n" << (text)

TEST_F(StandinVm, UnknownOptionsFailCreationWithHotSpotsComplaintThroughTheHook) {
    struct Case {
        const char* option;
        const char* result;
        const char* complaint;
    } cases[] = {
        {"-Xfoo", "create=-1", "vfprintf \"Unrecognized option: -Xfoo\\n\""},
        {"-cp", "create=-1", "vfprintf \"Unrecognized option: -cp\\n\""},
        {"-XX:+NoSuchFlag", "create=-6", "vfprintf \"Unrecognized VM option '+NoSuchFlag'\\n\""},
        {"-Xmxlots", "create=-6", "vfprintf \"Invalid maximum heap size: -Xmxlots\\n\""},
    };
    for (const Case& c : cases) {
        // Every case puts a valid -D option first, so only the bad option is rejected. The
        // complaint comes through the hook before the result: -1 (JNI_ERR) for unknown options and
        // -6 (JNI_EINVAL) for bad values.
        ChildRun child = run({"-Dbefore=1", c.option, "create"});
        EXPECT_EQ(child.out, std::string(c.complaint) + "\n" + c.result + "\n") << c.option;
    }
    // With ignoreUnrecognized set, both unknown options are accepted silently.
    ChildRun ignored = run({"-Xfoo", "-XX:+NoSuchFlag", "ignore", "create"});
    EXPECT_EQ(ignored.out, "create=0\nend\n");
    ChildRun withoutHook = run({"-Xfoo", "hooks=ae", "create"});
    EXPECT_EQ(withoutHook.out, "create=-1\n");
    // Without a hook the complaint goes to the C runtime's stderr, in text mode.
    EXPECT_EQ(withoutHook.err, "Unrecognized option: -Xfoo\r\n");
}

TEST_F(StandinVm, HooksApplyOnlyFromTheirOwnPositionInTheOptionArray) {
    // With hooks after -Xfoo, the complaint bypasses the hook. The exit hook still applies later,
    // when System.exit runs after create.
    ChildRun hookAfter = run({"-Dbefore=1", "-Xfoo", "hooks-last", "create"});
    EXPECT_EQ(hookAfter.out, "create=-1\n");
    EXPECT_EQ(hookAfter.err, "Unrecognized option: -Xfoo\r\n");

    script("com\\example\\Exit.class", "exit 5\n");
    ChildRun exitAfter = run({"-Djava.class.path=.", "hooks-last", "create", "main=com/example/Exit"});
    EXPECT_EQ(exitAfter.exitCode, 5u);
    EXPECT_HAS(exitAfter.out, "exit-hook 5\n");
}

TEST_F(StandinVm, UsualOptionsAreAcceptedSilently) {
    ChildRun child = run({"-Dname=value", "-Dflag", "-Djava.class.path=a.jar;b", "-Xmx512m", "-Xms64M", "-Xss1m",
                          "-verbose:gc", "-verbose", "-ea", "-da:com.example...", "-esa", "-Xrs", "-Xint",
                          "-Xcheck:jni", "-XX:+UseSerialGC", "-XX:MaxMetaspaceSize=128m",
                          "--add-opens=java.base/java.lang=ALL-UNNAMED", "create", "create"});
    EXPECT_EQ(child.out, "create=0\ncreate=-5\n");
    // "version=10001" requests an older JNI version, which create must refuse.
    ChildRun oldVersion = run({"version=10001", "create"});
    EXPECT_EQ(oldVersion.out, "create=-3\n");
}

TEST_F(StandinVm, MainClassComesOnlyFromTheClassPath) {
    script("classes\\com\\example\\Main.class", "out from directory\n");
    writeFile(path("app.jar"), zipOf({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"},
                                      {"com/example/Jarred.class", "standin-class com/example/Jarred\nout from jar\n"}}));
    script("elsewhere\\com\\example\\Stray.class", "out stray\n");
    script("com\\example\\Here.class", "out from the current directory\n");

    // missing-dir is skipped, classes is a directory entry and the jar is given by absolute path.
    // Stray is off the class path; Here is only in the current directory, and the current
    // directory is not searched when a class path is given.
    ChildRun child = run({"-Djava.class.path=missing-dir;classes;" + path("app.jar"), "create", "main=com/example/Main",
                          "main=com/example/Jarred", "main=com/example/Stray", "main=com/example/Here", "main=com.example.Main"});
    EXPECT_HAS(child.out, "from directory\r\nmain=returned\n");
    EXPECT_HAS(child.out, "from jar\r\nmain=returned\n");
    EXPECT_HAS(child.out, "main=class-missing\nvfprintf \"Exception \"\nvfprintf \"in thread \"main\" \"\nmain=class-missing\nvfprintf");
    EXPECT_LACKS(child.out, "stray");
    EXPECT_LACKS(child.out, "from the current directory");
    EXPECT_HAS(child.err, "java.lang.NoClassDefFoundError: com/example/Stray\r\n"
                          "Caused by: java.lang.ClassNotFoundException: com.example.Stray\r\n");
    EXPECT_HAS(child.err, "java.lang.NoClassDefFoundError: com.example.Main\r\n");

    ChildRun jarTool = run({"-Djava.class.path=" + besideTests("standin-sample.jar"), "create", "main=com/example/Sample"});
    EXPECT_HAS(jarTool.out, "from a jar made by the jar tool\r\nmain=returned\n");

    // Without a class path, the current directory is searched, so Here is found.
    ChildRun withoutClassPath = run({"create", "main=com/example/Here"});
    EXPECT_HAS(withoutClassPath.out, "from the current directory\r\nmain=returned\n");
}

TEST_F(StandinVm, BadClassFilesAreReported) {
    writeFile(path("cp\\com\\example\\Bytecode.class"), "\xCA\xFE\xBA\xBE");
    script("cp\\com\\example\\Broken.class", "frobnicate\n");
    writeFile(path("cp\\com\\example\\Renamed.class"), "standin-class com/example/Other\n");
    script("cp\\com\\example\\NoMain.class", "main none\n");
    script("cp\\com\\example\\InstanceMain.class", "main instance\n");
    ChildRun child = run({"-Djava.class.path=cp", "create", "main=com/example/Bytecode", "main=com/example/Broken",
                          "main=com/example/Renamed", "main=com/example/NoMain", "main=com/example/InstanceMain"});
    EXPECT_HAS(child.err, "java.lang.ClassFormatError: ");
    EXPECT_HAS(child.err, "Bytecode.class: not a scripted class");
    EXPECT_HAS(child.err, "Broken.class: line 2: unknown command frobnicate");
    EXPECT_HAS(child.err, "java.lang.NoClassDefFoundError: com/example/Renamed (wrong name: com/example/Other)\r\n");
    EXPECT_HAS(child.err, "java.lang.NoSuchMethodError: static Lcom/example/NoMain;.main([Ljava/lang/String;)V\r\n");
    EXPECT_HAS(child.err, "java.lang.NoSuchMethodError: static Lcom/example/InstanceMain;.main([Ljava/lang/String;)V\r\n");
    EXPECT_HAS(child.out, "main=class-missing\n");
    EXPECT_HAS(child.out, "main=method-missing\n");

    // The deflated entry ends the process with 86, not a Java exception.
    writeFile(path("deflated.jar"), zipOf({{"com/example/Main.class", "standin-class\n"}}, 8));
    ChildRun compressed = run({"-Djava.class.path=deflated.jar", "create", "main=com/example/Main"});
    EXPECT_EQ(compressed.exitCode, 86u);
    EXPECT_HAS(compressed.err, "com/example/Main.class in ");
    EXPECT_HAS(compressed.err, "is compressed");
}

TEST_F(StandinVm, MainSeesItsArgumentsPropertiesAndThread) {
    script("com\\example\\Main.class",
           "args\nproperty user.dir\nproperty from.option\nproperty from.launcher\nproperty no.such\n"
           "properties kestrel.\nthread-name\nerr to the error stream\nout-raw no line end|\nout \\u00e9\\t100%\n");
    ChildRun child = run({"-Djava.class.path=.", "-Dfrom.option=opt value", "create", "prop=from.launcher=set by JNI",
                          "prop=kestrel.b=2", "prop=kestrel.a=1", "arg=first", "arg=with space", "arg=",
                          "main=com/example/Main"});
    EXPECT_HAS(child.out, "args=3\r\narg[0]=first\r\narg[1]=with space\r\narg[2]=\r\n");
    EXPECT_HAS(child.out, "user.dir=" + work + "\r\n");
    EXPECT_HAS(child.out, "from.option=opt value\r\nfrom.launcher=set by JNI\r\nno.such=null\r\n");
    EXPECT_HAS(child.out, "kestrel.a=1\r\nkestrel.b=2\r\nthread=main\r\nno line end|\xE9\t100%\r\nmain=returned\n");
    EXPECT_EQ(child.err, "to the error stream\r\n");
}

TEST_F(StandinVm, SystemExitCallsTheExitHookWithTheStatus) {
    script("com\\example\\Exit.class", "out leaving\nexit 3\nout never\n");
    // The second script calls exit from a worker thread while main sleeps, so the exit hook must
    // work from any thread.
    script("com\\example\\ThreadExit.class", "thread worker\n  sleep 50\n  exit 4\nend\nsleep 10000\n");
    ChildRun child = run({"-Djava.class.path=.", "create", "main=com/example/Exit"});
    EXPECT_EQ(child.exitCode, 3u);
    EXPECT_HAS(child.out, "leaving\r\nexit-hook 3\n");
    EXPECT_LACKS(child.out, "never");
    ChildRun fromThread = run({"-Djava.class.path=.", "create", "main=com/example/ThreadExit"});
    EXPECT_EQ(fromThread.exitCode, 4u);
    EXPECT_HAS(fromThread.out, "exit-hook 4\n");
    // Without the exit hook the process still ends with the status, and no hook line is printed.
    ChildRun withoutHook = run({"-Djava.class.path=.", "hooks=va", "create", "main=com/example/Exit"});
    EXPECT_EQ(withoutHook.exitCode, 3u);
    EXPECT_LACKS(withoutHook.out, "exit-hook");
}

TEST_F(StandinVm, FatalErrorGoesThroughVfprintfAndThenTheAbortHook) {
    // vm-message goes through the hook. For fatal, the "Aborting due to" line also goes through
    // the hook, while the banner goes straight to standard output; then the abort hook runs.
    script("com\\example\\Main.class", "vm-message a diagnostic line\nfatal scripted failure\nout never\n");
    ChildRun child = run({"-Djava.class.path=.", "create", "main=com/example/Main"});
    EXPECT_EQ(child.exitCode, 77u);
    // One line through the hook; the banner goes straight to standard output.
    EXPECT_HAS(child.out, "vfprintf \"a diagnostic line\\n\"\nvfprintf \"Aborting due to scripted failure\\n\"\n"
                          "#\n# A fatal error has been detected by the Java Runtime Environment:\n#\n");
    EXPECT_HAS(child.out, "#  scripted failure\n#\nabort-hook\n");
    EXPECT_EQ(count(child.out, "vfprintf"), 2u);
    EXPECT_LACKS(child.out, "never");
}

TEST_F(StandinVm, UncaughtExceptionIsDescribedThroughTheHookAndTheCurrentSystemErr) {
    script("com\\example\\Main.class", "out before\nthrow java/lang/IllegalStateException boom\nout never\n");
    ChildRun child = run({"-Djava.class.path=.", "create", "err=errors.log", "main=com/example/Main"});
    // Only the "Exception in thread" prefix goes through the hook; the stack trace goes to the
    // current System.err, here errors.log, so the child's stderr stays empty.
    EXPECT_HAS(child.out, "before\r\nvfprintf \"Exception \"\nvfprintf \"in thread \"main\" \"\nmain=threw\n");
    EXPECT_EQ(readFile(path("errors.log")), "java.lang.IllegalStateException: boom\r\n"
                                            "\tat com.example.Main.main(Main.java:3)\r\n");
    EXPECT_EQ(child.err, "");

    script("com\\example\\Worker.class", "thread worker\n  throw java/lang/RuntimeException oops\nend\n");
    // An uncaught exception on a worker thread prints its whole text to System.err without the
    // hook, and main still returns.
    ChildRun worker = run({"-Djava.class.path=.", "create", "err=worker.log", "main=com/example/Worker", "destroy"});
    EXPECT_HAS(worker.out, "main=returned\n");
    EXPECT_LACKS(worker.out, "vfprintf");
    EXPECT_EQ(readFile(path("worker.log")), "Exception in thread \"worker\" java.lang.RuntimeException: oops\r\n"
                                            "\tat com.example.Worker.lambda$main$2(Worker.java:3)\r\n"
                                            "\tat java.base/java.lang.Thread.run(Thread.java:833)\r\n");
}

TEST_F(StandinVm, DestroyWaitsForNonDaemonThreadsOnly) {
    // The writer thread is non-daemon and finishes after 600 ms; the daemon thread would need 20
    // seconds. destroy must wait for the first and not the second.
    script("com\\example\\Main.class",
           "thread writer\n  sleep 600\n  write-file written.txt done\nend\n"
           "daemon-thread background\n  sleep 20000\n  write-file daemon.txt done\nend\nout main ends\n");
    ChildRun child = run({"-Djava.class.path=.", "create", "main=com/example/Main", "exists=written.txt", "destroy",
                          "exists=written.txt", "exists=daemon.txt"});
    EXPECT_HAS(child.out, "main=returned\nexists written.txt=no\ndetach=0\ndestroy=0\nfree=1\n"
                          "exists written.txt=yes\nexists daemon.txt=no\nend\n");
}

TEST_F(StandinVm, StopCallRunsMainAgainOnAnAttachedThreadThatKeepsItsName) {
    // The stop step comes before main. Its thread waits for "started", prints its name and its one
    // argument, and signals "stop" so the main call can end. It then sleeps 300 ms before
    // returning, which shows destroy waiting for it.
    script("com\\example\\Service.class",
           "if-arg 0 stop\n  wait started 10000\n  thread-name\n  args\n  signal stop\n  sleep 300\n  return\nend\n"
           "thread-name\nsignal started\nwait stop 10000\nout service ends\n");
    ChildRun child = run({"-Djava.class.path=.", "create", "stoparg=stop", "stop=com/example/Service:Kestrel stopper thread",
                          "arg=start", "main=com/example/Service", "destroy"});
    EXPECT_HAS(child.out, "attach=0\n");
    EXPECT_HAS(child.out, "thread=main\r\nthread=Kestrel stopper thread\r\nargs=1\r\narg[0]=stop\r\n");
    EXPECT_HAS(child.out, "service ends\r\nmain=returned\n");
    EXPECT_HAS(child.out, "stop-main=returned\n");
    EXPECT_HAS(child.out, "stop-detach=0\n");
    // The attached thread is a non-daemon thread: destroy waits for its detach,
    // which follows its main call.
    EXPECT_LT(child.out.find("stop-main=returned"), child.out.find("destroy=0"));

    script("com\\example\\Name.class", "thread-name\n");
    ChildRun unsupported = run({"-Djava.class.path=.", "create", "stop=com/example/Name:Ignored name:10001", "destroy"});
    EXPECT_HAS(unsupported.out, "thread=Thread-0\r\n");
}

TEST_F(StandinVm, StreamsOpenFilesAndPipesByName) {
    // out= truncates the existing file, while err+= appends to it.
    script("com\\example\\Main.class", "out to out\nerr to err\n");
    writeFile(path("out.log"), "old out content\r\n");
    writeFile(path("err.log"), "old err content\r\n");
    ChildRun files = run({"-Djava.class.path=.", "create", "out=out.log", "err+=err.log", "main=com/example/Main"});
    EXPECT_EQ(readFile(path("out.log")), "to out\r\n");
    EXPECT_EQ(readFile(path("err.log")), "old err content\r\nto err\r\n");
    EXPECT_HAS(files.out, "redirect=done\nredirect=done\nmain=returned\n");

    ChildRun console = run({"-Djava.class.path=.", "create", "out=CONOUT$", "err=CONOUT$", "main=com/example/Main"});
    EXPECT_HAS(console.out, "redirect=done\nredirect=done\nmain=returned\n");

    // After the pipe step only System.out goes to the pipe; System.err stays on the child's
    // stderr.
    ChildRun piped = run({"-Djava.class.path=.", "create", "pipe", "main=com/example/Main", "read-pipe"});
    EXPECT_HAS(piped.out, "pipe \"to out\\r\\n\"\n");
    EXPECT_EQ(piped.err, "to err\r\n");
}

TEST_F(StandinVm, JniEntriesKeepTheirMeaning) {
    // The class path is never searched here; it is only read back as the java.class.path property.
    ChildRun child = run({"-Djava.class.path=lib\\a.jar;classes", "create", "semantics"});
    const char* expected[] = {
        "find-missing=null java.lang.NoClassDefFoundError: com/example/Missing\n",
        "find-dotted=java.lang.NoClassDefFoundError: com.example.Main\n",
        "static-miss=null java.lang.NoSuchMethodError: static Ljava/lang/System;.nothing()V\n",
        "instance-miss=java.lang.NoSuchMethodError: Ljava/lang/System;.exit(I)V\n",
        "descriptor-miss=java.lang.NoSuchMethodError: static Ljava/lang/System;.exit(J)V\n",
        "new-string=5 same\n",
        "new-string-utf=plain\n",
        "array=2 null same\n",
        "array-bounds=java.lang.ArrayIndexOutOfBoundsException: Index 2 out of bounds for length 2\n",
        "array-store=java.lang.ArrayStoreException: java.lang.Class\n",
        "class-path=lib\\a.jar;classes\n",
        "absent-property=(null)\n",
        "open-missing-dir=null java.io.FileNotFoundException: no-such-dir\\x.log (",
        "version=0xa0000\n",
        "vm=same env=same\n",
        "vfprintf \"Exception \"\nvfprintf \"in thread \"main\" \"\nafter-describe=clear\nend\n",
    };
    // Each line is checked on its own, but the final entry also fixes the order of the
    // ExceptionDescribe output and the lines after it.
    for (const char* line : expected) EXPECT_HAS(child.out, line);
    EXPECT_HAS(child.err, "java.lang.NoClassDefFoundError: com/example/Missing\r\n");
}

TEST_F(StandinVm, MisuseEndsTheProcessWithAMessage) {
    struct Case {
        const char* step;
        const char* message;
    } cases[] = {
        {"unimplemented", "JNI function GetStaticObjectField is not implemented"},
        {"use-deleted", "GetStaticMethodID: the reference was deleted"},
        {"call-with-pending", "FindClass called while an exception is pending"},
        {"foreign-env", "FindClass called with the environment of thread \"main\" on another thread"},
    };
    for (const Case& c : cases) {
        ChildRun child = run({"create", c.step});
        EXPECT_EQ(child.exitCode, 86u) << c.step;
        EXPECT_HAS(child.err, c.message);
        EXPECT_HAS(child.out, std::string("vfprintf \"stand-in JVM: ") + c.message);
        EXPECT_LACKS(child.out, "end\n");
    }
}

#if defined(__i386__)
TEST_F(StandinVm, VfprintfHookWithoutJniCallIsCaught) {
    // Hook letter c replaces the JNICALL vfprintf hook. -Xfoo makes the VM call the hook, and the
    // 12 bytes are the three arguments left on the stack.
    ChildRun child = run({"-Xfoo", "hooks=cae", "create"});
    EXPECT_EQ(child.exitCode, 86u);
    EXPECT_HAS(child.err, "stand-in JVM: the vfprintf hook left 12 bytes on the stack");
}
#endif

TEST_F(StandinVm, TraceRecordsTheCallsInOrder) {
    script("com\\example\\Main.class", "out hello\n");
    // The trace file path goes through the trace environment variable set in run.
    run({"-Djava.class.path=.", "-Xmx64m", "create", "prop=kestrel.x=1", "arg=a", "main=com/example/Main", "destroy"},
        path("trace.txt").c_str());
    std::string trace = readFile(path("trace.txt"));
    // The expected trace shows the three hook options first, each marked +extraInfo, then the two
    // '-' options in step order, five in all.
    EXPECT_HAS(trace, "create version=0x00010002 options=5 ignoreUnrecognized=0\n"
                      "option 0 vfprintf +extraInfo\noption 1 abort +extraInfo\noption 2 exit +extraInfo\n"
                      "option 3 -Djava.class.path=.\noption 4 -Xmx64m\n"
                      "created result=0\n");
    size_t property = trace.find("property kestrel.x=1\n");
    size_t main = trace.find("main-begin class=com/example/Main thread=main args=1\n");
    ASSERT_NE(property, std::string::npos) << trace;
    ASSERT_NE(main, std::string::npos) << trace;
    // The property set through JNI must be recorded before main begins.
    EXPECT_LT(property, main);
    EXPECT_HAS(trace, "main-end class=com/example/Main thread=main\n");
    EXPECT_HAS(trace, "destroy-end\n");
}

}  // namespace

int main(int argc, char** argv) {
    // With --child as the first argument, the rest of the arguments are the steps and the program
    // acts as the launcher; otherwise it runs the tests.
    if (argc > 1 && strcmp(argv[1], "--child") == 0) return childMain(argc - 2, argv + 2);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
