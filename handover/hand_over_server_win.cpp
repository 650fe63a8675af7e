#include <windows.h>

#include "handover/hand_over_server_win.h"

#include <cstdlib>
#include <cstring>

#include "handover/hand_over_call.h"
#include "handover/hand_over_message.h"
#include "handover/pipe_name.h"
#include "handover/pipe_security_win.h"
#include "handover/pipe_transfer_win.h"
#include "handover/second_start_method.h"
#include "invoke/java_calls.h"
#include "jvm/diagnostics_file.h"
#include "ui/splash.h"
#include "util/bounded_format.h"
#include "util/handle_win.h"

namespace {

constexpr const char listenerThreadName[] = "Kestrel second-start thread";
// A client that connects and then says nothing must not hold up the next.
constexpr DWORD messageWaitMs = 2000;

// Written before the listener starts, read only by it.
JavaVM* listenerVm = nullptr;
char pipeName[256];
char methodClass[256];
char methodName[256];
HANDLE listeningPipe = INVALID_HANDLE_VALUE;
// Set when the VM is about to go: the listener takes no further message.
HANDLE listenerStop = nullptr;
HANDLE listenerThread = nullptr;
// Messages dropped as damaged since the start, for the diagnostics.
unsigned droppedMessages = 0;

HANDLE createPipeInstance(bool first) {
    OwnerOnlySecurity security;
    if (!makeOwnerOnlySecurity(&security)) return INVALID_HANDLE_VALUE;
    // The first instance of the name is this process's own, so that no one
    // who made the name earlier can take the messages meant for it.
    DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    return CreateNamedPipeA(pipeName, openMode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &security.attributes);
}

bool stopping() { return WaitForSingleObject(listenerStop, 0) == WAIT_OBJECT_0; }

// False when the connection failed or the listener is to stop.
bool waitForClient(HANDLE pipe) {
    HeldHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!event.held()) return false;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event.get();
    if (ConnectNamedPipe(pipe, &overlapped)) return true;
    DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return true;
    if (error != ERROR_IO_PENDING) return false;
    HANDLE events[] = {event.get(), listenerStop};
    bool stopRequested = WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0;
    if (stopRequested) CancelIo(pipe);
    DWORD ignored;
    return GetOverlappedResult(pipe, &overlapped, &ignored, TRUE) != FALSE && !stopRequested;
}

void noteDropped(HandOverFault fault) {
    ++droppedMessages;
    char line[128];
    formatBounded(line, sizeof line, "second start: dropped a message (%s), %u so far\n", handOverFaultName(fault),
                  droppedMessages);
    noteDiagnosticLine(line);
}

// The body of one message, or null after a noted drop.
unsigned char* readMessage(HANDLE pipe, size_t* bodyLength) {
    unsigned char header[handOverHeaderBytes];
    if (!readPipeWithin(pipe, header, sizeof header, messageWaitMs)) {
        noteDropped(HandOverFault::cutShort);
        return nullptr;
    }
    HandOverFault fault = readHandOverHeader(header, sizeof header, bodyLength);
    if (fault != HandOverFault::none) {
        noteDropped(fault);
        return nullptr;
    }
    auto* body = static_cast<unsigned char*>(malloc(*bodyLength > 0 ? *bodyLength : 1));
    if (body == nullptr) return nullptr;
    if (!readPipeWithin(pipe, body, static_cast<DWORD>(*bodyLength), messageWaitMs)) {
        free(body);
        noteDropped(HandOverFault::cutShort);
        return nullptr;
    }
    return body;
}

BOOL CALLBACK findMainWindow(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || window == splashWindow || !IsWindowVisible(window) ||
        GetWindow(window, GW_OWNER) != nullptr) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The topmost visible window of this process that no other window owns,
// restored when minimised.
void bringMainWindowForward() {
    HWND window = nullptr;
    EnumWindows(findMainWindow, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr) return;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

// Disconnecting throws away what the later start has not read yet, so the
// answer would be lost: the later start closes its end once it has it.
void awaitHangUp(HANDLE pipe) {
    unsigned char ignored;
    readPipeWithin(pipe, &ignored, 1, messageWaitMs);
}

void serveClient(JNIEnv* env, HANDLE pipe) {
    size_t bodyLength = 0;
    HeldMemory<unsigned char> body(readMessage(pipe, &bodyLength));
    if (!body.held()) return;
    uint32_t count = 0;
    HandOverFault fault = checkHandOverBody(body.get(), bodyLength, &count);
    if (fault != HandOverFault::none) {
        noteDropped(fault);
        return;
    }
    bool called = callSecondStartMethod(env, methodClass, methodName, body.get(), count);
    if (called) bringMainWindowForward();
    unsigned char answer = called ? handOverAccepted : handOverRefused;
    if (writePipeWithin(pipe, &answer, 1, messageWaitMs)) awaitHangUp(pipe);
}

// Serves one client at a time; the next pipe instance is made before the
// current client is served, so a later start always finds one to connect to.
DWORD WINAPI listen(void*) {
    JNIEnv* env = attachNamedThread(listenerVm, listenerThreadName, true);
    HANDLE pipe = listeningPipe;
    if (env == nullptr) {
        noteDiagnosticLine("second start: the listener could not attach to the VM\n");
        CloseHandle(pipe);
        return 0;
    }
    while (pipe != INVALID_HANDLE_VALUE && !stopping()) {
        bool connected = waitForClient(pipe);
        HANDLE next = stopping() ? INVALID_HANDLE_VALUE : createPipeInstance(false);
        if (connected) serveClient(env, pipe);
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
        pipe = next;
    }
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    if (!stopping()) noteDiagnosticLine("second start: no more pipe instances, hand-overs end\n");
    // A thread the VM knows must leave it before it ends, or the VM keeps it
    // among its threads for the rest of its life.
    listenerVm->DetachCurrentThread();
    return 0;
}

} // namespace

void startHandOverListener(JavaVM* vm, const char* instanceName, const char* method) {
    char userSid[SECURITY_MAX_SID_SIZE * 4];
    if (!splitSecondStartMethod(method, methodClass, sizeof methodClass, methodName, sizeof methodName)) {
        noteDiagnosticLine("second start: second-start-method names no class and method\n");
        return;
    }
    if (!currentUserSidText(userSid, sizeof userSid) ||
        !formatHandOverPipeName(pipeName, sizeof pipeName, instanceName, userSid)) {
        return;
    }
    listenerVm = vm;
    listenerStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (listenerStop == nullptr) return;
    listeningPipe = createPipeInstance(true);
    if (listeningPipe == INVALID_HANDLE_VALUE) {
        char line[128];
        formatBounded(line, sizeof line, "second start: the pipe could not be made (error %lu)\n", GetLastError());
        noteDiagnosticLine(line);
        return;
    }
    listenerThread = CreateThread(nullptr, 0, listen, nullptr, 0, nullptr);
    if (listenerThread == nullptr) {
        CloseHandle(listeningPipe);
        listeningPipe = INVALID_HANDLE_VALUE;
    }
}

void stopHandOverListener() {
    if (listenerThread == nullptr) return;
    SetEvent(listenerStop);
    // A message being served is finished (its later start is answered) within
    // the time a later start waits, or left to the process's end.
    WaitForSingleObject(listenerThread, 5000);
    CloseHandle(listenerThread);
    listenerThread = nullptr;
}
