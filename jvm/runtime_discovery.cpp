/*
 * Finds the jvm.dll the launcher loads by running search strategies in turn and remembering the
 * Java home of the one that wins. findJvmLibrary resets the shared search state, tries the carried
 * runtime first, then passes each character of launcherConfig.jreSearchOrder to runStrategy. A
 * strategy writes the library into result and, when it knows one, the home into takenJavaHome; on
 * success findJvmLibrary copies that home into chosenJavaHome. The legacy registry strategies walk
 * index ranges of runtimeKeyTable through searchRegistryKeys. That hands each version name to
 * tryRegistryVersion, which judges the name before any library is looked up and passes every
 * candidate to noteSearchCandidate.
 */
#include <cstdlib>
#include <cstring>

#include "config/launcher_config.h"
#include "jvm/diagnostics_file.h"
#include "jvm/library_check.h"
#include "jvm/library_path.h"
#include "jvm/machine_environment_win.h"
#include "jvm/runtime_discovery.h"
#include "jvm/runtime_layout.h"
#include "jvm/runtime_search.h"
#include "jvm/vendor_runtimes.h"
#include "trust/start_kind_win.h"
#include "ui/report.h"
#include "util/handle_win.h"
#include "util/multibyte_text.h"
#include "util/text_copy.h"

// Cleared before the carried runtime and before each strategy. A strategy that takes a library
// without naming a home therefore leaves chosenJavaHome empty instead of inheriting an earlier
// strategy's home.
char takenJavaHome[javaPathCapacity];
// Set once per search by findJvmLibrary and read by every version judgement during that search.
bool searchNeedsUtf8OptionTexts = false;

namespace {

// runStrategy addresses these keys by index: 0 to 2 are runtime keys and 3 to 5 are development
// kit keys. Strategies 2, 3 and 4 rely on indexes 3 and 5 being development kits, so the order
// must be kept.
constexpr const char* runtimeKeyTable[] = {
    "Software\\JavaSoft\\Java Runtime Environment",
    "Software\\IBM\\Java2 Runtime Environment",
    "Software\\JRockit\\Java Runtime Environment",
    "Software\\JavaSoft\\Java Development Kit",
    "Software\\IBM\\Java Development Kit",
    "Software\\JRockit\\Java Development Kit",
};
// searchRegistryKeys stops at this count, so a range reaching past the table is cut short instead
// of read beyond its end.
constexpr int runtimeKeyCount = sizeof runtimeKeyTable / sizeof runtimeKeyTable[0];

// These paths are relative to a development kit's JavaHome. findRegistryVersionLibrary tries one
// only after RuntimeLib and the configured jvmPaths have failed.
constexpr char clientSubPath[] = "jre\\bin\\client\\jvm.dll";
constexpr char jrockitSubPath[] = "jre\\bin\\jrockit\\jvm.dll";
constexpr char serverSubPath[] = "jre\\bin\\server\\jvm.dll";
constexpr char classicSubPath[] = "jre\\bin\\classic\\jvm.dll";

// Registry names: 256 characters and the terminator.
constexpr DWORD registryNameCapacity = 257;

} // namespace

// RegQueryValueExA reports the stored byte count in size, terminator included when the value was
// stored with one. With bufferSize 8: "abc" stored with its terminator gives size 4 and is read.
// Eight characters stored without one give size 8 with a non-zero last byte and are refused. A
// longer value fails with a non-success status and is refused too.
int readStringValue(HKEY key, const char* valueName, char* buffer, DWORD bufferSize) {
    // A zero-sized buffer cannot hold even the terminator, so it is left untouched and reported as
    // not read.
    if (bufferSize == 0) return 1;
    DWORD type = 0;
    DWORD size = bufferSize;
    LONG status = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    bool text = type == REG_SZ || type == REG_EXPAND_SZ;
    // A value stored without its terminator that fills the buffer does not fit.
    if (status != ERROR_SUCCESS || !text || (size == bufferSize && buffer[size - 1] != '\0')) {
        buffer[0] = '\0';
        return 1;
    }
    // A value shorter than the buffer ends at size. A full buffer already holds its own terminator
    // at bufferSize - 1.
    buffer[size < bufferSize ? size : bufferSize - 1] = '\0';
    return 0;
}

