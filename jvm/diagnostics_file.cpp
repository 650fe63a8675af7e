#include "jvm/diagnostics_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "config/launcher_config.h"
#include "jvm/library_check.h"

namespace {

// Each line is appended on its own and the file closed again: it is complete
// whenever the VM ends the process, and readable by others meanwhile.
char diagnosticsPath[MAX_PATH];

void writeLine(const char* text) {
    if (diagnosticsPath[0] == '\0') return;
    FILE* file = fopen(diagnosticsPath, "a");
    if (file == nullptr) return;
    fputs(text, file);
    fclose(file);
}

} // namespace

void noteSearchStart() {
    DWORD length = GetEnvironmentVariableA("KESTREL_DIAGNOSE", diagnosticsPath, sizeof diagnosticsPath);
    if (length == 0 || length >= sizeof diagnosticsPath) {
        diagnosticsPath[0] = '\0';
        return;
    }
    FILE* file = fopen(diagnosticsPath, "w");
    if (file != nullptr) fclose(file);
    char line[512];
    const char* order = launcherConfig.jreSearchOrder != nullptr ? launcherConfig.jreSearchOrder : "";
    writeLine(formatSearchHeader(line, sizeof line, order, launcherConfig.requiredJavaVersionValue,
                                 launcherConfig.maximumJavaVersionValue, launcherMachine));
}

void noteCandidate(const CandidateNote& note) {
    if (diagnosticsPath[0] == '\0') return;
    char line[1400];
    writeLine(formatCandidateNote(line, sizeof line, note));
}

void noteChosenLibrary(const char* path) {
    if (diagnosticsPath[0] == '\0') return;
    FILE* file = fopen(diagnosticsPath, "a");
    if (file == nullptr) return;
    fprintf(file, "chosen: \"%s\"\n", path);
    fclose(file);
}

void noteVmOptions(const JavaVMOption* options, int count) {
    if (diagnosticsPath[0] == '\0') return;
    FILE* file = fopen(diagnosticsPath, "a");
    if (file == nullptr) return;
    static const char classPathOption[] = "-Djava.class.path=";
    for (int i = 0; i < count; ++i) {
        const char* text = options[i].optionString;
        fprintf(file, "option %d: %s\n", i, text);
        if (strncmp(text, classPathOption, sizeof classPathOption - 1) == 0)
            fprintf(file, "class path: %s\n", text + sizeof classPathOption - 1);
    }
    fclose(file);
}
