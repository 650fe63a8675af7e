#pragma once

#include <cstddef>

// What a Java runtime's directory tree tells without Win32: where its jvm.dll
// lies, which version its release file names, and in which order candidates
// of several versions are tried.

// Below a Java home, in the order tried: the server VM of current runtimes,
// the client VM of old 32-bit ones, both inside a Java 8 JDK, OpenJ9's.
extern const char* const runtimeLibrarySubPaths[];
extern const int runtimeLibrarySubPathCount;

// The JAVA_VERSION of a release file's text (without its quotes) into version;
// false when the text names none or it does not fit.
bool releaseJavaVersion(const char* text, size_t length, char* version, size_t size);

// The value of the release file's line NAME="value" into value, the same way.
bool releaseValue(const char* text, size_t length, const char* name, char* value, size_t size);

// The version part of an installer's key name: "17.0.2.8" stays, "zulu-17",
// "zulu-17-jre", "jdk-21" and "jre-21" give "17" and "21". False when the
// name holds none that fits into version.
bool keyNameVersion(const char* name, char* version, size_t size);

// The directory above the one of libraryPath: <home>\bin for
// <home>\bin\server\jvm.dll, where the runtime keeps the DLLs its VM needs.
// False when the path has no such directory or it does not fit.
bool runtimeBinDirectory(const char* libraryPath, char* directory, size_t size);

// Fills order with the indexes 0 to count - 1 of versions, the highest
// version first; versions that cannot be read come last; equal ones keep
// their order.
void orderByVersion(const char* const* versions, int count, int* order);
