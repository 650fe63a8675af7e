// Warm start-up of launchers that carry different archives: the time from
// CreateProcess to the launcher's call of JNI_CreateJavaVM, and the peak
// working set and private bytes at that call, as noted by the probe VM
// (startup_probe_vm.cpp). Each launcher runs once first, which extracts its
// JARs; the timed runs then find every file up to date. The launchers take
// turns, so that a disturbance of the machine falls on all of them alike, and
// each one's time is also given against the first launcher's as the median of
// the differences within a turn, which a busy machine moves much less than
// the times themselves. Prints figures only.
//   kestrel_startup_bench RUNS NAME=LAUNCHER.exe...
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "bench/bench_median.h"

namespace {

struct Note {
    long long counter = 0;
    unsigned long long peakWorkingSet = 0;
    unsigned long long peakPrivate = 0;
};

struct Launcher {
    std::string name;
    std::string path;
    std::vector<double> milliseconds;
    std::vector<double> workingSetKib;
    std::vector<double> privateKib;
};

std::string notePath() {
    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    return std::string(directory) + "startup-note-" + std::to_string(GetCurrentProcessId()) + ".txt";
}

bool readNote(const std::string& path, Note& note) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bool read = fscanf(file, "%lld %llu %llu", &note.counter, &note.peakWorkingSet, &note.peakPrivate) == 3;
    fclose(file);
    return read;
}

// One launch until the process has ended; false when it did not reach the
// probe VM or did not end with 0.
bool timedRun(Launcher& launcher, const std::string& note, bool record) {
    DeleteFileA(note.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = "\"" + launcher.path + "\"";
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &process))
        return false;
    DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Note reached;
    if (waited != WAIT_OBJECT_0 || code != 0 || !readNote(note, reached)) return false;
    if (!record) return true;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    launcher.milliseconds.push_back(1000.0 * static_cast<double>(reached.counter - start.QuadPart) /
                                    static_cast<double>(frequency.QuadPart));
    launcher.workingSetKib.push_back(static_cast<double>(reached.peakWorkingSet) / 1024.0);
    launcher.privateKib.push_back(static_cast<double>(reached.peakPrivate) / 1024.0);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: kestrel_startup_bench RUNS NAME=LAUNCHER.exe...\n");
        return 2;
    }
    int runs = std::max(1, atoi(argv[1]));
    std::vector<Launcher> launchers;
    for (int i = 2; i < argc; ++i) {
        std::string argument = argv[i];
        size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            fprintf(stderr, "kestrel_startup_bench: %s is no NAME=LAUNCHER.exe\n", argv[i]);
            return 2;
        }
        launchers.push_back({argument.substr(0, equals), argument.substr(equals + 1), {}, {}, {}});
    }
    std::string note = notePath();
    SetEnvironmentVariableA("KESTREL_STARTUP_NOTE", note.c_str());
    for (int round = -1; round < runs; ++round) {
        for (Launcher& launcher : launchers) {
            if (!timedRun(launcher, note, round >= 0)) {
                printf("a run of %s failed\n", launcher.name.c_str());
                return 1;
            }
        }
    }
    DeleteFileA(note.c_str());
    const Launcher& first = launchers.front();
    for (const Launcher& launcher : launchers) {
        printf("warm start %s: %.1f ms to JNI_CreateJavaVM, peak working set %.0f KiB, peak private %.0f KiB "
               "(medians of %d)",
               launcher.name.c_str(), bench::median(launcher.milliseconds), bench::median(launcher.workingSetKib),
               bench::median(launcher.privateKib), runs);
        if (&launcher != &first) {
            std::vector<double> differences;
            for (int i = 0; i < runs; ++i) differences.push_back(launcher.milliseconds[i] - first.milliseconds[i]);
            printf("; %+.1f ms against %s (median of the differences in each turn)", bench::median(differences),
                   first.name.c_str());
        }
        printf("\n");
    }
    return 0;
}
