#pragma once

#include <cstddef>

// The pipe on which a running instance takes hand-overs: one per
// application (its single-instance name) and user (the text form of the
// user's SID, "S-1-5-21-..."), so another user's start never finds it:
// \\.\pipe\kestrel-handover-<digest of the name>-<SID>. False when the SID
// is not of that form or the name does not fit.
bool formatHandOverPipeName(char* out, size_t size, const char* instanceName, const char* userSid);
