#include "jvm/diagnostics_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "advice/advice_text.h"
#include "config/launcher_config.h"
#include "jvm/library_check.h"
#include "util/bounded_format.h"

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
    forgetCandidateLines();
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
    char line[1400];
    // A refusal is kept for the report that follows should no runtime qualify.
    if (note.verdict != candidateTaken && note.verdict != candidateNotTried)
        keepCandidateLine(formatCandidateSummary(line, sizeof line, note));
    if (diagnosticsPath[0] == '\0') return;
    writeLine(formatCandidateNote(line, sizeof line, note));
}

void noteChosenLibrary(const char* path) {
    if (diagnosticsPath[0] == '\0') return;
    FILE* file = fopen(diagnosticsPath, "a");
    if (file == nullptr) return;
    fputs("chosen: \"", file);
    fputs(path, file);
    fputs("\"\n", file);
    fclose(file);
}

void noteVmOptions(const JavaVMOption* options, int count) {
    if (diagnosticsPath[0] == '\0') return;
    FILE* file = fopen(diagnosticsPath, "a");
    if (file == nullptr) return;
    static const char classPathOption[] = "-Djava.class.path=";
    for (int i = 0; i < count; ++i) {
        const char* text = options[i].optionString;
        char label[32];
        formatBounded(label, sizeof label, "option %d: ", i);
        fputs(label, file);
        fputs(text, file);
        fputs("\n", file);
        if (strncmp(text, classPathOption, sizeof classPathOption - 1) == 0) {
            fputs("class path: ", file);
            fputs(text + sizeof classPathOption - 1, file);
            fputs("\n", file);
        }
    }
    fclose(file);
}

void noteSkippedFolder(const char* folder) {
    if (diagnosticsPath[0] == '\0') return;
    FILE* file = fopen(diagnosticsPath, "a");
    if (file == nullptr) return;
    fputs("class path: skipped \"", file);
    fputs(folder, file);
    fputs("\": access is denied\n", file);
    fclose(file);
}

void noteClassDataSharing(const char* what) {
    if (diagnosticsPath[0] == '\0') return;
    char line[MAX_PATH + 200];
    formatBounded(line, sizeof line, "class data sharing: %s\n", what);
    writeLine(line);
}

void noteClassDataSharingLeftOut(const char* why) {
    if (diagnosticsPath[0] == '\0') return;
    char line[MAX_PATH + 200];
    formatBounded(line, sizeof line, "class data sharing: left out: %s\n", why);
    writeLine(line);
}

void noteDiagnosticLine(const char* line) {
    writeLine(line);
}

void noteRemovedRuntimes(int removed) {
    DWORD length = GetEnvironmentVariableA("KESTREL_DIAGNOSE", diagnosticsPath, sizeof diagnosticsPath);
    if (length == 0 || length >= sizeof diagnosticsPath) return;
    if (removed < 0) {
        writeLine("unused runtimes: the cache can't be read\n");
        return;
    }
    char line[64];
    formatBounded(line, sizeof line, "unused runtimes removed: %d\n", removed);
    writeLine(line);
}
