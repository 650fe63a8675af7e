#pragma once

#include <jni.h>

// The VM's option array: the split option strings in order, then the
// "vfprintf", "abort" and "exit" hooks. The array and its strings live until
// the process ends. Null when memory runs out.
JavaVMOption* buildVmOptions(int optionCount, char** options, void* vfprintfHook, void* abortHook, void* exitHook);
