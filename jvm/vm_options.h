#pragma once

#include <jni.h>

// The VM's option array: the "vfprintf", "abort" and "exit" hooks, then the
// split option strings in order, the empty ones left out. The hooks come
// first because the VM reads its options in order: a complaint about an
// option before the vfprintf hook would go to a standard error that a GUI
// process does not have. The array
// and its strings live until the process ends. Null when memory runs out;
// else *recordCount is the number of records.
JavaVMOption* buildVmOptions(int optionCount, char** options, void* vfprintfHook, void* abortHook, void* exitHook,
                             int* recordCount);

// The options of the main JAR's manifest, then the configured ones, each
// text split as arguments into one list of *count heap strings: the
// configured options come later, so a user's own option still has the last
// word where the VM lets one. Null texts have no options.
void splitManifestAndConfiguredOptions(const char* manifestOptions, const char* configuredOptions, int* count,
                                       char*** options);
