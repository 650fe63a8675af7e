// A Kestrel service against a bare service program of ours, both on the
// stand-in VM with the same scripted main (it writes a marker file, then
// waits to be stopped through System.exit). Times from StartServiceA to the
// RUNNING state and to the marker, and from the stop control to the STOPPED
// state. Prints figures only.
//   kestrel_service_bench [RUNS]          the driver (installs, runs and removes both services)
//   kestrel_service_bench --bare-service  the bare service, as the service manager starts it
// The bare service does what the launcher's service mode does, without the
// configuration: event source, handler, "started" event, START_PENDING, a
// worker that creates the VM, reports RUNNING and calls main, a stopper that
// calls System.exit(0), an exit hook that hands over to the main routine for
// the STOPPED report.
// kestrel_service_bench_gui is the same bare service as a GUI program that
// imports what the launcher imports: under Wine a GUI process in a service
// starts a desktop of its own for user32, which the console one never does.
#include <jni.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "bench/bench_median.h"

namespace {

#ifdef KESTREL_BENCH_GUI
const char bareName[] = "KestrelBareGuiBench-" KESTREL_BENCH_ARCH;
#else
const char bareName[] = "KestrelBareBench-" KESTREL_BENCH_ARCH;
#endif
const char bareGuiName[] = "KestrelBareGuiBench-" KESTREL_BENCH_ARCH;
const char kestrelName[] = "KestrelBench-" KESTREL_BENCH_ARCH;

// The bare service.
SERVICE_STATUS_HANDLE statusHandle;
SERVICE_STATUS status = {SERVICE_WIN32_OWN_PROCESS, 0, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, 0, 0, 0, 0};
HANDLE stopEvent;
HANDLE eventSource;
JavaVM* vm;
volatile LONG mainFinished;

void reportState(DWORD state, DWORD waitHint) {
    status.dwCurrentState = state;
    status.dwWaitHint = waitHint;
    SetServiceStatus(statusHandle, &status);
}

void logInfo(const char* text) { ReportEventA(eventSource, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, &text, nullptr); }

jint JNICALL vfprintfHook(FILE*, const char* format, va_list arguments) { return vfprintf(stderr, format, arguments); }
void JNICALL abortHook() { ExitProcess(1); }
void JNICALL exitHook(jint exitStatus) {
    SetEvent(stopEvent);
    while (InterlockedCompareExchange(&mainFinished, 0, 0) == 0) Sleep(100);
    ExitProcess(static_cast<UINT>(exitStatus));
}

DWORD WINAPI worker(void*) {
    HMODULE library = LoadLibraryA(KESTREL_BENCH_JVM);
    using CreateEntry = jint(JNICALL*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateEntry>(reinterpret_cast<void*>(GetProcAddress(library, "JNI_CreateJavaVM")));
    std::string classPath = std::string("-Djava.class.path=") + KESTREL_BENCH_CLASSES;
    JavaVMOption options[] = {{const_cast<char*>("vfprintf"), reinterpret_cast<void*>(vfprintfHook)},
                              {const_cast<char*>("abort"), reinterpret_cast<void*>(abortHook)},
                              {const_cast<char*>("exit"), reinterpret_cast<void*>(exitHook)},
                              {&classPath[0], nullptr}};
    JavaVMInitArgs arguments{JNI_VERSION_1_2, 4, options, JNI_FALSE};
    JNIEnv* env;
    if (create == nullptr || create(&vm, reinterpret_cast<void**>(&env), &arguments) != JNI_OK) {
        SetEvent(stopEvent);
        return 0;
    }
    reportState(SERVICE_RUNNING, 0);
    std::string className = KESTREL_BENCH_CLASS;
    std::replace(className.begin(), className.end(), '.', '/');
    jclass mainClass = env->FindClass(className.c_str());
    jmethodID main = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    jobjectArray noArguments = env->NewObjectArray(0, env->FindClass("java/lang/String"), nullptr);
    env->CallStaticVoidMethod(mainClass, main, noArguments);
    vm->DetachCurrentThread();
    vm->DestroyJavaVM();
    SetEvent(stopEvent);
    return 0;
}

DWORD WINAPI stopper(void*) {
    JNIEnv* env;
    JavaVMAttachArgs attach{JNI_VERSION_1_2, const_cast<char*>("Kestrel stopper thread"), nullptr};
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &attach) != JNI_OK) return 0;
    jclass system = env->FindClass("java/lang/System");
    env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "exit", "(I)V"), static_cast<jint>(0));
    vm->DetachCurrentThread();
    return 0;
}

void WINAPI bareHandler(DWORD control) {
    if (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_SHUTDOWN) {
        SetServiceStatus(statusHandle, &status);
        return;
    }
    reportState(SERVICE_STOP_PENDING, 40000);
    CloseHandle(CreateThread(nullptr, 0, stopper, nullptr, 0, nullptr));
}

void WINAPI bareServiceMain(DWORD, LPSTR*) {
    eventSource = RegisterEventSourceA(nullptr, bareName);
    statusHandle = RegisterServiceCtrlHandlerA(bareName, bareHandler);
    logInfo("The bare service has started.");
    reportState(SERVICE_START_PENDING, 30000);
    stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, worker, nullptr, 0, nullptr));
    WaitForSingleObject(stopEvent, INFINITE);
    logInfo("The bare service has stopped.");
    reportState(SERVICE_STOPPED, 0);
    DeregisterEventSource(eventSource);
    InterlockedExchange(&mainFinished, 1);
}

