#pragma once

#include <windows.h>

#include "jvm/runtime_discovery.h"

// The steps of the runtime search, one per strategy kind.

// The Java home of the library the running strategy has just taken, written
// only when it takes one; findJvmLibrary makes it the chosen home.
extern char takenJavaHome[javaPathCapacity];

// True when path names a file that can be opened for reading.
bool fileIsReadable(const char* path);

// Reads a REG_SZ or REG_EXPAND_SZ value (unexpanded) into buffer, always
// terminated. 0: read; 1: missing, too long for the buffer or another type
// (buffer left empty); -1: the key cannot be opened.
int readRegistryString(HKEY root, const char* keyPath, const char* valueName, char* buffer, DWORD bufferSize);

// The same for a value of an open key.
int readStringValue(HKEY key, const char* valueName, char* buffer, DWORD bufferSize);

// True when the process runs in the UTF-8 code page by the unicode setting and
// the class path or the VM options hold characters beyond ASCII: then only a
// runtime that reads option texts as UTF-8 gets them right.
bool needsUtf8OptionTexts();

// needsUtf8OptionTexts as the search found it when it began: the texts it
// looks at are long and stay the same for every candidate.
extern bool searchNeedsUtf8OptionTexts;

// Strategy 0: the first readable entry of launcherConfig.jvmPaths.
bool searchExplicitPaths(char* result, int capacity);

// The registry keys first to first + count - 1 of the runtime key table:
// "CurrentVersion" first, then every version sub-key. subPath is the
// relative jvm.dll path a development kit's Java home is tried with last;
// null for the registered runtimes, which have none.
bool searchRegistryKeys(char* result, int capacity, int first, int count, const char* subPath);

// Tests one version below keyPath.
bool tryRegistryVersion(const char* keyPath, const char* versionName, char* result, int capacity,
                        const char* subPath);

// The runtime the executable carries, tried before the search order.
constexpr char carriedRuntimeStrategy = 'R';
// none: nothing carried; taken; fallBack: not usable, the search goes on;
// stop: not usable and the setting allows no other runtime.
enum class CarriedSearch { none, taken, fallBack, stop };
CarriedSearch searchCarriedRuntime(char* result, int capacity);
