// The jvm.dll of the warm start-up benchmark: JNI_CreateJavaVM notes the
// moment it was called and the process's memory, then ends the process. So
// the figures hold the launcher's start-up alone, without any VM's own work.
// The note goes to the file named by KESTREL_STARTUP_NOTE, one line a call:
// "<performance counter> <peak working set> <peak private bytes>".
#include <jni.h>
#include <windows.h>
#include <psapi.h>

#include <cstdio>

extern "C" JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM**, void**, void*) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("KESTREL_STARTUP_NOTE", path, sizeof path);
    if (length == 0 || length >= sizeof path) ExitProcess(2);
    FILE* note = fopen(path, "ab");
    if (note == nullptr) ExitProcess(3);
    fprintf(note, "%lld %llu %llu\n", static_cast<long long>(now.QuadPart),
            static_cast<unsigned long long>(memory.PeakWorkingSetSize),
            static_cast<unsigned long long>(memory.PeakPagefileUsage));
    fclose(note);
    ExitProcess(0);
}

extern "C" JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void*) { return JNI_OK; }