namespace {

// JAVA_HOME as the process got it; in a privileged start the machine's, which
// only administrators may set (jvm/machine_environment_win.h).
const char* javaHomeVariable(char* machineValue, size_t size) {
    if (!privilegedStart()) return getenv("JAVA_HOME");
    char stored[javaPathCapacity];
    // The stored value may hold references to other variables. Failing to read or expand it counts
    // as no JAVA_HOME at all; the process environment is never used as a fallback.
    if (!readMachineValue("JAVA_HOME", stored, sizeof stored) || !expandMachineValue(stored, machineValue, size))
        return nullptr;
    return machineValue;
}

// Strategy 5: JAVA_HOME with its quotes dropped, shown before it is tested.
bool searchEnvironment(char* result, int capacity) {
    char machineValue[javaPathCapacity];
    const char* value = javaHomeVariable(machineValue, sizeof machineValue);
    if (value == nullptr) return false;
    constexpr char suffix[] = "\\jre\\bin\\client\\jvm.dll";
    char candidate[javaPathCapacity] = "";
    size_t length = 0;
    // Quotes are dropped wherever they stand, not only at the ends.
    for (const char* character = value; *character != '\0'; ++character) {
        if (*character == '"') continue;
        // sizeof suffix counts 23 characters and the terminator, so with 260 bytes at most 236
        // characters of JAVA_HOME fit. One more character makes the strategy fail instead of
        // cutting the path.
        if (length + sizeof suffix >= sizeof candidate) return false;
        candidate[length++] = *character;
    }
    memcpy(candidate + length, suffix, sizeof suffix);
    reportInfo("%s", candidate);
    unsigned machine = peMachineUnknown;
    CandidateVerdict verdict = checkLibrary(candidate, &machine);
    noteSearchCandidate("JAVA_HOME", "", candidate, machine, verdict);
    // A library that does not fit into the caller's result counts as not found, even though
    // checkLibrary took it.
    if (verdict != candidateTaken || !copyText(result, static_cast<size_t>(capacity), candidate)) return false;
    // Cutting at the copied length leaves the unquoted JAVA_HOME. For example, "C:\jdk" with its
    // quotes gives C:\jdk\jre\bin\client\jvm.dll and home C:\jdk.
    candidate[length] = '\0';
    memcpy(takenJavaHome, candidate, length + 1);
    return true;
}

// Strategy 0: the home of a runtime's <home>\bin\<vm>\jvm.dll, the directory
// above bin; none for a library that lies elsewhere.
bool searchExplicitPathsWithHome(char* result, int capacity) {
    if (!searchExplicitPaths(result, capacity)) return false;
    char bin[javaPathCapacity];
    // The home is runtimeOwnBinFolder's bin folder with its last part cut off. When that call
    // yields nothing, or the folder has no separator, takenJavaHome stays empty and the strategy
    // still succeeds.
    if (runtimeOwnBinFolder(result, bin, sizeof bin)) {
        char* separator = lastSeparator(bin, strlen(bin), "\\/");
        if (separator != nullptr) {
            *separator = '\0';
            copyText(takenJavaHome, javaPathCapacity, bin);
        }
    }
    return true;
}

// Maps one character of the search order to its strategy. Any other character finds nothing, so
// findJvmLibrary moves on to the next one.
bool runStrategy(char digit, char* result, int capacity) {
    switch (digit) {
    case '0':
        return searchExplicitPathsWithHome(result, capacity);
    case '1':
        return searchRegistryKeys(result, capacity, 0, 3, nullptr);
    case '2':
        // The client VM below the kit at index 3 is tried first; the second search, below index 5,
        // runs only when the first found nothing.
        return searchRegistryKeys(result, capacity, 3, 1, clientSubPath) ||
               searchRegistryKeys(result, capacity, 5, 1, jrockitSubPath);
    case '3':
        return searchRegistryKeys(result, capacity, 3, 1, serverSubPath);
    case '4':
        return searchRegistryKeys(result, capacity, 3, 2, classicSubPath);
    case '5':
        return searchEnvironment(result, capacity);
    case '6':
        return searchJavaSoftModernKeys(result, capacity);
    case '7':
        return searchInstallerKeys(result, capacity);
    case '8':
        return searchBundledRuntime(result, capacity);
    case '9':
        return searchPathJava(result, capacity);
    default:
        return false;
    }
}

// The library of a version that passed the version test; its "JavaHome"
// into home.
CandidateVerdict findRegistryVersionLibrary(const char* keyPath, const char* versionName, char* result, int capacity,
                                            const char* subPath, char* home, unsigned* machine) {
    // The buffer holds two registry names and their separator. A join that does not fit means no
    // library for this version.
    char versionKey[2 * registryNameCapacity];
    if (!joinPath(versionKey, sizeof versionKey, keyPath, versionName, PathSeparator::always))
        return candidateNoLibrary;

    // One opening serves both values; a key that cannot be opened leaves both empty.
    memset(result, 0, static_cast<size_t>(capacity));
    HeldKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, versionKey, 0, KEY_READ, key.receive()) == ERROR_SUCCESS) {
        readStringValue(key.get(), "JavaHome", home, javaPathCapacity);
        readStringValue(key.get(), "RuntimeLib", result, static_cast<DWORD>(capacity));
    }
    // A library of the other architecture is passed over like a missing one.
    if (checkLibrary(result, machine) == candidateTaken) return candidateTaken;
    // Without a JavaHome there is nothing to join the relative paths to.
    if (home[0] == '\0') return candidateNoLibrary;

    // The configured jvmPaths text is reused here as a path relative to the home. If strategy 0
    // ran earlier in the same search, nextToken has cut this text in place, so only the part up to
    // the first cut is seen.
    const char* relativePath = launcherConfig.jvmPaths;
    size_t room = static_cast<size_t>(capacity);
    if (relativePath != nullptr && relativePath[0] != '\0' &&
        joinPath(result, room, home, relativePath, PathSeparator::always) &&
        checkLibrary(result, machine) == candidateTaken)
        return candidateTaken;
    // The registered runtimes have no sub-path: no further candidate.
    if (subPath == nullptr) {
        // Cleared so that no path tried for this version is left behind in result.
        result[0] = '\0';
        return candidateNoLibrary;
    }
    if (!joinPath(result, room, home, subPath, PathSeparator::always)) return candidateNoLibrary;
    // The last path's verdict becomes the version's verdict, other architecture included, and that
    // path is left in result.
    return checkLibrary(result, machine);
}

} // namespace

