#include "jvm/diagnostics_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "config/launcher_config.h"
#include "jvm/library_check.h"

namespace {

FILE* diagnosticsFile = nullptr;

void writeLine(const char* text) {
    if (diagnosticsFile == nullptr) return;
    fputs(text, diagnosticsFile);
    // Each line reaches the disk at once: the VM may end the process any time.
    fflush(diagnosticsFile);
}

} // namespace

void noteSearchStart() {
    if (diagnosticsFile != nullptr) fclose(diagnosticsFile);
    diagnosticsFile = nullptr;
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("KESTREL_DIAGNOSE", path, sizeof path);
    if (length == 0 || length >= sizeof path) return;
    diagnosticsFile = fopen(path, "w");
    char line[512];
    const char* order = launcherConfig.jreSearchOrder != nullptr ? launcherConfig.jreSearchOrder : "";
    writeLine(formatSearchHeader(line, sizeof line, order, launcherConfig.requiredJavaVersionValue,
                                 launcherConfig.maximumJavaVersionValue, launcherMachine));
}

void noteCandidate(const CandidateNote& note) {
    if (diagnosticsFile == nullptr) return;
    char line[1400];
    writeLine(formatCandidateNote(line, sizeof line, note));
}

void noteChosenLibrary(const char* path) {
    if (diagnosticsFile == nullptr) return;
    fprintf(diagnosticsFile, "chosen: \"%s\"\n", path);
    fflush(diagnosticsFile);
}

void noteVmOptions(const JavaVMOption* options, int count) {
    if (diagnosticsFile == nullptr) return;
    static const char classPathOption[] = "-Djava.class.path=";
    for (int i = 0; i < count; ++i) {
        const char* text = options[i].optionString;
        fprintf(diagnosticsFile, "option %d: %s\n", i, text);
        if (strncmp(text, classPathOption, sizeof classPathOption - 1) == 0)
            fprintf(diagnosticsFile, "class path: %s\n", text + sizeof classPathOption - 1);
    }
    fflush(diagnosticsFile);
}
