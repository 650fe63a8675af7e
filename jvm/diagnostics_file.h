#pragma once

#include <jni.h>

#include "jvm/diagnostics.h"

// The file named by the environment variable KESTREL_DIAGNOSE: what the runtime
// search looked at and what the VM was given. Without the variable nothing is
// written; a file that cannot be written is passed over silently, since
// diagnostics must never stop a launch. A privileged start writes only a file
// it creates new, never one that exists or is reached through a link.

// Starts a new file (replacing an older one) with the search's settings,
// and a new list of refused candidates for the no-runtime report.
void noteSearchStart();
// Writes the candidate to the file; a refused one also joins that list.
void noteCandidate(const CandidateNote& note);
void noteChosenLibrary(const char* path);
void noteVmOptions(const JavaVMOption* options, int count);
// A class-path folder, or one below it, that was passed over since this user
// may not read it.
void noteSkippedFolder(const char* folder);
// What class data sharing does in this start: "class data sharing: " and
// what; LeftOut adds "left out: " before why.
void noteClassDataSharing(const char* what);
void noteClassDataSharingLeftOut(const char* why);
// One line of the running application's own (a dropped hand-over, say),
// appended to the file the VM's creation started.
void noteDiagnosticLine(const char* line);
// The outcome of removing unused runtimes (removed is -1 when the cache can't
// be read), appended to the file when the variable names one.
void noteRemovedRuntimes(int removed);
