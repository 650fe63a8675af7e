#pragma once

#include <windows.h>

// Whether this process is a privileged start (trust/start_rule.h), decided
// once from its token. The first call comes from start-up, before any other
// thread runs; every later call reads the decision.
bool privilegedStart();

// The same rule applied to another token (a hand-over's client).
bool isPrivilegedToken(HANDLE token);
