#include "jvm/diagnostics.h"

#include "jvm/java_version.h"
#include "jvm/pe_machine.h"
#include "util/bounded_format.h"

namespace {

const char* verdictText(CandidateVerdict verdict) {
    switch (verdict) {
    case candidateTaken:
        return "taken";
    case candidateUnreadableVersion:
        return "refused: the version cannot be read";
    case candidateBelowMinimum:
        return "refused: older than the minimum version";
    case candidateAboveMaximum:
        return "refused: newer than the maximum version";
    case candidateNoLibrary:
        return "refused: no jvm.dll";
    case candidateOtherArchitecture:
        return "refused: jvm.dll is built for another architecture";
    case candidateNotTried:
        return "not tried: a runtime was taken before it";
    case candidateLegacyOptionTexts:
        return "refused: reads the class path and options in the legacy code page, not UTF-8 "
               "(unicode needs 11.0.17, 17.0.5, 19 or later)";
    case candidateUnpackFailed:
        return "refused: the carried runtime could not be unpacked";
    }
    return "";
}

// The reason of a refusal as the details of the no-runtime report give it.
const char* refusalText(CandidateVerdict verdict) {
    switch (verdict) {
    case candidateUnreadableVersion:
        return "version cannot be read";
    case candidateBelowMinimum:
        return "older than this application needs";
    case candidateAboveMaximum:
        return "newer than this application runs on";
    case candidateNoLibrary:
        return "jvm.dll is missing";
    case candidateLegacyOptionTexts:
        return "too old an update for this application's texts (needs 11.0.17, 17.0.5, 19 or later)";
    default:
        return verdictText(verdict);
    }
}

} // namespace

const char* formatSearchHeader(char* buffer, size_t size, const char* order, unsigned minimum, unsigned maximum,
                               unsigned launcherMachine) {
    char machineText[32];
    char maximumText[48] = "none";
    if (maximum != 0) formatBounded(maximumText, sizeof maximumText, "0x%08X (Java %u)", maximum, limitFeature(maximum));
    formatBounded(buffer, size, "search: order \"%s\", minimum 0x%08X (Java %u), maximum %s, launcher %s\n", order,
             minimum, limitFeature(minimum), maximumText,
             peMachineName(launcherMachine, machineText, sizeof machineText));
    return buffer;
}

const char* formatCandidateNote(char* buffer, size_t size, const CandidateNote& note) {
    char machineText[32];
    const char* machine = note.library[0] == '\0' ? "-" : peMachineName(note.machine, machineText, sizeof machineText);
    formatBounded(buffer, size, "candidate %c %s: version \"%s\", library \"%s\", architecture %s: %s\n", note.strategy,
             note.source, note.version, note.library, machine, verdictText(note.verdict));
    return buffer;
}

const char* formatCandidateSummary(char* buffer, size_t size, const CandidateNote& note) {
    const char* place = note.library[0] != '\0' ? note.library : note.source;
    char version[160] = "";
    if (note.version[0] != '\0') formatBounded(version, sizeof version, "Java %s, ", note.version);
    if (note.verdict != candidateOtherArchitecture) {
        formatBounded(buffer, size, "%s: %s%s", place, version, refusalText(note.verdict));
        return buffer;
    }
    char libraryMachine[32];
    char ownMachine[32];
    formatBounded(buffer, size, "%s: %sbuilt for %s, this launcher for %s", place, version,
                  peMachineName(note.machine, libraryMachine, sizeof libraryMachine),
                  peMachineName(note.launcherMachine, ownMachine, sizeof ownMachine));
    return buffer;
}

CandidateVerdict judgeVersion(const char* text, unsigned minimum, unsigned maximum, bool utf8Options) {
    JavaVersion version;
    if (!parseJavaVersion(text, &version)) return candidateUnreadableVersion;
    if (version.numbers[0] < limitFeature(minimum)) return candidateBelowMinimum;
    if (maximum != 0 && version.numbers[0] > limitFeature(maximum)) return candidateAboveMaximum;
    if (utf8Options && !readsUtf8Options(version)) return candidateLegacyOptionTexts;
    return candidateTaken;
}
