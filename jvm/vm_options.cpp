#include "jvm/vm_options.h"

#include <cstdlib>

JavaVMOption* buildVmOptions(int optionCount, char** options, void* vfprintfHook, void* abortHook, void* exitHook,
                             int* recordCount) {
    auto* array = static_cast<JavaVMOption*>(calloc(static_cast<size_t>(optionCount) + 3, sizeof(JavaVMOption)));
    if (array == nullptr) return nullptr;
    static char vfprintfName[] = "vfprintf";
    static char abortName[] = "abort";
    static char exitName[] = "exit";
    array[0] = {vfprintfName, vfprintfHook};
    array[1] = {abortName, abortHook};
    array[2] = {exitName, exitHook};
    // An empty option (two blanks in a row, or "") is no option: a VM
    // refuses it without saying which one it was.
    int records = 3;
    for (int i = 0; i < optionCount; ++i) {
        if (options[i] != nullptr && options[i][0] != '\0') array[records++].optionString = options[i];
    }
    *recordCount = records;
    return array;
}
