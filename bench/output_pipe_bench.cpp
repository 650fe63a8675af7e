// Prints the throughput of the output pipe's reader (lines into the capture
// buffer) as a ratio to a bare copy of the same bytes through a pipe of the
// same kind in the same run, and how many allocations the reader made.
// Usage: output_pipe_bench [MEGABYTES], 10 when not given
#include <windows.h>

#include "bench/bench_median.h"
#include "bench/pipe_bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "invoke/output_pipe_win.h"
#include "invoke/standard_streams_win.h"
#include "ui/captured_output.h"

extern "C" void* __real_malloc(size_t size);

namespace {

volatile LONG allocations = 0;
constexpr int lineLength = 100;
constexpr int rounds = 3;

// The application's side: one write per line, as PrintStream.println makes them.
struct Writer {
    HANDLE client;
    long long bytes;
};

DWORD WINAPI writeLines(LPVOID parameter) {
    const Writer* writer = static_cast<const Writer*>(parameter);
    char line[lineLength];
    for (int i = 0; i < lineLength - 2; ++i) line[i] = static_cast<char>('a' + i % 26);
    line[lineLength - 2] = '\r';
    line[lineLength - 1] = '\n';
    DWORD written;
    for (long long sent = 0; sent < writer->bytes; sent += lineLength)
        WriteFile(writer->client, line, lineLength, &written, nullptr);
    CloseHandle(writer->client);
    return 0;
}

// Seconds for the bytes to pass from the writer through a new pipe to reader.
// As in a launch, the client end is open before the reader starts.
double timePass(LPTHREAD_START_ROUTINE reader, long long bytes) {
    HANDLE pipe = createOutputPipe();
    if (pipe == INVALID_HANDLE_VALUE) return -1;
    Writer writer{CreateFileA(outputPipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), bytes};
    if (writer.client == INVALID_HANDLE_VALUE) return -1;
    double start = bench::nowSeconds();
    HANDLE threads[2] = {CreateThread(nullptr, 0, reader, pipe, 0, nullptr),
                         CreateThread(nullptr, 0, writeLines, &writer, 0, nullptr)};
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    double seconds = bench::nowSeconds() - start;
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    CloseHandle(pipe);
    return seconds;
}

} // namespace

// Counts every allocation of the process.
extern "C" void* __wrap_malloc(size_t size) {
    InterlockedIncrement(&allocations);
    return __real_malloc(size);
}

int main(int argc, char** argv) {
    long long megabytes = argc > 1 ? atoll(argv[1]) : 10;
    long long bytes = megabytes * 1000 * 1000;
    initialiseCaptureLock();
    std::vector<double> bare, captured;
    // Starting threads allocates too: the bare pass shows how much.
    LONG bareAllocations = 0, readerAllocations = 0;
    for (int round = 0; round < rounds; ++round) {
        LONG before = allocations;
        bare.push_back(timePass(bench::drainPipe, bytes));
        bareAllocations += allocations - before;
        before = allocations;
        captured.push_back(timePass(readOutputPipe, bytes));
        readerAllocations += allocations - before;
    }
    double bareSeconds = bench::median(bare);
    double capturedSeconds = bench::median(captured);
    printf("%lld MB in %d-byte lines, median of %d rounds\n", megabytes, lineLength, rounds);
    printf("bare copy:          %.3f s (%.1f MB/s)\n", bareSeconds, megabytes / bareSeconds);
    printf("capture reader:     %.3f s (%.1f MB/s)\n", capturedSeconds, megabytes / capturedSeconds);
    printf("throughput ratio:   %.2f (goal at least 0.5)\n", bareSeconds / capturedSeconds);
    printf("allocations per pass: bare %.1f, capture %.1f, over %lld reads or more (goal 0 per read)\n",
           static_cast<double>(bareAllocations) / rounds, static_cast<double>(readerAllocations) / rounds,
           bytes / 1024);
    return 0;
}
