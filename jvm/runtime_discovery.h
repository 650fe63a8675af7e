#pragma once

// Finding an installed Java runtime's jvm.dll. The rules (tokens, version
// names) build everywhere; the search itself is Win32.

constexpr int javaPathCapacity = 260;

// The Java home last read from the registry for a version that passed the
// version test; empty until one did. %JAVA_HOME% expands to it.
extern char registryJavaHome[javaPathCapacity];

// Runs the strategies of launcherConfig.jreSearchOrder, left to right, and
// writes the first readable jvm.dll path into result. False when none found
// one; reports nothing on failure. May cut launcherConfig.jvmPaths in place.
bool findJvmLibrary(char* result, int capacity = javaPathCapacity);

// Re-entrant tokenizer: cuts text in place at the delimiters and returns the
// next non-empty token, or null when none is left. *cursor is the caller's
// state and must be null before the first call.
char* nextToken(char* text, const char* delimiters, char** cursor);

// A registry version name passes when it is a Java version (numbers, not
// characters: "17" and "1.10" are newer than "1.8") whose feature number lies
// between the limits; a maximum of 0 sets none. See jvm/java_version.h.
bool versionPasses(const char* versionName, unsigned minimum, unsigned maximum = 0);
