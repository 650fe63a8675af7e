// A later start's hand-over: the time from its process creation to the
// running instance's method being called (the method writes a file), against
// a bare pair of programs doing the same pipe round trip (a client that lets
// the server take the foreground, sends the same message and waits for the answer, and a server thread here that
// writes the file and answers). Runs each alternately and prints the medians.
// Prints figures only.
//   kestrel_hand_over_bench [RUNS]
//   kestrel_hand_over_bench --client PIPE ARGUMENT   (the bare client)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "handover/hand_over_message.h"
#include "handover/pipe_name.h"
#include "handover/pipe_security_win.h"
#include "bench/bench_median.h"

namespace {

const char barePipe[] = "\\\\.\\pipe\\kestrel-hand-over-bench-bare";

// The bare client: the same message a later start sends, then the answer.
int bareClient(const char* pipeName, const char* argument) {
    wchar_t directory[MAX_PATH];
    DWORD directoryLength = GetCurrentDirectoryW(MAX_PATH, directory);
    wchar_t wideArgument[MAX_PATH];
    int argumentLength = MultiByteToWideChar(CP_UTF8, 0, argument, -1, wideArgument, MAX_PATH) - 1;
    const char16_t* texts[] = {reinterpret_cast<const char16_t*>(directory),
                               reinterpret_cast<const char16_t*>(wideArgument)};
    uint32_t lengths[] = {directoryLength, static_cast<uint32_t>(argumentLength)};
    std::vector<unsigned char> message(writeHandOverMessage(texts, lengths, 2, nullptr));
    writeHandOverMessage(texts, lengths, 2, message.data());
    HANDLE pipe = INVALID_HANDLE_VALUE;
    while ((pipe = CreateFileA(pipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) ==
           INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeA(pipeName, 5000)) return 1;
    }
    // As a later start does: the server may take the foreground.
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipe, &server)) AllowSetForegroundWindow(server);
    DWORD moved = 0;
    unsigned char answer = 0;
    bool ok = WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &moved, nullptr) &&
              ReadFile(pipe, &answer, 1, &moved, nullptr) && answer == handOverAccepted;
    CloseHandle(pipe);
    return ok ? 0 : 1;
}

bool readAll(HANDLE pipe, unsigned char* buffer, DWORD size) {
    DWORD done = 0;
    while (done < size) {
        DWORD moved = 0;
        if (!ReadFile(pipe, buffer + done, size - done, &moved, nullptr) || moved == 0) return false;
        done += moved;
    }
    return true;
}

HANDLE newBarePipe() {
    return CreateNamedPipeA(barePipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 4096,
                            4096, 0, nullptr);
}

// Reads one message, "calls the method" (writes the file) and answers.
void serveBareClient(HANDLE pipe) {
    unsigned char header[handOverHeaderBytes];
    size_t bodyLength = 0;
    if (!readAll(pipe, header, sizeof header) ||
        readHandOverHeader(header, sizeof header, &bodyLength) != HandOverFault::none) {
        return;
    }
    std::vector<unsigned char> body(bodyLength);
    uint32_t count = 0;
    if (!readAll(pipe, body.data(), static_cast<DWORD>(bodyLength)) ||
        checkHandOverBody(body.data(), body.size(), &count) != HandOverFault::none) {
        return;
    }
    HANDLE file = CreateFileA(KESTREL_BENCH_CALLED, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    unsigned char answer = handOverAccepted;
    DWORD moved = 0;
    WriteFile(pipe, &answer, 1, &moved, nullptr);
}

// The bare server. The next instance is made as soon as a client connects, so
// a client started right after the last one ended always finds one waiting.
DWORD WINAPI bareServer(void*) {
    HANDLE pipe = newBarePipe();
    while (pipe != INVALID_HANDLE_VALUE) {
        bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
        HANDLE next = newBarePipe();
        if (connected) serveBareClient(pipe);
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
        pipe = next;
    }
    return 1;
}

// What one timed start gave: the milliseconds from its creation to the file's
// appearance, or why it failed.
struct Run {
    double ms = -1;
    std::string failure;
};

BOOL CALLBACK findBoxText(HWND window, LPARAM parameter) {
    auto* found = reinterpret_cast<std::pair<DWORD, std::string>*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != found->first || !IsWindowVisible(window)) return TRUE;
    char text[512] = "";
    if (GetDlgItemTextA(window, 0xFFFF, text, sizeof text) == 0) GetWindowTextA(window, text, sizeof text);
    found->second = text;
    return FALSE;
}

