/*
 * Gathers runtime candidates from installer registry keys, the executable's own folder and the
 * PATH, then tries them highest version first. Each public search empties the shared candidates
 * array, and its collectors fill it through addCandidate, which prefers the version named by the
 * home's release file. takeBestCandidate sorts the candidates, judges each version, looks for its
 * jvm.dll and notes every candidate, marking those after the winner as not tried. For a privileged
 * start, the current user's registry and PATH are left out in favour of the machine's.
 */
#include "jvm/vendor_runtimes.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "config/launcher_config.h"
#include "jvm/library_check.h"
#include "jvm/machine_environment_win.h"
#include "jvm/runtime_discovery.h"
#include "jvm/runtime_layout.h"
#include "jvm/runtime_search.h"
#include "trust/start_kind_win.h"
#include "util/handle_win.h"
#include "util/module_path_win.h"
#include "util/multibyte_text.h"
#include "util/text_copy.h"

// Reads at most size bytes in one call and adds no terminator. It returns the count read, or 0 on
// any failure; a longer file is cut at size.
size_t readReleaseText(const char* home, char* text, size_t size) {
    char path[javaPathCapacity];
    if (!joinPath(path, sizeof path, home, "release", PathSeparator::whereMissing)) return 0;
    HeldFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD read = 0;
    if (!file.held() || !ReadFile(file.get(), text, static_cast<DWORD>(size), &read, nullptr)) return 0;
    return read;
}

