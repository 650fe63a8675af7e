#pragma once

#include <cstdint>

// Which later starts a running instance takes hand-overs from. An ordinary
// instance takes them from every start of its user, as the pipe's access
// list lets them in. A privileged instance (trust/start_rule.h) would call
// into the application with whatever it is handed, on behalf of a process
// that may be no more than any program the user runs: it takes them only
// from starts that are privileged too and run at no lower integrity level.

// Integrity levels as the relative id of their SID (S-1-16-<rid>).
constexpr uint32_t mediumIntegrity = 0x2000;
constexpr uint32_t highIntegrity = 0x3000;
constexpr uint32_t systemIntegrity = 0x4000;

// What an instance learned from one token of a later start.
struct HandOverClient {
    bool read;          // its user, elevation type and integrity level were all read
    bool privileged;    // a privileged start by the rule of trust/start_rule.h
    uint32_t integrity; // its integrity level
};

bool takesHandOverFrom(bool instancePrivileged, uint32_t instanceIntegrity, const HandOverClient& client);