// The text of a box the process shows, so a failed start says what it told
// the user; empty when it shows none.
std::string shownBox(DWORD processId) {
    std::pair<DWORD, std::string> found{processId, ""};
    EnumWindows(findBoxText, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

// Starts commandLine and times its creation to the file's appearance; the
// start must end with 0 and the file must be there.
Run runOnce(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    DeleteFileA(KESTREL_BENCH_CALLED);
    QueryPerformanceCounter(&begin);
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return {-1, "could not be started (error " + std::to_string(GetLastError()) + ")"};
    }
    // Bounded: a start that shows a box instead never ends by itself.
    DWORD started = GetTickCount();
    while (GetFileAttributesA(KESTREL_BENCH_CALLED) == INVALID_FILE_ATTRIBUTES &&
           WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT && GetTickCount() - started < 15000) {
        Sleep(0);
    }
    QueryPerformanceCounter(&end);
    bool ended = WaitForSingleObject(info.hProcess, 15000) == WAIT_OBJECT_0;
    std::string box = ended ? "" : shownBox(info.dwProcessId);
    if (!ended) TerminateProcess(info.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    bool called = GetFileAttributesA(KESTREL_BENCH_CALLED) != INVALID_FILE_ATTRIBUTES;
    std::string method = called ? "the method was called" : "the method was not called";
    if (!ended) {
        return {-1, "did not end within 15 s, " + method + (box.empty() ? "" : ", showing \"" + box + "\"")};
    }
    if (code != 0) return {-1, "ended with exit code " + std::to_string(code) + ", " + method};
    if (!called) return {-1, "ended with 0, but " + method};
    return {1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart), ""};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--client") == 0) return bareClient(argv[2], argv[3]);
    int runs = argc > 1 ? atoi(argv[1]) : 20;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string bare = std::string("\"") + self + "\" --client " + barePipe + " document.txt";
    std::string later = std::string("\"") + KESTREL_BENCH_LAUNCHER + "\" document.txt";

    HANDLE server = CreateThread(nullptr, 0, bareServer, nullptr, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION first{};
    std::string firstLine = std::string("\"") + KESTREL_BENCH_LAUNCHER + "\"";
    if (server == nullptr ||
        !CreateProcessA(nullptr, &firstLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &first)) {
        fprintf(stderr, "the running instance could not be started\n");
        return 1;
    }
    // Later starts begin once the instance listens: one started too early
    // would take the single-instance mutex itself.
    char sid[256];
    char pipeName[256];
    bool listening = currentUserSidText(sid, sizeof sid) &&
                     formatHandOverPipeName(pipeName, sizeof pipeName, KESTREL_BENCH_INSTANCE, sid, currentSessionId());
    DWORD waited = GetTickCount();
    while (listening && !WaitNamedPipeA(pipeName, 100)) {
        if (GetTickCount() - waited > 30000) listening = false;
        Sleep(10);
    }
    if (!listening) {
        TerminateProcess(first.hProcess, 0);
        fprintf(stderr, "the running instance does not listen\n");
        return 1;
    }
    // Warms the file cache; a failed warm-up start is tried again.
    std::string failure;
    Run warm;
    for (int tries = 0; tries < 20 && warm.ms < 0; ++tries) {
        warm = runOnce(later);
        if (warm.ms < 0) fprintf(stderr, "warm-up start %d: the later start %s\n", tries + 1, warm.failure.c_str());
    }
    if (warm.ms < 0) failure = "every warm-up start failed";
    runOnce(bare);
    std::vector<double> kestrel, pair;
    for (int i = 0; i < runs && failure.empty(); ++i) {
        Run a = runOnce(bare);
        Run b = a.ms < 0 ? a : runOnce(later);
        if (a.ms < 0) failure = "run " + std::to_string(i + 1) + ": the bare client " + a.failure;
        else if (b.ms < 0) failure = "run " + std::to_string(i + 1) + ": the later start " + b.failure;
        pair.push_back(a.ms);
        kestrel.push_back(b.ms);
    }
    TerminateProcess(first.hProcess, 0);
    CloseHandle(first.hThread);
    CloseHandle(first.hProcess);
    if (!failure.empty()) {
        fprintf(stderr, "a hand-over failed: %s\n", failure.c_str());
        return 1;
    }
    printf("hand-over, later start's creation to the method, median of %d: Kestrel %.1f ms; bare %.1f ms, "
           "ratio %.2f (goal <= 1.2)\n",
           runs, bench::median(kestrel), bench::median(pair), bench::median(kestrel) / bench::median(pair));
    return 0;
}
