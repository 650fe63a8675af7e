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
#include "trust/start_kind_win.h"
#include "ui/splash.h"
#include "util/bounded_format.h"
#include "util/handle_win.h"

namespace {

constexpr const char listenerThreadName[] = "Kestrel second-start thread";
// A client that connects and then says nothing must not hold up the next.
constexpr DWORD messageWaitMs = 2000;
// Pipe instances waiting for later starts at once: Explorer starts one per
// selected file, ten or more together, and each must get through within the
// time it waits.
constexpr int spareInstances = 12;

// Written before the threads start, read only by them.
JavaVM* listenerVm = nullptr;
char pipeName[256];
char methodClass[256];
char methodName[256];
// Set when the VM is about to go: no further message is taken or called.
HANDLE listenerStop = nullptr;
HANDLE callerThread = nullptr;
HANDLE receiverThread = nullptr;
// Messages dropped as damaged since the start, for the diagnostics.
unsigned droppedMessages = 0;

// Received messages waiting for their call, oldest first; the receiver
// appends, the caller takes.
struct QueuedMessage {
    unsigned char* body;
    uint32_t count;
    QueuedMessage* next;
};
CRITICAL_SECTION queueLock;
QueuedMessage* queueHead = nullptr;
QueuedMessage* queueTail = nullptr;
HANDLE queuedEvent = nullptr;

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

void enqueue(unsigned char* body, uint32_t count) {
    auto* message = static_cast<QueuedMessage*>(malloc(sizeof(QueuedMessage)));
    if (message == nullptr) {
        free(body);
        return;
    }
    *message = QueuedMessage{body, count, nullptr};
    EnterCriticalSection(&queueLock);
    if (queueTail != nullptr) queueTail->next = message;
    else queueHead = message;
    queueTail = message;
    LeaveCriticalSection(&queueLock);
    SetEvent(queuedEvent);
}

QueuedMessage* dequeue() {
    EnterCriticalSection(&queueLock);
    QueuedMessage* message = queueHead;
    if (message != nullptr) {
        queueHead = message->next;
        if (queueHead == nullptr) queueTail = nullptr;
    }
    LeaveCriticalSection(&queueLock);
    return message;
}

// Tells the later start its hand-over is not taken: it then says, as
// without a hand-over, that an instance is running.
void refuse(HANDLE pipe) {
    noteDiagnosticLine("second start: refused a hand-over from a start that is not privileged\n");
    unsigned char answer = handOverRefused;
    if (writePipeWithin(pipe, &answer, 1, messageWaitMs)) awaitHangUp(pipe);
}

// Reads one message and confirms its receipt at once: the later start's
// wait covers the hand-over, not the method, which runs after it has gone.
void receiveFrom(HANDLE pipe) {
    size_t bodyLength = 0;
    HeldMemory<unsigned char> body(readMessage(pipe, &bodyLength));
    if (!body.held()) return;
    if (!clientMayHandOver(pipe)) {
        refuse(pipe);
        return;
    }
    uint32_t count = 0;
    HandOverFault fault = checkHandOverBody(body.get(), bodyLength, &count);
    if (fault != HandOverFault::none) {
        noteDropped(fault);
        return;
    }
    enqueue(body.release(), count);
    // While the later start waits for its answer: it has allowed this
    // process to come forward, for as long as it runs.
    bringMainWindowForward();
    unsigned char answer = handOverAccepted;
    if (writePipeWithin(pipe, &answer, 1, messageWaitMs)) awaitHangUp(pipe);
}

struct PipeSlot {
    HANDLE pipe;
    HANDLE event;
    OVERLAPPED overlapped;
};

// Starts waiting for a client on slot; false when the instance is broken.
bool listenOn(PipeSlot* slot) {
    slot->overlapped = OVERLAPPED{};
    slot->overlapped.hEvent = slot->event;
    ResetEvent(slot->event);
    if (ConnectNamedPipe(slot->pipe, &slot->overlapped)) return SetEvent(slot->event) != FALSE;
    DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return SetEvent(slot->event) != FALSE;
    return error == ERROR_IO_PENDING;
}

// Keeps spareInstances pipe instances listening and serves whichever a
// later start reaches, one message at a time.
DWORD WINAPI receive(void*) {
    PipeSlot slots[spareInstances];
    HANDLE waits[spareInstances + 1];
    int count = 0;
    for (; count < spareInstances; ++count) {
        PipeSlot& slot = slots[count];
        slot.pipe = createPipeInstance(count == 0);
        slot.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (slot.pipe == INVALID_HANDLE_VALUE || slot.event == nullptr || !listenOn(&slot)) {
            if (count == 0) {
                char line[128];
                formatBounded(line, sizeof line, "second start: the pipe could not be made (error %lu)\n",
                              GetLastError());
                noteDiagnosticLine(line);
            }
            if (slot.pipe != INVALID_HANDLE_VALUE) CloseHandle(slot.pipe);
            if (slot.event != nullptr) CloseHandle(slot.event);
            break;
        }
        waits[count] = slot.event;
    }
    waits[count] = listenerStop;
    while (count > 0) {
        DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(count + 1), waits, FALSE, INFINITE);
        if (woken >= WAIT_OBJECT_0 + static_cast<DWORD>(count)) break;
        PipeSlot& slot = slots[woken - WAIT_OBJECT_0];
        DWORD ignored;
        if (GetOverlappedResult(slot.pipe, &slot.overlapped, &ignored, FALSE) || GetLastError() == ERROR_PIPE_CONNECTED)
            receiveFrom(slot.pipe);
        DisconnectNamedPipe(slot.pipe);
        if (!listenOn(&slot)) ResetEvent(slot.event);
    }
    for (int i = 0; i < count; ++i) {
        CancelIo(slots[i].pipe);
        CloseHandle(slots[i].pipe);
        CloseHandle(slots[i].event);
    }
    return 0;
}