int runBareService() {
#ifdef KESTREL_BENCH_GUI
    // The GUI service imports the system libraries the launcher imports.
    static void* volatile imports[] = {reinterpret_cast<void*>(MessageBoxA), reinterpret_cast<void*>(GetStockObject)};
    (void)imports;
#endif
    SERVICE_TABLE_ENTRYA table[] = {{const_cast<char*>(bareName), bareServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}

#ifndef KESTREL_BENCH_GUI
// The driver.
double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool waitForState(SC_HANDLE service, DWORD state) {
    for (double end = nowMs() + 30000; nowMs() < end; Sleep(1)) {
        SERVICE_STATUS current;
        if (QueryServiceStatus(service, &current) && current.dwCurrentState == state) return true;
    }
    return false;
}

bool waitForMarker() {
    for (double end = nowMs() + 30000; nowMs() < end; Sleep(1)) {
        if (GetFileAttributesA(KESTREL_BENCH_MARKER) != INVALID_FILE_ATTRIBUTES) return true;
    }
    return false;
}

DWORD processOf(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS process{};
    DWORD needed = 0;
    QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&process), sizeof process, &needed);
    return process.dwProcessId;
}

struct Run {
    double running;
    double mainRunning;
    double stopped;
};

// One start and stop; false when a state never came. Waits, untimed, for the
// process to end before the next start.
bool timeRun(SC_HANDLE service, Run* run) {
    DeleteFileA(KESTREL_BENCH_MARKER);
    double start = nowMs();
    if (!StartServiceA(service, 0, nullptr) || !waitForState(service, SERVICE_RUNNING)) return false;
    run->running = nowMs() - start;
    if (!waitForMarker()) return false;
    run->mainRunning = nowMs() - start;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processOf(service));
    SERVICE_STATUS current;
    double stop = nowMs();
    bool stopped = ControlService(service, SERVICE_CONTROL_STOP, &current) && waitForState(service, SERVICE_STOPPED);
    run->stopped = nowMs() - stop;
    if (process != nullptr) {
        WaitForSingleObject(process, 30000);
        CloseHandle(process);
    }
    return stopped;
}

void removeService(SC_HANDLE manager, const char* name) {
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS);
    if (service == nullptr) return;
    SERVICE_STATUS current;
    ControlService(service, SERVICE_CONTROL_STOP, &current);
    waitForState(service, SERVICE_STOPPED);
    DeleteService(service);
    CloseServiceHandle(service);
}

SC_HANDLE createService(SC_HANDLE manager, const char* name, const std::string& commandLine) {
    removeService(manager, name);
    return CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                          SERVICE_ERROR_NORMAL, commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

double medianOf(const std::vector<Run>& runs, double Run::*field) {
    std::vector<double> times;
    for (const Run& run : runs) times.push_back(run.*field);
    return bench::median(times);
}

void printFigure(const char* what, const std::vector<Run>* runs, double Run::*field) {
    double kestrel = medianOf(runs[0], field);
    double bare = medianOf(runs[1], field);
    double bareGui = medianOf(runs[2], field);
    printf("%-22s Kestrel %6.1f ms; bare %6.1f ms, ratio %.3f (goal <= 1.1); bare GUI %6.1f ms, ratio %.3f\n", what,
           kestrel, bare, kestrel / bare, bareGui, kestrel / bareGui);
}

int drive(int runs) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
        printf("no service manager (%lu)\n", GetLastError());
        return 1;
    }
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string selfPath = self;
    std::string guiHost = selfPath.substr(0, selfPath.rfind('\\') + 1) + "kestrel_service_bench_gui.exe";
    const char* names[] = {kestrelName, bareName, bareGuiName};
    // The command line the install switch writes, and the bare services.
    SC_HANDLE services[] = {
        createService(manager, kestrelName, std::string("\"") + KESTREL_BENCH_LAUNCHER + "\" -startlauncherinservicemode"),
        createService(manager, bareName, "\"" + selfPath + "\" --bare-service"),
        createService(manager, bareGuiName, "\"" + guiHost + "\" --bare-service"),
    };
    int result = 0;
    for (SC_HANDLE service : services) {
        if (service == nullptr) result = 1;
    }
    if (result != 0) printf("the services cannot be created (%lu)\n", GetLastError());
    std::vector<Run> runsOf[3];
    // The first round warms all up and is not counted.
    for (int i = 0; result == 0 && i <= runs; ++i) {
        for (int k = 0; result == 0 && k < 3; ++k) {
            Run run{};
            if (!timeRun(services[k], &run)) {
                printf("run %d of %s failed (%lu)\n", i, names[k], GetLastError());
                result = 1;
            } else if (i > 0) {
                runsOf[k].push_back(run);
            }
        }
    }
    if (result == 0) {
        printf("runs: %d (medians)\n", runs);
        printFigure("start to RUNNING", runsOf, &Run::running);
        printFigure("start to main running", runsOf, &Run::mainRunning);
        printFigure("stop to STOPPED", runsOf, &Run::stopped);
    }
    for (int k = 0; k < 3; ++k) {
        if (services[k] != nullptr) CloseServiceHandle(services[k]);
        removeService(manager, names[k]);
    }
    DeleteFileA(KESTREL_BENCH_MARKER);
    CloseServiceHandle(manager);
    return result;
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--bare-service") == 0) return runBareService();
#ifdef KESTREL_BENCH_GUI
    return 2;
#else
    int runs = argc > 1 ? atoi(argv[1]) : 10;
    return drive(runs < 1 ? 1 : runs);
#endif
}