namespace {

bool isFolder(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// How an installer's key names its runtimes.
enum class KeyLayout {
    versionHome,  // <key>\<version>: "JavaHome", "RuntimeLib"
    versionVmMsi, // <key>\<version>\<hotspot|openj9>\MSI (or \EXE): "Path"
    namedHome,    // <key>\<name with the version>: "InstallationPath"
};

struct InstallerKey {
    const char* path;
    KeyLayout layout;
};

// Strategy 6 reads these keys with the versionHome layout.
constexpr InstallerKey javaSoftModernKeys[] = {
    {"SOFTWARE\\JavaSoft\\JDK", KeyLayout::versionHome},
    {"SOFTWARE\\JavaSoft\\JRE", KeyLayout::versionHome},
};

// "JavaHome", "Main" and "EnvironmentPath" beside "Path" in the MSI keys are
// DWORD flags of the installer's features, not paths: only "Path" is read.
constexpr InstallerKey installerKeys[] = {
    {"SOFTWARE\\Eclipse Adoptium\\JDK", KeyLayout::versionVmMsi},
    {"SOFTWARE\\Eclipse Adoptium\\JRE", KeyLayout::versionVmMsi},
    {"SOFTWARE\\AdoptOpenJDK\\JDK", KeyLayout::versionVmMsi},
    {"SOFTWARE\\AdoptOpenJDK\\JRE", KeyLayout::versionVmMsi},
    {"SOFTWARE\\Eclipse Foundation\\JDK", KeyLayout::versionVmMsi},
    {"SOFTWARE\\Eclipse Foundation\\JRE", KeyLayout::versionVmMsi},
    {"SOFTWARE\\Microsoft\\JDK", KeyLayout::versionVmMsi},
    {"SOFTWARE\\Semeru\\JDK", KeyLayout::versionVmMsi},
    {"SOFTWARE\\Semeru\\JRE", KeyLayout::versionVmMsi},
    {"SOFTWARE\\Azul Systems\\Zulu", KeyLayout::namedHome},
    {"SOFTWARE\\BellSoft\\Liberica", KeyLayout::namedHome},
    {"SOFTWARE\\SapMachine\\JDK", KeyLayout::versionHome},
    {"SOFTWARE\\SapMachine\\JRE", KeyLayout::versionHome},
};

// Both are tried below each VM sub-key, and each one that opens adds its own candidate.
constexpr const char* installerSubKeys[] = {"MSI", "EXE"};

struct RegistryRoot {
    HKEY key;
    const char* name;
};
// The machine's keys are collected before the user's, and name starts each candidate's source
// text.
const RegistryRoot registryRoots[] = {{HKEY_LOCAL_MACHINE, "HKLM"}, {HKEY_CURRENT_USER, "HKCU"}};

// Only the view of the launcher's own bitness: a runtime registered in the
// other one is built for the other architecture.
constexpr REGSAM ownRegistryView = KEY_READ | (sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY);

// 256 characters and the terminator. subKeyName gives RegEnumKeyExA this length, so every name
// buffer passed to it must be this large.
constexpr DWORD nameCapacity = 257;
// Also sizes the versions and order arrays in takeBestCandidate.
constexpr int candidateCapacity = 64;
constexpr int sourceCapacity = 600;
constexpr int versionCapacity = 64;

// source is shown in the search notes. version is the release file's, or else the key's.
// runtimeLib may be empty.
struct Candidate {
    char source[sourceCapacity];
    char home[javaPathCapacity];
    char version[versionCapacity];
    char runtimeLib[javaPathCapacity];
};

// The candidates of the strategy that runs; more than fit are passed over.
Candidate candidates[candidateCapacity];
// Each public search resets this before collecting, so candidates from an earlier strategy never
// mix in.
int candidateCount = 0;

bool openKey(HKEY parent, const char* path, HeldKey* key) {
    return RegOpenKeyExA(parent, path, 0, ownRegistryView, key->receive()) == ERROR_SUCCESS;
}

// Returns false on any enumeration failure, which ends the caller's walk.
bool subKeyName(HKEY key, DWORD index, char* name) {
    DWORD length = nameCapacity;
    return RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// The JAVA_VERSION of home\release; false without one.
bool readReleaseVersion(const char* home, char* version, size_t size) {
    char text[releaseTextCapacity];
    // A release file that cannot be read gives length 0, so releaseJavaVersion finds nothing.
    return releaseJavaVersion(text, readReleaseText(home, text, sizeof text), version, size);
}

// A runtime's release file names its version more exactly than a key name does.
void addCandidate(const char* source, const char* home, const char* keyVersion, const char* runtimeLib) {
    // A full array, an empty home, or a text too long for its field drops the candidate without
    // notice. The strcpy calls below rely on these length checks.
    if (candidateCount == candidateCapacity || home[0] == '\0' || strlen(home) >= javaPathCapacity ||
        strlen(source) >= sourceCapacity)
        return;
    Candidate& candidate = candidates[candidateCount++];
    strcpy(candidate.source, source);
    strcpy(candidate.home, home);
    // Without a readable release version the key's version stands; it is empty for callers that
    // pass none.
    if (!readReleaseVersion(home, candidate.version, sizeof candidate.version))
        copyText(candidate.version, sizeof candidate.version, keyVersion);
    copyText(candidate.runtimeLib, sizeof candidate.runtimeLib, runtimeLib);
}

void readString(HKEY key, const char* name, char* buffer, DWORD size) {
    // Any failure leaves the buffer empty, so a missing JavaHome or Path makes addCandidate drop
    // the candidate.
    if (readStringValue(key, name, buffer, size) != 0) buffer[0] = '\0';
}

// <key>\<version>: "JavaHome" and "RuntimeLib".
void collectVersionHome(const char* source, HKEY key, const char* version) {
    HeldKey versionKey;
    if (!openKey(key, version, &versionKey)) return;
    char home[javaPathCapacity];
    char runtimeLib[javaPathCapacity];
    readString(versionKey.get(), "JavaHome", home, sizeof home);
    readString(versionKey.get(), "RuntimeLib", runtimeLib, sizeof runtimeLib);
    addCandidate(source, home, version, runtimeLib);
}

// <key>\<version>\<vm>\MSI and \EXE: "Path".
void collectVersionVmMsi(const char* source, HKEY key, const char* version) {
    HeldKey versionKey;
    if (!openKey(key, version, &versionKey)) return;
    char vm[nameCapacity];
    // Every VM sub-key is walked, and for each one both installer kinds; the source grows to
    // <source>\<vm>\MSI or <source>\<vm>\EXE.
    for (DWORD index = 0; subKeyName(versionKey.get(), index, vm); ++index) {
        for (const char* installer : installerSubKeys) {
            char subPath[2 * nameCapacity];
            char where[sourceCapacity];
            HeldKey installerKey;
            // A sub-path or source that is too long, or an installer key that is not there, skips
            // that pair.
            if (!joinPath(subPath, sizeof subPath, vm, installer, PathSeparator::whereMissing) ||
                !openKey(versionKey.get(), subPath, &installerKey) ||
                !joinPath(where, sizeof where, source, subPath, PathSeparator::whereMissing))
                continue;
            char home[javaPathCapacity];
            readString(installerKey.get(), "Path", home, sizeof home);
            addCandidate(where, home, version, "");
        }
    }
}

// <key>\<name>: "InstallationPath", the version in the name.
void collectNamedHome(const char* source, HKEY key, const char* name) {
    HeldKey namedKey;
    if (!openKey(key, name, &namedKey)) return;
    char home[javaPathCapacity];
    char version[versionCapacity];
    readString(namedKey.get(), "InstallationPath", home, sizeof home);
    // A name without a readable version gives an empty one, which the release file's version
    // replaces if there is one.
    if (!keyNameVersion(name, version, sizeof version)) version[0] = '\0';
    addCandidate(source, home, version, "");
}

// Each sub-key of the installer key becomes one source named <root>\<key>\<sub-key>, which the
// layout's collector then reads.
void collectInstallerKey(const RegistryRoot& root, const InstallerKey& installer) {
    HeldKey key;
    if (!openKey(root.key, installer.path, &key)) return;
    char name[nameCapacity];
    for (DWORD index = 0; subKeyName(key.get(), index, name); ++index) {
        char source[sourceCapacity];
        char keyPath[sourceCapacity];
        if (!joinPath(keyPath, sizeof keyPath, root.name, installer.path, PathSeparator::whereMissing) ||
            !joinPath(source, sizeof source, keyPath, name, PathSeparator::whereMissing))
            continue;
        switch (installer.layout) {
        case KeyLayout::versionHome:
            collectVersionHome(source, key.get(), name);
            break;
        case KeyLayout::versionVmMsi:
            collectVersionVmMsi(source, key.get(), name);
            break;
        case KeyLayout::namedHome:
            collectNamedHome(source, key.get(), name);
            break;
        }
    }
}

template <size_t count>
void collectInstallerKeys(const InstallerKey (&keys)[count]) {
    // Roots form the outer loop and keys the inner one, so all machine candidates come before the
    // user's. That order matters only among equal versions, since the sort is stable.
    for (const RegistryRoot& root : registryRoots) {
        // What a user's own programs may register is no runtime for a
        // privileged start: HKEY_CURRENT_USER is theirs to write.
        if (root.key == HKEY_CURRENT_USER && privilegedStart()) continue;
        for (const InstallerKey& installer : keys) collectInstallerKey(root, installer);
    }
}

// The candidate's jvm.dll: "RuntimeLib" when it names one, else the usual
// places below the Java home. A library of the other architecture counts
// only when nothing else is there.
CandidateVerdict findCandidateLibrary(const Candidate& candidate, char* library, unsigned* machine) {
    // Index -1 stands for RuntimeLib, which is tried before the sub-paths below the home.
    CandidateVerdict verdict = candidateNoLibrary;
    char refused[javaPathCapacity] = "";
    unsigned refusedMachine = peMachineUnknown;
    for (int index = -1; index < runtimeLibrarySubPathCount; ++index) {
        if (index < 0) {
            if (candidate.runtimeLib[0] == '\0') continue;
            strcpy(library, candidate.runtimeLib);
        } else if (!joinPath(library, javaPathCapacity, candidate.home, runtimeLibrarySubPaths[index],
                             PathSeparator::whereMissing)) {
            continue;
        }
        CandidateVerdict found = checkLibrary(library, machine);
        // The first library taken ends the search.
        if (found == candidateTaken) return found;
        // Only the first library of the other architecture is kept, to be shown when nothing is
        // taken.
        if (found == candidateOtherArchitecture && verdict != candidateOtherArchitecture) {
            verdict = found;
            strcpy(refused, library);
            refusedMachine = *machine;
        }
    }
    // checkLibrary may have set *machine for later paths, so the refused path's machine is
    // restored. Without such a path, library ends up empty and the verdict stays
    // candidateNoLibrary.
    strcpy(library, refused);
    *machine = refusedMachine;
    return verdict;
}

// Tries the collected candidates, highest version first.
bool takeBestCandidate(char* result, int capacity) {
    // Only indexes are sorted, so the candidates stay in place and collection order decides among
    // equal versions.
    const char* versions[candidateCapacity];
    int order[candidateCapacity];
    for (int i = 0; i < candidateCount; ++i) versions[i] = candidates[i].version;
    orderByVersion(versions, candidateCount, order);

    bool taken = false;
    for (int i = 0; i < candidateCount; ++i) {
        const Candidate& candidate = candidates[order[i]];
        char library[javaPathCapacity] = "";
        unsigned machine = peMachineUnknown;
        CandidateVerdict verdict = candidateNotTried;
        // After a take, the remaining candidates are still noted as candidateNotTried, so the
        // notes list every candidate found.
        if (!taken) {
            verdict = judgeVersion(candidate.version, launcherConfig.requiredJavaVersionValue,
                                   launcherConfig.maximumJavaVersionValue, searchNeedsUtf8OptionTexts);
            if (verdict == candidateTaken) verdict = findCandidateLibrary(candidate, library, &machine);
            // A library too long for the caller's result counts as none.
            if (verdict == candidateTaken && strlen(library) >= static_cast<size_t>(capacity))
                verdict = candidateNoLibrary;
        }
        noteSearchCandidate(candidate.source, candidate.version, library, machine, verdict);
        if (verdict != candidateTaken) continue;
        strcpy(result, library);
        strcpy(takenJavaHome, candidate.home);
        taken = true;
    }
    return taken;
}

bool endsWithBin(const char* directory, size_t length) {
    while (endsWithSeparator(directory, length, "\\")) --length;
    return length >= 4 && _strnicmp(directory + length - 3, "bin", 3) == 0 &&
           endsWithSeparator(directory, length - 3, "\\");
}

// The PATH the strategy searches: the process's own, or for a privileged
// start the machine's alone; an elevated process inherits the user's PATH,
// which the user's own programs may change.
bool readSearchPath(char* path, size_t size) {
    if (privilegedStart()) return readMachineValue("Path", path, size);
    DWORD length = GetEnvironmentVariableA("PATH", path, static_cast<DWORD>(size));
    // GetEnvironmentVariableA returns the needed size when the buffer is too small, and 0 when
    // PATH is missing or empty; both count as no PATH.
    return length > 0 && length < size;
}

// One PATH entry as a directory; the machine's entries with their references
// expanded from machine-level values, and passed over when that fails.
bool takePathEntry(const char* entry, char* directory, size_t size) {
    if (privilegedStart()) return expandMachineValue(entry, directory, size);
    return copyText(directory, size, entry);
}

} // namespace

bool searchJavaSoftModernKeys(char* result, int capacity) {
    candidateCount = 0;
    collectInstallerKeys(javaSoftModernKeys);
    return takeBestCandidate(result, capacity);
}

bool searchInstallerKeys(char* result, int capacity) {
    candidateCount = 0;
    collectInstallerKeys(installerKeys);
    return takeBestCandidate(result, capacity);
}

// Looks in the executable's runtime and jre folders; their version comes from their release file
// alone.
bool searchBundledRuntime(char* result, int capacity) {
    candidateCount = 0;
    char directory[MAX_PATH];
    if (readExecutableFolder(directory, sizeof directory) == nullptr) return false;
    // Only folders that are there are candidates: a missing one is no
    // runtime whose version "cannot be read".
    for (const char* name : {"runtime", "jre"}) {
        char home[javaPathCapacity];
        if (joinPath(home, sizeof home, directory, name, PathSeparator::whereMissing) && isFolder(home))
            addCandidate(home, home, "", "");
    }
    return takeBestCandidate(result, capacity);
}

bool searchPathJava(char* result, int capacity) {
    candidateCount = 0;
    // 32767 characters is the largest value a Windows environment variable can hold; making the
    // buffer static keeps it off the stack.
    static char path[32767];
    if (!readSearchPath(path, sizeof path)) return false;
    char* cursor = nullptr;
    // nextToken cuts path in place and skips empty entries.
    while (char* entry = nextToken(path, ";", &cursor)) {
        char directory[javaPathCapacity];
        if (!takePathEntry(entry, directory, sizeof directory)) continue;
        size_t directoryLength = strlen(directory);
        char java[javaPathCapacity];
        // Only a directory that ends in bin and holds java.exe is a candidate.
        if (!endsWithBin(directory, directoryLength) ||
            !joinPath(java, sizeof java, directory, "java.exe", PathSeparator::whereMissing) ||
            !fileIsReadable(java))
            continue;
        // The home is the directory above bin.
        char home[javaPathCapacity];
        strcpy(home, directory);
        size_t homeLength = directoryLength;
        while (endsWithSeparator(home, homeLength, "\\")) --homeLength;
        home[homeLength - 4] = '\0';
        // The bin directory is shown as the source, and the version comes only from the home's
        // release file.
        addCandidate(directory, home, "", "");
    }
    return takeBestCandidate(result, capacity);
}
