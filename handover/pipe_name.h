#pragma once

#include <cstddef>

// The pipe on which a running instance takes hand-overs: one per
// application (its single-instance name), user (the text form of the
// user's SID, "S-1-5-21-...") and session, so another user's start never
// finds it, and a start in another session (whose single-instance mutex is
// its own) never hands its documents to an instance no one there sees:
// \\.\pipe\kestrel-handover-<digest of the name>-<SID>-<session>. False when
// the SID is not of that form or the name does not fit.
bool formatHandOverPipeName(char* out, size_t size, const char* instanceName, const char* userSid,
                            unsigned long session);
