#include "invoke/output_pipe_win.h"

#include <cstdio>

char outputPipeName[32] = "";
HANDLE outputPipe = INVALID_HANDLE_VALUE;
HANDLE pipeReaderThread = nullptr;

namespace {

// A security descriptor whose one entry admits the user of this process.
struct OwnerOnlySecurity {
    alignas(8) BYTE tokenUser[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    alignas(8) BYTE acl[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes;
};

bool currentUser(BYTE* tokenUser, DWORD size) {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD needed = 0;
    BOOL read = GetTokenInformation(token, TokenUser, tokenUser, size, &needed);
    CloseHandle(token);
    return read != FALSE;
}

bool makeOwnerOnlySecurity(OwnerOnlySecurity* security) {
    if (!currentUser(security->tokenUser, sizeof security->tokenUser)) return false;
    PSID user = reinterpret_cast<TOKEN_USER*>(security->tokenUser)->User.Sid;
    PACL acl = reinterpret_cast<PACL>(security->acl);
    if (!InitializeAcl(acl, sizeof security->acl, ACL_REVISION)) return false;
    if (!AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, user)) return false;
    if (!InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION)) return false;
    if (!SetSecurityDescriptorDacl(&security->descriptor, TRUE, acl, FALSE)) return false;
    security->attributes.nLength = sizeof security->attributes;
    security->attributes.lpSecurityDescriptor = &security->descriptor;
    security->attributes.bInheritHandle = FALSE;
    return true;
}

bool pumpWithEvent(HANDLE pipe, HANDLE completion, OutputSink sink) {
    OutputBlock block;
    block.fill = 0;
    for (;;) {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = completion;
        DWORD count = 0;
        if (!ReadFile(pipe, outputBlockSpace(&block), static_cast<DWORD>(outputBlockRoom(&block)), nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            return false;
        }
        if (!GetOverlappedResult(pipe, &overlapped, &count, TRUE)) return false;
        if (count == 0) return true;
        takeOutputBytes(&block, static_cast<int>(count), sink);
    }
}

} // namespace

HANDLE createOutputPipe() {
    // The C runtime's own _snprintf: the C99 snprintf would link mingw's whole
    // printf engine into the launcher. The name always fits.
    _snprintf(outputPipeName, sizeof outputPipeName - 1, "\\\\.\\pipe\\%lu", GetCurrentProcessId());
    OwnerOnlySecurity security;
    if (!makeOwnerOnlySecurity(&security)) return INVALID_HANDLE_VALUE;
    // One instance, and only if this creates the name: another program that
    // made the name first could otherwise read or feed the output.
    return CreateNamedPipeA(outputPipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 0, 0,
                            &security.attributes);
}

bool pumpOutputPipe(HANDLE pipe, OutputSink sink) {
    HANDLE completion = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (completion == nullptr) return false;
    bool ended = pumpWithEvent(pipe, completion, sink);
    // The caller reports the read's error, not the close's.
    DWORD error = GetLastError();
    CloseHandle(completion);
    SetLastError(error);
    return ended;
}

void finishOutputPipe() {
    if (outputPipe == INVALID_HANDLE_VALUE) return;
    FlushFileBuffers(outputPipe);
    // What the application wrote may still wait in the pipe, and closing
    // would drop it: give the reader up to a second to take it.
    DWORD waiting = 0;
    for (int round = 0; round < 100; ++round) {
        if (!PeekNamedPipe(outputPipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) break;
        Sleep(10);
    }
    // Closing ends the reader's pending read.
    CloseHandle(outputPipe);
    if (pipeReaderThread != nullptr) WaitForSingleObject(pipeReaderThread, INFINITE);
    outputPipe = INVALID_HANDLE_VALUE;
}
