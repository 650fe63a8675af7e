#pragma once

// What a start may trust follows from who runs it. A start is privileged
// when it runs as SYSTEM, as a service account, or elevated above other
// processes of the same user: those processes, or any local user, could have
// written the per-user and shared places an ordinary start reads (the
// temporary folder, the local application data, HKEY_CURRENT_USER, the
// user's PATH). A privileged start takes code only from what the executable
// carries and from places that only administrators can change.

// The token's elevation type, as TOKEN_ELEVATION_TYPE numbers it.
enum class Elevation { unknown = 0, notSplit = 1, full = 2, limited = 3 };

struct StartIdentity {
    const char* userSid;   // the token's user, as SID text; null when unreadable
    bool serviceGroup;     // the token holds the SERVICE group (S-1-5-6)
    Elevation elevation;
};

// True for LocalSystem, LocalService, NetworkService and the per-service
// accounts (S-1-5-80-...).
bool isServiceAccountSid(const char* sidText);

// The rule itself. A token that can't be read counts as privileged: the
// protections then cost time, never safety.
bool isPrivilegedStart(const StartIdentity& identity);
