#include "jvm/vm_options.h"

#include <cstdlib>

JavaVMOption* buildVmOptions(int optionCount, char** options, void* vfprintfHook, void* abortHook, void* exitHook) {
    auto* array = static_cast<JavaVMOption*>(calloc(static_cast<size_t>(optionCount) + 3, sizeof(JavaVMOption)));
    if (array == nullptr) return nullptr;
    for (int i = 0; i < optionCount; ++i) array[i].optionString = options[i];
    static char vfprintfName[] = "vfprintf";
    static char abortName[] = "abort";
    static char exitName[] = "exit";
    array[optionCount] = {vfprintfName, vfprintfHook};
    array[optionCount + 1] = {abortName, abortHook};
    array[optionCount + 2] = {exitName, exitHook};
    return array;
}
