#include "jvm/vm_options.h"

#include <cstdlib>

JavaVMOption* buildVmOptions(int optionCount, char** options, void* vfprintfHook, void* abortHook, void* exitHook) {
    auto* array = static_cast<JavaVMOption*>(calloc(static_cast<size_t>(optionCount) + 3, sizeof(JavaVMOption)));
    if (array == nullptr) return nullptr;
    static char vfprintfName[] = "vfprintf";
    static char abortName[] = "abort";
    static char exitName[] = "exit";
    array[0] = {vfprintfName, vfprintfHook};
    array[1] = {abortName, abortHook};
    array[2] = {exitName, exitHook};
    for (int i = 0; i < optionCount; ++i) array[3 + i].optionString = options[i];
    return array;
}
