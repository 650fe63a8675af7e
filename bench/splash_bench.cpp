// The splash's cost to start-up: the same launcher on the stand-in VM with
// the splash on (timed, with a bitmap) and off, whose main writes a file and
// calls System.exit(0). Runs each alternately and prints the medians of
// process start to main running (the file appears). Prints figures only.
//   kestrel_splash_bench [RUNS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
#include "bench/bench_median.h"

namespace {

double runOnce(const char* executable) {
    char line[MAX_PATH + 2];
    _snprintf(line, sizeof line, "\"%s\"", executable);
    line[sizeof line - 1] = '\0';
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    DeleteFileA(KESTREL_BENCH_MAIN_RAN);
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return -1;
    while (GetFileAttributesA(KESTREL_BENCH_MAIN_RAN) == INVALID_FILE_ATTRIBUTES &&
           WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        Sleep(0);
    }
    QueryPerformanceCounter(&end);
    WaitForSingleObject(info.hProcess, 30000);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    if (code != 0) return -1;
    return 1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart);
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 20;
    std::vector<double> off, on;
    runOnce(KESTREL_BENCH_SPLASH_OFF);  // warms the file cache and the server
    for (int i = 0; i < runs; ++i) {
        double a = runOnce(KESTREL_BENCH_SPLASH_OFF);
        double b = runOnce(KESTREL_BENCH_SPLASH_ON);
        if (a < 0 || b < 0) {
            fprintf(stderr, "a launch failed\n");
            return 1;
        }
        off.push_back(a);
        on.push_back(b);
    }
    printf("start to main, median of %d: splash off %.1f ms, splash on %.1f ms, cost %+.1f ms (goal: within 5 ms)\n",
           runs, bench::median(off), bench::median(on), bench::median(on) - bench::median(off));
    return 0;
}
