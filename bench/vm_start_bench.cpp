// Start-up to a running VM: the launcher (five JARs already up to date beside
// it) against a bare host program that loads the same jvm.dll, creates the VM
// with the same options and calls the same main. Both mains call
// System.exit(0) at once, so the two runs differ only in what comes before
// the VM exists. Prints figures only.
//   kestrel_vm_start_bench [RUNS]          the driver
//   kestrel_vm_start_bench --bare OPTIONS  the bare host (OPTIONS: a file, one option a line)
// kestrel_vm_start_bench_gui is the same bare host as a GUI program that
// imports what the launcher imports: under Wine, user32 alone costs a GUI
// process some 25 ms at start.
#include <jni.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "bench/bench_median.h"

namespace {

jint JNICALL vfprintfHook(FILE*, const char* format, va_list arguments) { return vfprintf(stderr, format, arguments); }
void JNICALL abortHook() { abort(); }
void JNICALL exitHook(jint status) { exit(status); }

std::vector<std::string> lines(const char* path) {
    std::vector<std::string> found;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return found;
    char line[32768];
    while (fgets(line, sizeof line, file) != nullptr) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        found.push_back(text);
    }
    fclose(file);
    return found;
}

int bareHost(const char* optionFile) {
#ifdef KESTREL_BENCH_GUI
    // The GUI host imports the system libraries the launcher imports.
    static void* volatile imports[] = {reinterpret_cast<void*>(MessageBoxA), reinterpret_cast<void*>(GetStockObject),
                                       reinterpret_cast<void*>(RegOpenKeyExA)};
    (void)imports;
#endif
    std::vector<std::string> texts = lines(optionFile);
    HMODULE library = LoadLibraryA(KESTREL_BENCH_JVM);
    using CreateEntry = jint(JNICALL*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateEntry>(reinterpret_cast<void*>(GetProcAddress(library, "JNI_CreateJavaVM")));
    if (create == nullptr || GetProcAddress(library, "JNI_GetDefaultJavaVMInitArgs") == nullptr) return 2;
    std::vector<JavaVMOption> options = {{const_cast<char*>("vfprintf"), reinterpret_cast<void*>(vfprintfHook)},
                                         {const_cast<char*>("abort"), reinterpret_cast<void*>(abortHook)},
                                         {const_cast<char*>("exit"), reinterpret_cast<void*>(exitHook)}};
    for (std::string& text : texts) options.push_back({&text[0], nullptr});
    JavaVMInitArgs arguments{JNI_VERSION_1_2, static_cast<jint>(options.size()), options.data(), JNI_FALSE};
    JavaVM* vm;
    JNIEnv* env;
    if (create(&vm, reinterpret_cast<void**>(&env), &arguments) != JNI_OK) return 3;
    std::string className = KESTREL_BENCH_CLASS;
    std::replace(className.begin(), className.end(), '.', '/');
    jclass mainClass = env->FindClass(className.c_str());
    if (mainClass == nullptr) return 4;
    jmethodID main = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    jobjectArray noArguments = env->NewObjectArray(0, env->FindClass("java/lang/String"), nullptr);
    env->CallStaticVoidMethod(mainClass, main, noArguments);
    return 5;
}

#ifndef KESTREL_BENCH_GUI
// Milliseconds from CreateProcess until the process has ended; negative when
// it failed or did not end with 0.
double timedRun(const std::string& commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = commandLine;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &process))
        return -1;
    DWORD waited = WaitForSingleObject(process.hProcess, 30000);
    QueryPerformanceCounter(&end);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0 || code != 0) return -1;
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string temporaryFile(const char* name) {
    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    return std::string(directory) + name + std::to_string(GetCurrentProcessId()) + ".txt";
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--bare") == 0) return bareHost(argv[2]);
#ifndef KESTREL_BENCH_GUI
    int runs = argc > 1 ? atoi(argv[1]) : 20;
    if (runs < 1) runs = 1;

    // A first run extracts the JARs and records the options the launcher
    // gives the VM; the bare host gets the same ones.
    std::string trace = temporaryFile("vm-bench-trace");
    std::string optionFile = temporaryFile("vm-bench-options");
    SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", trace.c_str());
    std::string launcher = std::string("\"") + KESTREL_BENCH_LAUNCHER + "\"";
    if (timedRun(launcher) < 0) {
        printf("the launcher did not run\n");
        return 1;
    }
    SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
    FILE* options = fopen(optionFile.c_str(), "wb");
    int optionCount = 0;
    for (const std::string& line : lines(trace.c_str())) {
        if (line.compare(0, 7, "option ") != 0 || line.find(" +extraInfo") != std::string::npos) continue;
        fprintf(options, "%s\n", line.substr(line.find(' ', 7) + 1).c_str());
        ++optionCount;
    }
    fclose(options);
    DeleteFileA(trace.c_str());

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string selfPath = self;
    std::string guiHost = selfPath.substr(0, selfPath.rfind('\\') + 1) + "kestrel_vm_start_bench_gui.exe";
    std::string bare = "\"" + selfPath + "\" --bare \"" + optionFile + "\"";
    std::string bareGui = "\"" + guiHost + "\" --bare \"" + optionFile + "\"";
    std::vector<double> launcherTimes, bareTimes, bareGuiTimes;
    for (int i = 0; i < runs; ++i) {
        double launched = timedRun(launcher);
        double bareRun = timedRun(bare);
        double bareGuiRun = timedRun(bareGui);
        if (launched < 0 || bareRun < 0 || bareGuiRun < 0) {
            printf("a run failed (launcher %.1f, bare %.1f, bare GUI %.1f)\n", launched, bareRun, bareGuiRun);
            return 1;
        }
        launcherTimes.push_back(launched);
        bareTimes.push_back(bareRun);
        bareGuiTimes.push_back(bareGuiRun);
    }
    DeleteFileA(optionFile.c_str());
    double launcherMedian = bench::median(launcherTimes);
    double bareMedian = bench::median(bareTimes);
    double bareGuiMedian = bench::median(bareGuiTimes);
    printf("runs: %d, VM options besides the hooks: %d\n", runs, optionCount);
    printf("launcher, start to running VM (median): %.1f ms\n", launcherMedian);
    printf("bare console host (median): %.1f ms, ratio %.3f (goal <= 1.05)\n", bareMedian, launcherMedian / bareMedian);
    printf("bare GUI host with the launcher's system imports (median): %.1f ms, ratio %.3f\n", bareGuiMedian,
           launcherMedian / bareGuiMedian);
    return 0;
#endif
}
