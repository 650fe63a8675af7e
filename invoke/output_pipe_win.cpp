#include "invoke/output_pipe_win.h"

#include "util/bounded_format.h"
#include "util/handle_win.h"

char outputPipeName[32] = "";

namespace {

// A security descriptor whose one entry admits the user of this process.
struct OwnerOnlySecurity {
    alignas(8) BYTE tokenUser[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    alignas(8) BYTE acl[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes;
};

bool currentUser(BYTE* tokenUser, DWORD size) {
    HeldHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return false;
    DWORD needed = 0;
    return GetTokenInformation(token.get(), TokenUser, tokenUser, size, &needed) != FALSE;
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

// The application's end closed (it closed its stream, or its stream was
// collected) is the end of its output; any other failure is the read's.
bool endedByApplication() {
    return GetLastError() == ERROR_BROKEN_PIPE;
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
            return endedByApplication();
        }
        if (!GetOverlappedResult(pipe, &overlapped, &count, TRUE)) return endedByApplication();
        if (count == 0) return true;
        takeOutputBytes(&block, static_cast<int>(count), sink);
    }
}

} // namespace

HANDLE createOutputPipe() {
    // The name always fits.
    formatBounded(outputPipeName, sizeof outputPipeName, "\\\\.\\pipe\\%lu", GetCurrentProcessId());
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
