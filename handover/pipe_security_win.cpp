/*
 * Builds the pipe's access rules and judges clients from Windows tokens. The current user's SID
 * becomes the pipe's only allowed ACE and, as text, part of the pipe name. A privileged instance
 * also labels the pipe at its own integrity level. After a client's message has been read,
 * clientMayHandOver gathers facts twice: once from the client process's token and once from the
 * impersonated connection token. It passes both to takesHandOverFrom. Ordinary instances skip this
 * and take every client the ACL admits.
 */
#include "handover/pipe_security_win.h"

#include <sddl.h>

#include <cstring>

#include "handover/client_rule.h"
#include "trust/start_kind_win.h"
#include "util/handle_win.h"

namespace {

// The token user of process into sid (SECURITY_MAX_SID_SIZE bytes).
bool userSidOf(HANDLE process, unsigned char* sid) {
    HeldHandle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.receive())) return false;
    // The buffer holds the TOKEN_USER header plus the largest possible SID, so one call fills it
    // without a size query.
    unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return false;
    // User.Sid points into the local buffer, so it is copied out before the buffer goes out of
    // scope.
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    return CopySid(SECURITY_MAX_SID_SIZE, sid, user) != FALSE;
}

// The token's integrity level SID into sid (SECURITY_MAX_SID_SIZE bytes).
bool integritySidOf(HANDLE token, unsigned char* sid) {
    unsigned char buffer[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size)) return false;
    return CopySid(SECURITY_MAX_SID_SIZE, sid, reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid) != FALSE;
}

bool integrityOf(HANDLE token, uint32_t* level) {
    unsigned char sid[SECURITY_MAX_SID_SIZE];
    // The level is the label SID's last subauthority. A SID with no subauthorities gives false
    // rather than reading index -1.
    if (!integritySidOf(token, sid) || *GetSidSubAuthorityCount(sid) == 0) return false;
    *level = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
    return true;
}

bool ownIntegrityLevel(uint32_t* level) {
    HeldHandle token;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()) && integrityOf(token.get(), level);
}

HandOverClient clientFacts(HANDLE token) {
    // read is true only when all three queries succeed. privileged also needs read, so a token
    // that cannot be queried is never privileged.
    HandOverClient client{false, false, 0};
    unsigned char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    TOKEN_ELEVATION_TYPE elevation;
    DWORD size = 0;
    client.read = GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
                  GetTokenInformation(token, TokenElevationType, &elevation, sizeof elevation, &size) &&
                  integrityOf(token, &client.integrity);
    client.privileged = client.read && isPrivilegedToken(token);
    return client;
}

// The token of the process at the pipe's other end.
HandOverClient processFacts(HANDLE pipe) {
    ULONG clientId = 0;
    HeldHandle process;
    HeldHandle token;
    // A failed lookup or a process ID of 0 yields all-false facts instead of judging some other
    // process.
    if (!GetNamedPipeClientProcessId(pipe, &clientId) || clientId == 0) return {false, false, 0};
    process.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, clientId));
    if (!process.held() || !OpenProcessToken(process.get(), TOKEN_QUERY, token.receive())) return {false, false, 0};
    return clientFacts(token.get());
}

// The identity the connection carries, at the identification level the
// later start asks for.
HandOverClient connectionFacts(HANDLE pipe) {
    // Impersonation works only once the client has written to the pipe, which is why this runs
    // after the message is read. OpenThreadToken is passed TRUE so the token is opened with the
    // process's own rights.
    if (!ImpersonateNamedPipeClient(pipe)) return {false, false, 0};
    HeldHandle token;
    bool opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.receive()) != FALSE;
    // RevertToSelf runs whether or not the token opened, so the thread does not stay
    // impersonating. If reverting fails, the facts are discarded.
    bool reverted = RevertToSelf() != FALSE;
    return opened && reverted ? clientFacts(token.get()) : HandOverClient{false, false, 0};
}

} // namespace

bool currentUserSidText(char* out, size_t size) {
    unsigned char sid[SECURITY_MAX_SID_SIZE];
    if (!userSidOf(GetCurrentProcess(), sid)) return false;
    char* text = nullptr;
    // The text is allocated by the system and freed with LocalFree in either case. out is left
    // untouched when the text does not fit.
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
    // The DACL holds a single ACE granting GENERIC_ALL to this user. With a DACL present, everyone
    // else is denied.
    if (!InitializeAcl(acl, sizeof security->acl, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, security->userSid) ||
        !InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&security->descriptor, TRUE, acl, FALSE)) {
        return false;
    }
    // The SACL's mandatory label uses the instance's own integrity SID with NO_WRITE_UP. Processes
    // below that level therefore cannot write to the pipe.
    if (privilegedStart()) {
        HeldHandle token;
        auto* label = reinterpret_cast<ACL*>(security->labelAcl);
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()) ||
            !integritySidOf(token.get(), security->labelSid) ||
            !InitializeAcl(label, sizeof security->labelAcl, ACL_REVISION) ||
            !AddMandatoryAce(label, ACL_REVISION, 0, SYSTEM_MANDATORY_LABEL_NO_WRITE_UP, security->labelSid) ||
            !SetSecurityDescriptorSacl(&security->descriptor, TRUE, label, FALSE)) {
            return false;
        }
    }
    // attributes points at descriptor inside the same struct, so the struct must stay in place
    // while the pipe is created. Handle inheritance is off.
    security->attributes = {sizeof security->attributes, &security->descriptor, FALSE};
    return true;
}

bool clientMayHandOver(HANDLE pipe) {
    // An ordinary instance takes every start its access list lets in.
    if (!privilegedStart()) return true;
    uint32_t integrity = 0;
    // Its own level unknown, it takes only what nothing can be above.
    if (!ownIntegrityLevel(&integrity)) integrity = systemIntegrity;
    // Both the process facts and the connection facts must pass. A client that passes by one token
    // alone is refused.
    return takesHandOverFrom(true, integrity, processFacts(pipe)) &&
           takesHandOverFrom(true, integrity, connectionFacts(pipe));
}

unsigned long currentSessionId() {
    DWORD session = 0;
    // On failure the session is 0, which then goes into the pipe name like any other session.
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return 0;
    return session;
}
