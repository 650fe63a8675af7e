#pragma once

#include "jvm/diagnostics.h"
#include "jvm/pe_machine.h"

// Whether a jvm.dll found by the search can be loaded by this launcher: it
// must exist and, when its PE header can be read, be built for the launcher's
// own architecture. A file without a readable header is left to the loader.

constexpr unsigned launcherMachine = sizeof(void*) == 8 ? peMachineAmd64 : peMachineI386;

// candidateTaken, candidateNoLibrary or candidateOtherArchitecture; machine
// receives the library's PE machine (peMachineUnknown without one).
CandidateVerdict checkLibrary(const char* path, unsigned* machine);

// The search strategy running now, named in the diagnostics.
extern char currentStrategy;

// Notes one candidate of the running strategy in the diagnostics.
void noteSearchCandidate(const char* source, const char* version, const char* library, unsigned machine,
                         CandidateVerdict verdict);

// An explicitly named jvm.dll (strategy 0) of the other architecture is
// remembered: when the search then finds nothing, the user learns why.
// Checks path, notes it and returns true when it can be taken.
bool takeExplicitLibrary(const char* path);
// Reports the remembered library, naming it and both architectures; false
// when there is none (nothing reported).
bool reportOtherArchitecture();
