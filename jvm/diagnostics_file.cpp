#include "jvm/diagnostics_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "advice/advice_text.h"
#include "config/launcher_config.h"
#include "jvm/library_check.h"
#include "trust/start_kind_win.h"
#include "util/bounded_format.h"
#include "util/handle_win.h"

namespace {

// The file is complete whenever the VM ends the process, and readable by
// others meanwhile: an ordinary start opens it by its name for each note and
// closes it again; a privileged one writes only a file it created itself,
// each note straight through the handle it created it with, or
// INVALID_HANDLE_VALUE when it has none.
char diagnosticsPath[MAX_PATH];
HANDLE createdFile = INVALID_HANDLE_VALUE;

bool readDiagnosticsVariable() {
    DWORD length = GetEnvironmentVariableA("KESTREL_DIAGNOSE", diagnosticsPath, sizeof diagnosticsPath);
    if (length > 0 && length < sizeof diagnosticsPath) return true;
    diagnosticsPath[0] = '\0';
    return false;
}

// The final path of a file without the \\?\ (or \\?\UNC\) Windows puts before it.
bool finalPath(HANDLE file, wchar_t* path, DWORD size) {
    wchar_t found[MAX_PATH + 8];
    DWORD length = GetFinalPathNameByHandleW(file, found, MAX_PATH + 8, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= MAX_PATH + 8) return false;
    const wchar_t* text = found;
    if (wcsncmp(text, L"\\\\?\\UNC\\", 8) == 0) {
        text += 6;
        found[6] = L'\\';
    } else if (wcsncmp(text, L"\\\\?\\", 4) == 0) {
        text += 4;
    }
    if (wcslen(text) >= size) return false;
    wcscpy(path, text);
    return true;
}

// The file named by the variable, made new, in a privileged start: an
// existing name (a file someone prepared, a link) is refused, and so is a new
// file that ended up elsewhere than asked, through a linked folder; such a
// file is taken away again. The elevated process may write where the user
// may not, and the name comes from the user's environment.
void createOwnFile() {
    wchar_t asked[MAX_PATH];
    wchar_t full[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, diagnosticsPath, -1, asked, MAX_PATH) == 0) return;
    DWORD length = GetFullPathNameW(asked, MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return;
    // Readers (who share writing but not deleting) may open it meanwhile.
    HeldFile file(CreateFileW(full, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.held()) return;
    wchar_t found[MAX_PATH];
    if (finalPath(file.get(), found, MAX_PATH) && _wcsicmp(found, full) == 0) {
        createdFile = file.release();
        return;
    }
    // Taken away through the same file, not by a name that may lead elsewhere.
    HeldFile same(ReOpenFile(file.get(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             FILE_FLAG_OPEN_REPARSE_POINT));
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (same.held()) SetFileInformationByHandle(same.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

void closeCreatedFile() {
    if (createdFile != INVALID_HANDLE_VALUE) CloseHandle(createdFile);
    createdFile = INVALID_HANDLE_VALUE;
}

// Starts the file for this process: a privileged start creates a new one, an
// ordinary one empties it.
void startFile() {
    if (privilegedStart()) {
        createOwnFile();
        return;
    }
    FILE* file = fopen(diagnosticsPath, "w");
    if (file != nullptr) fclose(file);
}

// The parts of one note, end to end.
void writeParts(const char* const* parts, int count) {
    if (diagnosticsPath[0] == '\0') return;
    if (privilegedStart()) {
        for (int i = 0; i < count && createdFile != INVALID_HANDLE_VALUE; ++i) {
            DWORD written = 0;
            WriteFile(createdFile, parts[i], static_cast<DWORD>(strlen(parts[i])), &written, nullptr);
        }
        return;
    }
    FILE* file = fopen(diagnosticsPath, "a");
    if (file == nullptr) return;
    for (int i = 0; i < count; ++i) fputs(parts[i], file);
    fclose(file);
}

void writeLine(const char* text) {
    writeParts(&text, 1);
}

} // namespace

void noteSearchStart() {
    forgetCandidateLines();
    // A file an earlier search created is done with.
    closeCreatedFile();
    if (!readDiagnosticsVariable()) return;
    startFile();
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
    const char* parts[] = {"chosen: \"", path, "\"\n"};
    writeParts(parts, 3);
}

void noteVmOptions(const JavaVMOption* options, int count) {
    if (diagnosticsPath[0] == '\0') return;
    static const char classPathOption[] = "-Djava.class.path=";
    for (int i = 0; i < count; ++i) {
        const char* text = options[i].optionString;
        char label[32];
        formatBounded(label, sizeof label, "option %d: ", i);
        const char* parts[] = {label, text, "\n", "class path: ", text + sizeof classPathOption - 1, "\n"};
        bool classPath = strncmp(text, classPathOption, sizeof classPathOption - 1) == 0;
        writeParts(parts, classPath ? 6 : 3);
    }
}

void noteSkippedFolder(const char* folder) {
    const char* parts[] = {"class path: skipped \"", folder, "\": access is denied\n"};
    writeParts(parts, 3);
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
    if (!readDiagnosticsVariable()) return;
    // No search ran: a privileged start makes a file of its own for the line.
    if (privilegedStart()) {
        closeCreatedFile();
        createOwnFile();
    }
    if (removed < 0) {
        writeLine("unused runtimes: the cache can't be read\n");
        return;
    }
    char line[64];
    formatBounded(line, sizeof line, "unused runtimes removed: %d\n", removed);
    writeLine(line);
}