// The method is there, or later starts are better told that no instance
// takes their arguments than handed over to nothing.
bool methodExists(JNIEnv* env) {
    jclass type = env->FindClass(methodClass);
    jmethodID method = nullptr;
    if (!checkJavaException(env) && type != nullptr) {
        method = env->GetStaticMethodID(type, methodName, "([Ljava/lang/String;)V");
        if (checkJavaException(env)) method = nullptr;
    }
    if (type != nullptr) env->DeleteLocalRef(type);
    return method != nullptr;
}

// Calls the method for each message received, in the order they came.
DWORD WINAPI callReceived(void*) {
    JNIEnv* env = attachNamedThread(listenerVm, listenerThreadName, true);
    if (env == nullptr) {
        noteDiagnosticLine("second start: the listener could not attach to the VM\n");
        return 0;
    }
    if (!methodExists(env)) {
        noteDiagnosticLine("second start: the method is missing, hand-overs are not taken\n");
    } else if ((receiverThread = CreateThread(nullptr, 0, receive, nullptr, 0, nullptr)) != nullptr) {
        HANDLE waits[] = {listenerStop, queuedEvent};
        while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            ResetEvent(queuedEvent);
            for (QueuedMessage* message; !stopping() && (message = dequeue()) != nullptr;) {
                if (!callSecondStartMethod(env, methodClass, methodName, message->body, message->count))
                    noteDiagnosticLine("second start: the method did not take a hand-over\n");
                free(message->body);
                free(message);
            }
        }
    }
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
        !formatHandOverPipeName(pipeName, sizeof pipeName, instanceName, userSid, currentSessionId())) {
        return;
    }
    listenerVm = vm;
    // Decided here, before the threads that ask again start.
    privilegedStart();
    InitializeCriticalSection(&queueLock);
    listenerStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    queuedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (listenerStop == nullptr || queuedEvent == nullptr) return;
    callerThread = CreateThread(nullptr, 0, callReceived, nullptr, 0, nullptr);
}

void stopHandOverListener() {
    if (callerThread == nullptr) return;
    SetEvent(listenerStop);
    // A call under way is finished, or left to the process's end.
    WaitForSingleObject(callerThread, 5000);
    CloseHandle(callerThread);
    callerThread = nullptr;
    if (receiverThread != nullptr) {
        WaitForSingleObject(receiverThread, 5000);
        CloseHandle(receiverThread);
        receiverThread = nullptr;
    }
}
