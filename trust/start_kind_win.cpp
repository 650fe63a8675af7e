/*
 * Decides whether the process runs as a privileged start. It builds a StartIdentity from its token
 * (user SID text, elevation type, enabled SERVICE group) and leaves the judgment to
 * isPrivilegedStart. privilegedStart computes this once and keeps the answer in decision for later
 * calls.
 */
#include "trust/start_kind_win.h"

#include <sddl.h>

#include "trust/start_rule.h"

namespace {

enum class Decision { open, ordinary, privileged };
Decision decision = Decision::open;

bool holdsServiceGroup(HANDLE token) {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    unsigned char sid[SECURITY_MAX_SID_SIZE];
    PSID service = sid;
    // Builds the well-known SERVICE group SID S-1-5-6 in the stack buffer.
    if (!InitializeSid(service, &ntAuthority, 1)) return false;
    *GetSidSubAuthority(service, 0) = SECURITY_SERVICE_RID;
    DWORD size = 0;
    // This first call only learns the size the group list needs.
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    if (size == 0) return false;
    auto* groups = static_cast<TOKEN_GROUPS*>(HeapAlloc(GetProcessHeap(), 0, size));
    if (groups == nullptr) return false;
    bool found = false;
    if (GetTokenInformation(token, TokenGroups, groups, size, &size)) {
        for (DWORD i = 0; i < groups->GroupCount && !found; ++i) {
            found = (groups->Groups[i].Attributes & SE_GROUP_ENABLED) != 0 && EqualSid(groups->Groups[i].Sid, service);
        }
    }
    HeapFree(GetProcessHeap(), 0, groups);
    return found;
}

} // namespace

bool isPrivilegedToken(HANDLE token) {
    StartIdentity identity = {nullptr, false, Elevation::unknown};
    unsigned char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    char* userSid = nullptr;
    if (GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &userSid)) {
        identity.userSid = userSid;
    }
    TOKEN_ELEVATION_TYPE type;
    if (GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size)) {
        // When this query fails, elevation stays unknown.
        identity.elevation = static_cast<Elevation>(type);
    }
    identity.serviceGroup = holdsServiceGroup(token);
    bool privileged = isPrivilegedStart(identity);
    if (userSid != nullptr) LocalFree(userSid);
    return privileged;
}

bool privilegedStart() {
    if (decision == Decision::open) {
        HANDLE token = nullptr;
        // A token that can't be opened makes the start count as privileged.
        bool privileged = true;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            privileged = isPrivilegedToken(token);
            CloseHandle(token);
        }
        decision = privileged ? Decision::privileged : Decision::ordinary;
    }
    return decision == Decision::privileged;
}
