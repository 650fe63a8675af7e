/*
 * Builds the VM's option list in two steps. splitManifestAndConfiguredOptions joins the manifest's
 * and the configured option texts into one heap list. buildVmOptions then puts the three hook
 * records ahead of that list's non-empty strings.
 */
#include "jvm/vm_options.h"

#include <cstdlib>
#include <cstring>

#include "util/split_arguments.h"

JavaVMOption* buildVmOptions(int optionCount, char** options, void* vfprintfHook, void* abortHook, void* exitHook,
                             int* recordCount) {
    // There are three slots beyond the options, one for each hook. calloc zeroes the slots that
    // skipped empty options leave unused: options {"-Xmx1g", ""} allocate 5 records and give
    // *recordCount 3 + 1 = 4.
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

void splitManifestAndConfiguredOptions(const char* manifestOptions, const char* configuredOptions, int* count,
                                       char*** options) {
    int manifestCount = 0;
    char** manifest = nullptr;
    int configuredCount = 0;
    char** configured = nullptr;
    splitArguments(manifestOptions, &manifestCount, &manifest, false);
    splitArguments(configuredOptions, &configuredCount, &configured, false);
    *count = manifestCount + configuredCount;
    *options = static_cast<char**>(malloc(static_cast<size_t>(*count + 1) * sizeof(char*)));
    if (*options == nullptr) {
        // Without memory for both, the configured options alone, as before.
        *count = configuredCount;
        *options = configured;
        // Only the configured list is handed out here, so the manifest's strings go with their
        // array.
        for (int i = 0; i < manifestCount; ++i) free(manifest[i]);
        free(manifest);
        return;
    }
    if (manifestCount > 0) memcpy(*options, manifest, static_cast<size_t>(manifestCount) * sizeof(char*));
    if (configuredCount > 0) memcpy(*options + manifestCount, configured, static_cast<size_t>(configuredCount) * sizeof(char*));
    // Only the two pointer arrays are freed: their strings now belong to *options.
    free(manifest);
    free(configured);
}
