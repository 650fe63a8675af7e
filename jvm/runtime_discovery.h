#pragma once

// Finding an installed Java runtime's jvm.dll. The rules (tokens, version
// names) build everywhere; the search itself is Win32.

constexpr int javaPathCapacity = 260;

// The Java home of the runtime the search chose, whichever strategy found
// it; empty when none did (or the winner has no home to tell). %JAVA_HOME%
// expands to it.
extern char chosenJavaHome[javaPathCapacity];

// Runs the strategies of launcherConfig.jreSearchOrder, left to right, and
// writes the first readable jvm.dll path into result. False when none found
// one; reports nothing on failure. May cut launcherConfig.jvmPaths in place.
bool findJvmLibrary(char* result, int capacity = javaPathCapacity);

// True after a search that took the carried runtime.
extern bool carriedRuntimeTaken;
// True after a search that ended because the carried runtime could not be
// unpacked, which it has reported already.
extern bool searchFailureReported;
// True after a search that ended at a carried runtime it refused (too old or
// new, another architecture, a reader of legacy option texts).
extern bool carriedRuntimeRefused;

// Re-entrant tokenizer: cuts text in place at the delimiters and returns the
// next non-empty token, or null when none is left. *cursor is the caller's
// state and must be null before the first call.
char* nextToken(char* text, const char* delimiters, char** cursor);