// Opening the file is the whole test; nothing is read. Sharing read and write lets a file that
// another process holds open for writing still count.
bool fileIsReadable(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    HeldFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.held();
}

bool needsUtf8OptionTexts() {
    auto beyondAscii = [](const char* text) {
        // A null text counts as all ASCII.
        for (; text != nullptr && *text != '\0'; ++text) {
            // Every byte of a UTF-8 character beyond ASCII is 0x80 or higher, so a single such
            // byte is enough.
            if (static_cast<unsigned char>(*text) >= 0x80) return true;
        }
        return false;
    };
    return launcherConfig.unicode && GetACP() == CP_UTF8 &&
           (beyondAscii(launcherConfig.classPath) || beyondAscii(launcherConfig.jvmOptions));
}

int readRegistryString(HKEY root, const char* keyPath, const char* valueName, char* buffer, DWORD bufferSize) {
    // Emptied first so that a key that cannot be opened (result -1) also leaves the buffer empty.
    if (bufferSize > 0) buffer[0] = '\0';
    HeldKey key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, key.receive()) != ERROR_SUCCESS) return -1;
    return readStringValue(key.get(), valueName, buffer, bufferSize);
}

bool searchExplicitPaths(char* result, int capacity) {
    char* paths = launcherConfig.jvmPaths;
    if (paths == nullptr || paths[0] == '\0') return false;
    char* cursor = nullptr;
    // The first entry that fits and that takeExplicitLibrary accepts wins; later entries are not
    // tested.
    while (const char* entry = nextToken(paths, ";", &cursor)) {
        // An entry too long for the result is no candidate.
        if (strlen(entry) < static_cast<size_t>(capacity) && takeExplicitLibrary(entry))
            return copyText(result, static_cast<size_t>(capacity), entry);
    }
    return false;
}

