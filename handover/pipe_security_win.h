#pragma once

#include <windows.h>

#include <cstdint>

// Who may use the hand-over pipe: this process's user, and no one else; a
// privileged instance takes hand-overs only from privileged starts.

// The SID of the user this process runs as, in its text form ("S-1-5-21-...").
bool currentUserSidText(char* out, size_t size);

// The session this process runs in (0 when it can't be told).
unsigned long currentSessionId();

// True when process runs as the same user as this one.
bool runsAsCurrentUser(HANDLE process);

// A security descriptor that lets only this process's user open the pipe.
// A privileged start's (trust/start_kind_win.h) also carries a mandatory
// label at its integrity level that keeps processes of lower levels from
// writing to the pipe. Holds the SIDs and the ACLs it points to, so it lives as long as the
// pipe's creation needs it.
struct OwnerOnlySecurity {
    SECURITY_ATTRIBUTES attributes;
    SECURITY_DESCRIPTOR descriptor;
    unsigned char userSid[SECURITY_MAX_SID_SIZE];
    unsigned char acl[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    unsigned char labelSid[SECURITY_MAX_SID_SIZE];
    unsigned char labelAcl[sizeof(ACL) + sizeof(SYSTEM_MANDATORY_LABEL_ACE) + SECURITY_MAX_SID_SIZE];
};
bool makeOwnerOnlySecurity(OwnerOnlySecurity* security);

// Whether this instance takes the hand-over of the client connected to pipe
// (handover/client_rule.h). A privileged instance judges both the process at
// the other end and the identity its connection carries; called once the
// client's message has been read, as impersonation needs.
bool clientMayHandOver(HANDLE pipe);
