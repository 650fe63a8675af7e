// The application's output through the launcher's capture pipe, against a
// bare copy of the same output through a pipe of the same kind.
//
// Both runs start a launcher whose main (on the stand-in VM) prints the same
// lines with System.out.println. The bare launcher leaves System.out alone, so
// it writes to the standard output this program hands it: the client end of a
// pipe made like the capture pipe (overlapped server, byte mode, no buffers),
// which a thread here reads into a large buffer and drops. The captured
// launcher sends System.out into its own capture pipe, read line by line by
// its reader thread into the capture buffer. Each figure is the time from the
// start of the launcher to its end, the median of three runs.
// Usage: run_capture_bench BARE.exe CAPTURED.exe MEGABYTES
#include <windows.h>

#include "bench/bench_median.h"
#include "bench/pipe_bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int rounds = 3;

// Seconds from the start of the launcher to its end; -1 when it failed.
double timeLaunch(const std::string& program, const char* megabytes, HANDLE standardOutput) {
    std::string commandLine = "\"" + program + "\" " + megabytes;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (standardOutput != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = standardOutput;
        startup.hStdError = standardOutput;
    }
    PROCESS_INFORMATION info{};
    double start = bench::nowSeconds();
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, standardOutput != nullptr, 0, nullptr, nullptr,
                        &startup, &info))
        return -1;
    WaitForSingleObject(info.hProcess, INFINITE);
    double seconds = bench::nowSeconds() - start;
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code == 0 ? seconds : -1;
}

double timeBare(const std::string& program, const char* megabytes) {
    char name[64];
    snprintf(name, sizeof name, "\\\\.\\pipe\\kestrel-bench-%lu", GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) return -1;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE client = CreateFileA(name, GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) return -1;
    HANDLE reader = CreateThread(nullptr, 0, bench::drainPipe, server, 0, nullptr);
    double seconds = timeLaunch(program, megabytes, client);
    // The reader ends once the last client handle, ours, is closed.
    CloseHandle(client);
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
    CloseHandle(server);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: run_capture_bench BARE.exe CAPTURED.exe MEGABYTES\n");
        return 2;
    }
    std::vector<double> bare, captured;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(timeBare(argv[1], argv[3]));
        captured.push_back(timeLaunch(argv[2], argv[3], nullptr));
    }
    if (*std::min_element(bare.begin(), bare.end()) < 0 || *std::min_element(captured.begin(), captured.end()) < 0) {
        fprintf(stderr, "run_capture_bench: a launch failed\n");
        return 1;
    }
    double megabytes = atof(argv[3]);
    double bareSeconds = bench::median(bare);
    double capturedSeconds = bench::median(captured);
    printf("%s MB printed by main in 100-byte lines, median of %d launches\n", argv[3], rounds);
    printf("bare pipe copy:     %.3f s (%.1f MB/s)\n", bareSeconds, megabytes / bareSeconds);
    printf("capture pipe:       %.3f s (%.1f MB/s)\n", capturedSeconds, megabytes / capturedSeconds);
    printf("throughput ratio:   %.2f (goal at least 0.5)\n", bareSeconds / capturedSeconds);
    return 0;
}
