/*
 * Tries the runtime carried by the launcher as one search candidate. It is peeked, judged like any
 * found runtime, and unpacked when taken or damaged, and its jvm.dll path goes to result. On a
 * stop, the flags tell callers whether the failure was already reported or the runtime was
 * refused.
 */
#include <windows.h>

#include <cstring>

#include "config/launcher_config.h"
#include "jvm/library_check.h"
#include "jvm/runtime_search.h"
#include "runtime/carried_runtime.h"
#include "util/text_copy.h"

bool searchFailureReported = false;
bool carriedRuntimeRefused = false;
bool carriedRuntimeTaken = false;

namespace {

// The carried runtime is judged as any other candidate before anything is
// unpacked: an INI override may have changed the limits since wrapping.
CandidateVerdict judgeCarriedRuntime(const CarriedRuntimeInfo& info) {
    CandidateVerdict verdict = judgeVersion(info.version, launcherConfig.requiredJavaVersionValue,
                                            launcherConfig.maximumJavaVersionValue, searchNeedsUtf8OptionTexts);
    if (verdict == candidateTaken && info.machine != launcherMachine) verdict = candidateOtherArchitecture;
    return verdict;
}

} // namespace

CarriedSearch searchCarriedRuntime(char* result, int capacity) {
    currentStrategy = carriedRuntimeStrategy;
    char home[javaPathCapacity];
    CarriedRuntimeInfo info{};
    // With a fallback configured, an unpack failure goes unreported, since another search follows.
    bool report = !launcherConfig.runtimeFallback;
    CarriedRuntime state = peekCarriedRuntime(&info);
    if (state == CarriedRuntime::none) return CarriedSearch::none;
    CandidateVerdict verdict = state == CarriedRuntime::failed ? candidateUnpackFailed : judgeCarriedRuntime(info);
    // A damaged runtime goes the same way, so that its failure is reported.
    if (state == CarriedRuntime::failed || verdict == candidateTaken) {
        state = prepareCarriedRuntime(home, sizeof home, report, &info);
        if (state != CarriedRuntime::ready) verdict = candidateUnpackFailed;
    }
    const char* vm = info.clientVm ? "bin\\client\\jvm.dll" : "bin\\server\\jvm.dll";
    // A jvm.dll path longer than capacity counts as an unpack failure, not as a refusal.
    if (verdict == candidateTaken && !joinPath(result, static_cast<size_t>(capacity), home, vm, PathSeparator::always)) {
        verdict = candidateUnpackFailed;
    }
    noteSearchCandidate("carried runtime", info.version, verdict == candidateTaken ? result : "", info.machine, verdict);
    if (verdict == candidateTaken) {
        copyText(takenJavaHome, javaPathCapacity, home);
        return CarriedSearch::taken;
    }
    if (launcherConfig.runtimeFallback) return CarriedSearch::fallBack;
    // Here report is always true, so exactly one flag is set: either the preparation reported a
    // failed unpack, or the runtime was refused for its version or architecture.
    searchFailureReported = verdict == candidateUnpackFailed && report;
    carriedRuntimeRefused = verdict != candidateUnpackFailed;
    return CarriedSearch::stop;
}