bool tryRegistryVersion(const char* keyPath, const char* versionName, char* result, int capacity,
                        const char* subPath) {
    // Without room in result there is no candidate, and nothing is noted.
    if (capacity <= 0) return false;
    CandidateVerdict verdict =
        judgeVersion(versionName, launcherConfig.requiredJavaVersionValue, launcherConfig.maximumJavaVersionValue,
                     searchNeedsUtf8OptionTexts);
    unsigned machine = peMachineUnknown;
    char home[javaPathCapacity] = "";
    // The version name is judged first, so the key of a refused name is never opened.
    if (verdict == candidateTaken)
        verdict = findRegistryVersionLibrary(keyPath, versionName, result, capacity, subPath, home, &machine);
    // A path is shown only when a library was found, or found for the other architecture; for
    // every other verdict an empty path is noted.
    bool looked = verdict == candidateTaken || verdict == candidateOtherArchitecture;
    noteSearchCandidate(keyPath, versionName, looked ? result : "", machine, verdict);
    if (verdict != candidateTaken) return false;
    // The whole buffer is copied, so a version without a JavaHome leaves takenJavaHome empty.
    memcpy(takenJavaHome, home, sizeof home);
    return true;
}

bool searchRegistryKeys(char* result, int capacity, int first, int count, const char* subPath) {
    for (int index = first; index < first + count && index < runtimeKeyCount; ++index) {
        const char* keyPath = runtimeKeyTable[index];
        char version[registryNameCapacity];
        // CurrentVersion is tried first. When it fails, every sub-key is tried in enumeration
        // order, the current version again among them.
        if (readRegistryString(HKEY_LOCAL_MACHINE, keyPath, "CurrentVersion", version, sizeof version) == 0 &&
            tryRegistryVersion(keyPath, version, result, capacity, subPath))
            return true;

        HeldKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, key.receive()) != ERROR_SUCCESS) continue;
        for (DWORD subKey = 0;; ++subKey) {
            // RegEnumKeyExA overwrites length with the name's length, so it is reset to the buffer
            // size on each round.
            DWORD length = sizeof version;
            // Any failure ends the walk of this key: either no sub-keys are left, or a name is too
            // long for version.
            if (RegEnumKeyExA(key.get(), subKey, version, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            if (tryRegistryVersion(keyPath, version, result, capacity, subPath)) return true;
        }
    }
    return false;
}

bool findJvmLibrary(char* result, int capacity) {
    const char* order = launcherConfig.jreSearchOrder;
    // Without a search order nothing is searched, not even the carried runtime.
    if (order == nullptr || result == nullptr || capacity <= 0) return false;
    noteSearchStart();
    // Computed once, because the option texts stay the same for every candidate of this search.
    searchNeedsUtf8OptionTexts = needsUtf8OptionTexts();
    // All shared results are reset so that nothing from an earlier search is reported for this
    // one.
    chosenJavaHome[0] = '\0';
    searchFailureReported = false;
    carriedRuntimeRefused = false;
    takenJavaHome[0] = '\0';
    CarriedSearch carried = searchCarriedRuntime(result, capacity);
    carriedRuntimeTaken = carried == CarriedSearch::taken;
    if (carried == CarriedSearch::taken) {
        memcpy(chosenJavaHome, takenJavaHome, sizeof chosenJavaHome);
        return true;
    }
    // stop means the carried runtime was unusable and no other runtime is allowed. none and
    // fallBack go on to the search order.
    if (carried == CarriedSearch::stop) return false;
    for (const char* digit = order; *digit != '\0'; ++digit) {
        currentStrategy = *digit;
        takenJavaHome[0] = '\0';
        // The first strategy that finds a library ends the search; later characters are not run.
        if (runStrategy(*digit, result, capacity)) {
            memcpy(chosenJavaHome, takenJavaHome, sizeof chosenJavaHome);
            return true;
        }
    }
    return false;
}
