/*
 * Checks each jvm.dll candidate before loading it, by reading its first peHeaderProbeSize bytes
 * and comparing the PE machine with the launcher's own. Every candidate is recorded in the
 * diagnostics with the strategy current at that moment. An explicit library of the other
 * architecture is kept in file-level storage, so that reportOtherArchitecture can later name it
 * and both machines.
 */
#include "jvm/library_check.h"

#include <windows.h>

#include <cstring>

#include "jvm/diagnostics_file.h"
#include "ui/report.h"
#include "util/handle_win.h"

// Each note copies whatever value this holds when it is made; it starts as '?'.
char currentStrategy = '?';

namespace {

// Empty until takeExplicitLibrary stores a path that fits; reportOtherArchitecture tests its first
// byte to decide whether anything is remembered.
char otherArchitectureLibrary[MAX_PATH];
unsigned otherArchitectureMachine = peMachineUnknown;

} // namespace

CandidateVerdict checkLibrary(const char* path, unsigned* machine) {
    *machine = peMachineUnknown;
    if (path == nullptr || path[0] == '\0') return candidateNoLibrary;
    HeldFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.held()) return candidateNoLibrary;
    unsigned char header[peHeaderProbeSize];
    DWORD read = 0;
    // A failed read counts as zero bytes, which peMachineOf turns into peMachineUnknown.
    if (!ReadFile(file.get(), header, sizeof header, &read, nullptr)) read = 0;
    *machine = peMachineOf(header, read);
    // An unreadable header is still taken and left to the loader. On a 64-bit build
    // launcherMachine is 0x8664, so a 0x014c header gives candidateOtherArchitecture.
    return *machine == peMachineUnknown || *machine == launcherMachine ? candidateTaken : candidateOtherArchitecture;
}

void noteSearchCandidate(const char* source, const char* version, const char* library, unsigned machine,
                         CandidateVerdict verdict) {
    CandidateNote note{currentStrategy, source, version, library, machine, launcherMachine, verdict};
    noteCandidate(note);
}

bool takeExplicitLibrary(const char* path) {
    unsigned machine = peMachineUnknown;
    CandidateVerdict verdict = checkLibrary(path, &machine);
    noteSearchCandidate(path, "", path, machine, verdict);
    if (verdict == candidateOtherArchitecture && strlen(path) < sizeof otherArchitectureLibrary) {
        strcpy(otherArchitectureLibrary, path);
        otherArchitectureMachine = machine;
    }
    return verdict == candidateTaken;
}

bool reportOtherArchitecture() {
    if (otherArchitectureLibrary[0] == '\0') return false;
    char libraryMachine[32];
    char ownMachine[32];
    const char* library = peMachineName(otherArchitectureMachine, libraryMachine, sizeof libraryMachine);
    const char* own = peMachineName(launcherMachine, ownMachine, sizeof ownMachine);
    reportError("Unable to load JVM: %s is built for %s, and this launcher is built for %s.\n"
                "Use a Java runtime for %s, or the launcher built for %s.",
                otherArchitectureLibrary, library, own, own, library);
    return true;
}
