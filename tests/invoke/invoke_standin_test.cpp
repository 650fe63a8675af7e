// invokeMain against the stand-in VM: the launch call with its streams and
// properties, the capture pipe, and a stop call from a second thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/extract.h"
#include "config/launcher_config.h"
#include "invoke/invoke_main_win.h"
#include "invoke/output_pipe_win.h"
#include "ui/capture_buffer.h"
#include "ui/captured_output.h"

namespace {

// Both are filled by createVm in each SetUp and read by every test; the stopper thread reads
// javaVm alone and passes a null environment.
JavaVM* javaVm = nullptr;
JNIEnv* jniEnv = nullptr;

// The VM's output goes to this process's stderr unchanged, whichever stream the VM names.
jint JNICALL vfprintfHook(FILE*, const char* format, va_list arguments) {
    return vfprintf(stderr, format, arguments);
}

// Nothing here ends the VM; a call means the test went wrong.
void JNICALL exitHook(jint status) {
    fprintf(stderr, "exit hook with %ld\n", static_cast<long>(status));
    ExitProcess(99);
}

void JNICALL abortHook() {
    fprintf(stderr, "abort hook\n");
    ExitProcess(98);
}

// Turns slashes into backslashes and prefixes a drive, so "/tmp/x" becomes "Z:\tmp\x".
std::string windowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

// Returns false if the library, its JNI_CreateJavaVM or the creation fails, so SetUp's ASSERT_TRUE
// ends the test before any invocation.
bool createVm() {
    std::string dll = windowsPath(KESTREL_STANDIN_DIR) + "\\" + KESTREL_STANDIN_DLL;
    HMODULE library = LoadLibraryA(dll.c_str());
    if (library == nullptr) return false;
    using CreateEntry = jint(JNICALL*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateEntry>(reinterpret_cast<void*>(GetProcAddress(library, "JNI_CreateJavaVM")));
    if (create == nullptr) return false;
    // Kept static because optionString is a non-const char* that must point at writable storage.
    static char classPath[] = "-Djava.class.path=" KESTREL_INVOKE_JAR;
    JavaVMOption options[] = {
        {classPath, nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(vfprintfHook)},
        {const_cast<char*>("abort"), reinterpret_cast<void*>(abortHook)},
        {const_cast<char*>("exit"), reinterpret_cast<void*>(exitHook)},
    };
    // The count 4 must match the entries of options above.
    JavaVMInitArgs initArgs{JNI_VERSION_1_2, 4, options, JNI_FALSE};
    return create(&javaVm, reinterpret_cast<void**>(&jniEnv), &initArgs) == JNI_OK;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Points the field at a heap copy of value.
void setText(char** field, const std::string& value) { *field = _strdup(value.c_str()); }

class InvokeStandinTest : public ::testing::Test {
protected:
    // Each test gets a fresh VM and a work directory named by the process id. stdoutFile and
    // stderrFile name the same log, so both streams land in one file.
    void SetUp() override {
        ASSERT_TRUE(createVm());
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        workDirectory = std::string(temp) + "kestrel-invoke-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(workDirectory.c_str(), nullptr);
        LauncherConfig& config = launcherConfig;
        config.useLaunchDirectory = false;
        config.chdirBeforeVm = false;
        setText(&config.workingDirectory, workDirectory);
        setText(&config.mainClass, "com/example/Report");
        setText(&config.staticArguments, "a b");
        setText(&config.appArguments, "default");
        setText(&config.stdoutFile, "logs\\app\\out.log");
        setText(&config.stderrFile, "logs\\app\\out.log");
        config.requiredJavaVersionValue = 0x10006;
    }
    std::string workDirectory;
};

// The two static arguments "a b" come before the two given ones, giving args=4. The given
// arguments replace appArguments, so "default" does not appear.
TEST_F(InvokeStandinTest, ALaunchWritesItsLogWithArgumentsAndProperties) {
    launcherConfig.stdoutMode = 1;
    launcherConfig.stderrMode = 1;
    char x[] = "x";
    char y[] = "y";
    char* arguments[] = {x, y};
    extractDir = _strdup("C:\\extracted");
    ASSERT_TRUE(invokeMain(javaVm, jniEnv, 2, arguments, false));
    std::string log = readFile(workDirectory + "\\logs\\app\\out.log");
    char executable[MAX_PATH];
    GetModuleFileNameA(nullptr, executable, sizeof executable);
    // Whole lines end in CR LF; the folders differ between machines.
    for (const std::string& text : std::vector<std::string>{
             "thread=main\r\n", "args=4\r\narg[0]=a\r\narg[1]=b\r\narg[2]=x\r\narg[3]=y\r\n",
             "user.dir=" + workDirectory + "\r\n", "kestrel.csidl.appdata=C:\\", "kestrel.csidl.local.appdata=C:\\",
             "kestrel.csidl.personal=C:\\", std::string("kestrel.exe.path=") + executable + "\r\n",
             "kestrel.extract.path=C:\\extracted\r\n", "to the error stream\r\n"}) {
        EXPECT_NE(log.find(text), std::string::npos) << text << " in\n" << log;
    }
    // A launch whose last argument is false sets no kestrel.service property.
    EXPECT_EQ(log.find("kestrel.service"), std::string::npos);
}

// The stand-in VM traces every FindClass: the properties look up
// java.lang.System once for all their rows, not once a row.
class TracedInvokeStandinTest : public InvokeStandinTest {
protected:
    // The trace variable is set only while the base SetUp creates the VM, and it is cleared
    // afterwards.
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        tracePath = std::string(temp) + "kestrel-invoke-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(tracePath.c_str());
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", tracePath.c_str());
        InvokeStandinTest::SetUp();
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
    }
    std::string tracePath;
};

TEST_F(TracedInvokeStandinTest, ThePropertiesLookUpSystemOnce) {
    launcherConfig.stdoutMode = 1;
    launcherConfig.stderrMode = 1;
    extractDir = _strdup("C:\\extracted");
    ASSERT_TRUE(invokeMain(javaVm, jniEnv, 0, nullptr, false));
    std::string trace = readFile(tracePath);
    size_t first = trace.find("property user.dir=");
    size_t last = trace.find("find-class com/example/Report");
    ASSERT_NE(first, std::string::npos) << trace;
    ASSERT_NE(last, std::string::npos) << trace;
    // From the last stream call to main's class: the property rows alone.
    size_t from = trace.rfind("set-", first);
    ASSERT_NE(from, std::string::npos) << trace;
    std::string rows = trace.substr(from, last - from);
    int lookups = 0;
    int properties = 0;
    for (size_t at = rows.find("find-class java/lang/System "); at != std::string::npos;
         at = rows.find("find-class java/lang/System ", at + 1)) {
        ++lookups;
    }
    for (size_t at = rows.find("\nproperty "); at != std::string::npos; at = rows.find("\nproperty ", at + 1)) ++properties;
    // There are six property rows in all, and java.lang.System is looked up only once across them.
    EXPECT_EQ(properties, 6) << rows;
    EXPECT_EQ(lookups, 1) << rows;
}

TEST_F(InvokeStandinTest, BothStreamsCapturedShareThePipe) {
    // The capture lock is initialised before any stream runs in mode 2.
    initialiseCaptureLock();
    launcherConfig.stdoutMode = 2;
    launcherConfig.stderrMode = 2;
    ASSERT_TRUE(invokeMain(javaVm, jniEnv, 0, nullptr, false));
    // Capturing both streams leaves stdoutMode at 2.
    EXPECT_EQ(launcherConfig.stdoutMode, 2);
    // The pipe is finished before capturedOutput is read, so the buffer holds everything written.
    finishOutputPipe();
    std::string captured(capturedOutput, static_cast<size_t>(capturedLength));
    // With no given arguments, appArguments "default" follows the static "a b", giving args=3.
    // rfind at position 0 checks that the capture starts with these lines.
    EXPECT_EQ(captured.rfind("thread=main\r\nargs=3\r\narg[0]=a\r\narg[1]=b\r\narg[2]=default\r\n", 0), 0u) << captured;
    EXPECT_NE(captured.find("to the error stream\r\n"), std::string::npos) << captured;
}

// The true flag marks this call as the stop call. It uses a null environment because this thread
// has none yet. The thread's exit code is 0 on success and 1 on failure.
DWORD WINAPI stopCall(LPVOID) {
    static char stop[] = "stop";
    static char* arguments[] = {stop};
    return invokeMain(javaVm, nullptr, 1, arguments, true) ? 0 : 1;
}

TEST_F(InvokeStandinTest, AStopCallRunsMainOnTheStopperThread) {
    setText(&launcherConfig.mainClass, "com/example/Service");
    setText(&launcherConfig.staticArguments, "");
    setText(&launcherConfig.stdoutFile, "service.log");
    launcherConfig.stdoutMode = 1;
    launcherConfig.stderrMode = 0;
    // The stopper thread starts before main is invoked. The expected log has main's "started" line
    // before the stopper's lines.
    HANDLE stopper = CreateThread(nullptr, 0, stopCall, nullptr, 0, nullptr);
    ASSERT_NE(stopper, nullptr);
    EXPECT_TRUE(invokeMain(javaVm, jniEnv, 0, nullptr, false));
    // This wait is bounded at 30 seconds, so a stop that never returns fails the test instead of
    // hanging it.
    ASSERT_EQ(WaitForSingleObject(stopper, 30000), WAIT_OBJECT_0);
    DWORD stopResult = 1;
    GetExitCodeThread(stopper, &stopResult);
    CloseHandle(stopper);
    // stopResult starts at 1, so a thread whose exit code cannot be read counts as a failure.
    EXPECT_EQ(stopResult, 0u);
    EXPECT_EQ(readFile(workDirectory + "\\service.log"),
              "thread=main\r\nstarted\r\nthread=Kestrel stopper thread\r\nstopped\r\n");
}

} // namespace
