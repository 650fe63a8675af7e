#pragma once

#include <windows.h>

// Who may use the hand-over pipe: this process's user, and no one else.

// The SID of the user this process runs as, in its text form ("S-1-5-21-...").
bool currentUserSidText(char* out, size_t size);

// The session this process runs in (0 when it can't be told).
unsigned long currentSessionId();

// True when process runs as the same user as this one.
bool runsAsCurrentUser(HANDLE process);

// A security descriptor that lets only this process's user open the pipe.
// Holds the SID and the ACL it points to, so it lives as long as the pipe's
// creation needs it.
struct OwnerOnlySecurity {
    SECURITY_ATTRIBUTES attributes;
    SECURITY_DESCRIPTOR descriptor;
    unsigned char userSid[SECURITY_MAX_SID_SIZE];
    unsigned char acl[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
};
bool makeOwnerOnlySecurity(OwnerOnlySecurity* security);
