#include "handover/pipe_security_win.h"

#include <sddl.h>

#include <cstring>

#include "util/handle_win.h"

namespace {

// The token user of process into sid (SECURITY_MAX_SID_SIZE bytes).
bool userSidOf(HANDLE process, unsigned char* sid) {
    HeldHandle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.receive())) return false;
    unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return false;
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    return CopySid(SECURITY_MAX_SID_SIZE, sid, user) != FALSE;
}

} // namespace

bool currentUserSidText(char* out, size_t size) {
    unsigned char sid[SECURITY_MAX_SID_SIZE];
    if (!userSidOf(GetCurrentProcess(), sid)) return false;
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return false;
    size_t length = strlen(text);
    bool fits = length < size;
    if (fits) memcpy(out, text, length + 1);
    LocalFree(text);
    return fits;
}

bool runsAsCurrentUser(HANDLE process) {
    unsigned char own[SECURITY_MAX_SID_SIZE];
    unsigned char other[SECURITY_MAX_SID_SIZE];
    return userSidOf(GetCurrentProcess(), own) && userSidOf(process, other) && EqualSid(own, other);
}

bool makeOwnerOnlySecurity(OwnerOnlySecurity* security) {
    if (!userSidOf(GetCurrentProcess(), security->userSid)) return false;
    auto* acl = reinterpret_cast<ACL*>(security->acl);
    if (!InitializeAcl(acl, sizeof security->acl, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, security->userSid) ||
        !InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&security->descriptor, TRUE, acl, FALSE)) {
        return false;
    }
    security->attributes = {sizeof security->attributes, &security->descriptor, FALSE};
    return true;
}

unsigned long currentSessionId() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return 0;
    return session;
}
