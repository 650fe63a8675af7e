// Prints how long a full runtime search over 50 registered versions, the
// search on a machine with 30 runtimes of today's installers, and a class path
// scan of a large tree take, as ratios to bare walks of the same registry keys
// and files in the same run. Usage: discovery_bench TREE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "jvm/class_path.h"
#include "jvm/class_path_search.h"
#include "jvm/runtime_discovery.h"
#include "jvm/runtime_layout.h"
#include "state/service_state.h"
#include "ui/report.h"
#include "bench/bench_median.h"

namespace {

// The key below HKEY_LOCAL_MACHINE that registerVersions fills and that benchRegistry deletes
// again after its rounds. Writing it needs write access to that hive.
constexpr char runtimeKey[] = "Software\\JavaSoft\\Java Runtime Environment";
constexpr int versionCount = 50;
// An odd count, so bench::median takes the true middle run: index 31 / 2 = 15 of the sorted 31
// times.
constexpr int rounds = 31;

// Converts counter ticks to microseconds as ticks × 1e6 / frequency. For example, 25,000,000 ticks
// at 10,000,000 per second give 2,500,000 us. Callers only subtract two readings, so the counter's
// starting point cancels out.
double nowMicroseconds() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return 1e6 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void setString(HKEY key, const char* name, const std::string& value) {
    // The size counts the terminating null, so "1.6.0_49" is stored as 9 bytes. Failures are
    // ignored.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

// 50 versions that pass the version test but whose files do not exist, so
// the search visits every one of them.
bool registerVersions() {
    // Removes what an earlier run left behind, so the enumeration finds exactly versionCount
    // names. Its result is ignored, because on a first run the key does not exist yet.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, runtimeKey);
    HKEY root = nullptr;
    // Fails without write access to HKEY_LOCAL_MACHINE. benchRegistry then prints the key and
    // skips the whole registry benchmark.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, runtimeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr) !=
        ERROR_SUCCESS)
        return false;
    setString(root, "CurrentVersion", "1.6.0_49");
    for (int version = 0; version < versionCount; ++version) {
        char name[32];
        // %02d pads the number, giving "1.6.0_00" through "1.6.0_49". Each home lies below
        // C:\kestrel-bench, where nothing is created, so no RuntimeLib file can be opened.
        snprintf(name, sizeof name, "1.6.0_%02d", version);
        HKEY key = nullptr;
        RegCreateKeyExA(root, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        std::string home = std::string("C:\\kestrel-bench\\jre") + name;
        setString(key, "JavaHome", home);
        setString(key, "RuntimeLib", home + "\\bin\\client\\jvm.dll");
        RegCloseKey(key);
    }
    RegCloseKey(root);
    return true;
}

// Only the enumeration of the version names.
int bareEnumeration() {
    HKEY key = nullptr;
    // Returns 0 when the key cannot be opened.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, runtimeKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    char name[257];
    int count = 0;
    for (DWORD index = 0;; ++index) {
        // RegEnumKeyExA overwrites length with the length of the name it read. It is therefore
        // reset to the full buffer before every call; otherwise a short name would shrink the
        // buffer offered for the next one.
        DWORD length = sizeof name;
        // The walk ends at the first failure, normally the end of the subkeys, so count is the
        // number of version names: 50 after registerVersions.
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        ++count;
    }
    RegCloseKey(key);
    return count;
}

// The enumeration plus the two values of every version, and with openFile
// the attempt to open the library that "RuntimeLib" names.
int bareValueWalk(bool openFile) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, runtimeKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    char name[257];
    // Both queries write into this one buffer. After the inner loop it holds whatever the last
    // successful query left, which in this fixture is the RuntimeLib path that the open below
    // uses.
    char value[260];
    int count = 0;
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY version = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &version) != ERROR_SUCCESS) continue;
        for (const char* valueName : {"JavaHome", "RuntimeLib"}) {
            DWORD size = sizeof value;
            // size is reset before each query for the same in/out reason as length. count counts
            // successful reads, so 100 for the 50 fixture versions.
            if (RegQueryValueExA(version, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
                ERROR_SUCCESS)
                ++count;
        }
        if (openFile) {
            // OPEN_EXISTING on a file that the fixture never creates, so every open fails. This
            // measures what a failed open costs.
            HANDLE file = CreateFileA(value, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
        RegCloseKey(version);
    }
    RegCloseKey(key);
    return count;
}

// Each round times the search first and then the three bare walks, each separately. The reported
// ratio is search median / walk median; for example, a 900 us search against a 300 us enumeration
// prints 3.00.
void benchRegistry() {
    if (!registerVersions()) {
        printf("registry: cannot write %s\n", runtimeKey);
        return;
    }
    // The search order, an empty jvmPaths and the required version are all set before the first
    // timed search, and every round reuses them.
    launcherConfig.jreSearchOrder = const_cast<char*>("1");
    launcherConfig.jvmPaths = const_cast<char*>("");
    launcherConfig.requiredJavaVersionValue = 0x00010006;
    std::vector<double> search, enumeration, values, files;
    for (int round = 0; round < rounds; ++round) {
        double start = nowMicroseconds();
        char result[260];
        bool found = findJvmLibrary(result, sizeof result);
        search.push_back(nowMicroseconds() - start);
        // None of the registered libraries exist, so any result is printed as unexpected. The
        // round's timing is still kept.
        if (found) printf("registry: unexpected result %s\n", result);
        start = nowMicroseconds();
        bareEnumeration();
        enumeration.push_back(nowMicroseconds() - start);
        start = nowMicroseconds();
        bareValueWalk(false);
        values.push_back(nowMicroseconds() - start);
        start = nowMicroseconds();
        bareValueWalk(true);
        files.push_back(nowMicroseconds() - start);
    }
    // The fixture is removed before the medians are printed.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, runtimeKey);
    double searchTime = bench::median(search);
    printf("registry search, %d versions: %.0f us (median of %d)\n", versionCount, searchTime, rounds);
    printf("  bare RegEnumKeyExA walk:                  %.0f us, ratio %.2f\n", bench::median(enumeration),
           searchTime / bench::median(enumeration));
    printf("  bare walk reading JavaHome and RuntimeLib: %.0f us, ratio %.2f\n", bench::median(values),
           searchTime / bench::median(values));
    printf("  the same, opening each RuntimeLib file:   %.0f us, ratio %.2f\n", bench::median(files),
           searchTime / bench::median(files));
}

// A machine with 30 runtimes as their installers register them: 27 in the
// vendors' own keys (strategy 7), 3 in the JavaSoft keys of Java 9+ (strategy
// 6), per machine and per user, each with its tree (release file and jvm.dll
// header). The highest version, Liberica 25, is built for the other
// architecture, so the vendor search refuses it and takes Temurin 22.
enum class Layout { versionHome, versionVmMsi, namedHome };

// perUser picks HKEY_CURRENT_USER over HKEY_LOCAL_MACHINE. key is the full installer key path.
// layout decides which values are written. release goes into the release file's JAVA_VERSION line.
// library is the jvm.dll path relative to the home. otherArchitecture flips the machine field in
// that file's header.
struct InstalledRuntime {
    bool perUser;
    const char* key;
    Layout layout;
    const char* release;
    const char* library;
    bool otherArchitecture;
};

// The relative library paths. makeDirectories creates their folders, and removeRuntimes deletes
// them again deepest first.
constexpr char serverLibrary[] = "bin\\server\\jvm.dll";
constexpr char java8Library[] = "jre\\bin\\server\\jvm.dll";
constexpr char openJ9Library[] = "bin\\j9vm\\jvm.dll";

// The position of an entry in this table is also its directory number: entry 4 lives in
// base\runtime4.
constexpr InstalledRuntime installedRuntimes[] = {
    {false, "SOFTWARE\\Eclipse Adoptium\\JDK\\8.0.402.6\\hotspot\\MSI", Layout::versionVmMsi, "1.8.0_402", java8Library, false},
    {false, "SOFTWARE\\Eclipse Adoptium\\JDK\\11.0.22.7\\hotspot\\MSI", Layout::versionVmMsi, "11.0.22", serverLibrary, false},
    {false, "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.10.7\\hotspot\\MSI", Layout::versionVmMsi, "17.0.10", serverLibrary, false},
    {false, "SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI", Layout::versionVmMsi, "21.0.2", serverLibrary, false},
    {true, "SOFTWARE\\Eclipse Adoptium\\JDK\\22.0.1.8\\hotspot\\MSI", Layout::versionVmMsi, "22.0.1", serverLibrary, false},
    {false, "SOFTWARE\\Eclipse Adoptium\\JRE\\17.0.10.7\\hotspot\\MSI", Layout::versionVmMsi, "17.0.10", serverLibrary, false},
    {true, "SOFTWARE\\Eclipse Adoptium\\JRE\\21.0.2.13\\hotspot\\MSI", Layout::versionVmMsi, "21.0.2", serverLibrary, false},
    {false, "SOFTWARE\\Eclipse Adoptium\\JRE\\11.0.22.7\\hotspot\\EXE", Layout::versionVmMsi, "11.0.22", serverLibrary, false},
    {false, "SOFTWARE\\AdoptOpenJDK\\JDK\\11.0.11.9\\hotspot\\MSI", Layout::versionVmMsi, "11.0.11", serverLibrary, false},
    {false, "SOFTWARE\\AdoptOpenJDK\\JRE\\8.0.292.10\\hotspot\\MSI", Layout::versionVmMsi, "1.8.0_292", serverLibrary, false},
    {false, "SOFTWARE\\Eclipse Foundation\\JDK\\16.0.2.7\\hotspot\\MSI", Layout::versionVmMsi, "16.0.2", serverLibrary, false},
    {false, "SOFTWARE\\Microsoft\\JDK\\11.0.22.7\\hotspot\\MSI", Layout::versionVmMsi, "11.0.22", serverLibrary, false},
    {false, "SOFTWARE\\Microsoft\\JDK\\17.0.10.7\\hotspot\\MSI", Layout::versionVmMsi, "17.0.10", serverLibrary, false},
    {false, "SOFTWARE\\Microsoft\\JDK\\21.0.2.13\\hotspot\\MSI", Layout::versionVmMsi, "21.0.2", serverLibrary, false},
    {false, "SOFTWARE\\Semeru\\JDK\\17.0.9.9\\openj9\\MSI", Layout::versionVmMsi, "17.0.9", openJ9Library, false},
    {true, "SOFTWARE\\Semeru\\JRE\\11.0.21.9\\openj9\\MSI", Layout::versionVmMsi, "11.0.21", openJ9Library, false},
    {false, "SOFTWARE\\Azul Systems\\Zulu\\zulu-8", Layout::namedHome, "1.8.0_402", java8Library, false},
    {false, "SOFTWARE\\Azul Systems\\Zulu\\zulu-11", Layout::namedHome, "11.0.22", serverLibrary, false},
    {false, "SOFTWARE\\Azul Systems\\Zulu\\zulu-17", Layout::namedHome, "17.0.10", serverLibrary, false},
    {true, "SOFTWARE\\Azul Systems\\Zulu\\zulu-21-jre", Layout::namedHome, "21.0.2", serverLibrary, false},
    {false, "SOFTWARE\\BellSoft\\Liberica\\jdk-8", Layout::namedHome, "1.8.0_402", java8Library, false},
    {false, "SOFTWARE\\BellSoft\\Liberica\\jdk-11", Layout::namedHome, "11.0.22", serverLibrary, false},
    {false, "SOFTWARE\\BellSoft\\Liberica\\jdk-17", Layout::namedHome, "17.0.10", serverLibrary, false},
    {false, "SOFTWARE\\BellSoft\\Liberica\\jdk-25", Layout::namedHome, "25.0.1", serverLibrary, true},
    {false, "SOFTWARE\\SapMachine\\JDK\\11", Layout::versionHome, "11.0.22", serverLibrary, false},
    {false, "SOFTWARE\\SapMachine\\JDK\\17", Layout::versionHome, "17.0.10", serverLibrary, false},
    {true, "SOFTWARE\\SapMachine\\JRE\\21", Layout::versionHome, "21.0.2", serverLibrary, false},
    {false, "SOFTWARE\\JavaSoft\\JDK\\17.0.9", Layout::versionHome, "17.0.9", serverLibrary, false},
    {false, "SOFTWARE\\JavaSoft\\JDK\\21.0.1", Layout::versionHome, "21.0.1", serverLibrary, false},
    {true, "SOFTWARE\\JavaSoft\\JRE\\11.0.21", Layout::versionHome, "11.0.21", serverLibrary, false},
};
constexpr int installedCount = sizeof installedRuntimes / sizeof installedRuntimes[0];
// The runtimes the two strategies take, and the one the vendor search refuses, by index.
constexpr int vendorChoice = 4;
// Entry 23 is the Liberica jdk-25 runtime, the only one with otherArchitecture set. Entry 4 is the
// per-user Adoptium 22.0.1 runtime. These indices must follow the table if it is reordered,
// because timeSearch checks the chosen path against them.
constexpr int vendorRefused = 23;
// Entry 28 is JavaSoft\JDK\21.0.1, the runtime that order 6 and the default order are expected to
// choose.
constexpr int javaSoftChoice = 28;

// The keys the strategies read, below both roots, as the search lists them.
struct RootKey {
    const char* path;
    Layout layout;
};
// Both roots use versionHome, so bareKeyWalk reads JavaHome and RuntimeLib under each version
// subkey.
constexpr RootKey javaSoftRoots[] = {
    {"SOFTWARE\\JavaSoft\\JDK", Layout::versionHome},
    {"SOFTWARE\\JavaSoft\\JRE", Layout::versionHome},
};
// Also lists roots that no table entry fills, such as Eclipse Foundation\JRE and Semeru's roots
// under HKEY_CURRENT_USER. The bare walk therefore pays for the same failed opens that the list
// implies.
constexpr RootKey vendorRoots[] = {
    {"SOFTWARE\\Eclipse Adoptium\\JDK", Layout::versionVmMsi},
    {"SOFTWARE\\Eclipse Adoptium\\JRE", Layout::versionVmMsi},
    {"SOFTWARE\\AdoptOpenJDK\\JDK", Layout::versionVmMsi},
    {"SOFTWARE\\AdoptOpenJDK\\JRE", Layout::versionVmMsi},
    {"SOFTWARE\\Eclipse Foundation\\JDK", Layout::versionVmMsi},
    {"SOFTWARE\\Eclipse Foundation\\JRE", Layout::versionVmMsi},
    {"SOFTWARE\\Microsoft\\JDK", Layout::versionVmMsi},
    {"SOFTWARE\\Semeru\\JDK", Layout::versionVmMsi},
    {"SOFTWARE\\Semeru\\JRE", Layout::versionVmMsi},
    {"SOFTWARE\\Azul Systems\\Zulu", Layout::namedHome},
    {"SOFTWARE\\BellSoft\\Liberica", Layout::namedHome},
    {"SOFTWARE\\SapMachine\\JDK", Layout::versionHome},
    {"SOFTWARE\\SapMachine\\JRE", Layout::versionHome},
};
// What the fixture removes again: the first two levels of every key above.
constexpr const char* clearedKeys[] = {
    "SOFTWARE\\JavaSoft\\JDK", "SOFTWARE\\JavaSoft\\JRE", "SOFTWARE\\Eclipse Adoptium", "SOFTWARE\\AdoptOpenJDK",
    "SOFTWARE\\Eclipse Foundation", "SOFTWARE\\Microsoft\\JDK", "SOFTWARE\\Semeru", "SOFTWARE\\Azul Systems",
    "SOFTWARE\\BellSoft", "SOFTWARE\\SapMachine",
};

// The registry view that matches this process's pointer size. The fixture, the cleanup and the
// bare walks all use it, so they write and read the same view.
constexpr REGSAM ownView = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
const HKEY registryRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};

// For example, runtimeHome("C:\\t\\b", 4) gives "C:\\t\\b\\runtime4".
std::string runtimeHome(const std::string& base, int index) { return base + "\\runtime" + std::to_string(index); }

void writeBytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS replaces any file left by an earlier run. None of the calls are checked.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Creates every directory of a relative path below base.
void makeDirectories(const std::string& base, const std::string& relative) {
    // Creates each prefix that ends before a backslash, parents first as CreateDirectoryA
    // requires. For "jre\bin\server\jvm.dll" it creates jre, then jre\bin, then jre\bin\server,
    // and never the final file name.
    for (size_t slash = relative.find('\\'); slash != std::string::npos; slash = relative.find('\\', slash + 1))
        CreateDirectoryA((base + "\\" + relative.substr(0, slash)).c_str(), nullptr);
}

// A file that starts like a DLL built for this process's architecture or the other one.
std::string libraryHeader(bool otherArchitecture) {
    // True when a 64-bit process asks for its own architecture, or a 32-bit process asks for the
    // other one.
    bool amd64 = (sizeof(void*) == 8) != otherArchitecture;
    // Lays out a PE file prefix. The DOS header holds "MZ" and, at 0x3c, the offset 0x80 of the
    // "PE\0\0" signature. The 20-byte COFF header follows at 0x84, and its first two bytes are the
    // little-endian machine type: 0x8664 or 0x014c. The length is 0x80 + 4 + 20 bytes.
    std::string bytes(0x80 + 24, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3c] = static_cast<char>(0x80);
    bytes[0x80] = 'P';
    bytes[0x81] = 'E';
    bytes[0x84] = static_cast<char>(amd64 ? 0x64 : 0x4c);
    bytes[0x85] = static_cast<char>(amd64 ? 0x86 : 0x01);
    return bytes;
}

// For each root, opens the parent of every cleared key and deletes the last component's whole
// tree. For example, "SOFTWARE\Microsoft\JDK" opens SOFTWARE\Microsoft and deletes only JDK. A
// parent that cannot be opened is skipped.
void clearInstallerKeys() {
    for (HKEY root : registryRoots) {
        for (const char* path : clearedKeys) {
            std::string text = path;
            size_t slash = text.rfind('\\');
            HKEY parent = nullptr;
            if (RegOpenKeyExA(root, text.substr(0, slash).c_str(), 0, KEY_ALL_ACCESS | ownView, &parent) !=
                ERROR_SUCCESS)
                continue;
            RegDeleteTreeA(parent, text.substr(slash + 1).c_str());
            RegCloseKey(parent);
        }
    }
}

bool installRuntimes(const std::string& base) {
    // Clearing first leaves only the table's entries below the roots that the walks read.
    clearInstallerKeys();
    CreateDirectoryA(base.c_str(), nullptr);
    for (int index = 0; index < installedCount; ++index) {
        const InstalledRuntime& runtime = installedRuntimes[index];
        std::string home = runtimeHome(base, index);
        CreateDirectoryA(home.c_str(), nullptr);
        // The release file holds one IMPLEMENTOR line and one JAVA_VERSION line with the table's
        // release string, for example JAVA_VERSION="22.0.1".
        writeBytes(home + "\\release", std::string("IMPLEMENTOR=\"Kestrel bench\"\nJAVA_VERSION=\"") + runtime.release +
                                           "\"\n");
        makeDirectories(home, runtime.library);
        writeBytes(home + "\\" + runtime.library, libraryHeader(runtime.otherArchitecture));

        HKEY key = nullptr;
        // RegCreateKeyExA creates every missing level of the path. The first failure stops the
        // install, and the caller's removeRuntimes undoes what was already written.
        if (RegCreateKeyExA(runtime.perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, runtime.key, 0, nullptr, 0,
                            KEY_ALL_ACCESS | ownView, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        // The MSI keys hold the home with a trailing backslash beside DWORD feature flags.
        switch (runtime.layout) {
        case Layout::versionHome:
            setString(key, "JavaHome", home);
            break;
        case Layout::versionVmMsi: {
            // Here the home sits in "Path" with a trailing backslash. "JavaHome" is one of the
            // DWORD flags, not a path.
            setString(key, "Path", home + "\\");
            DWORD flag = 1;
            for (const char* name : {"JavaHome", "Main", "EnvironmentPath"})
                RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag);
            break;
        }
        case Layout::namedHome:
            setString(key, "InstallationPath", home);
            break;
        }
        RegCloseKey(key);
    }
    return true;
}

void removeRuntimes(const std::string& base) {
    clearInstallerKeys();
    // Deletes both files of each runtime and then its directories. RemoveDirectoryA only removes
    // empty directories, so the order matters.
    for (int index = 0; index < installedCount; ++index) {
        std::string home = runtimeHome(base, index);
        std::string library = installedRuntimes[index].library;
        DeleteFileA((home + "\\release").c_str());
        DeleteFileA((home + "\\" + library).c_str());
        // Walks the library path's backslashes from the last one back. For
        // "jre\bin\server\jvm.dll" it removes jre\bin\server, then jre\bin, then jre. The slash >
        // 0 test stops before slash - 1 would wrap around.
        for (size_t slash = library.rfind('\\'); slash != std::string::npos && slash > 0;
             slash = library.rfind('\\', slash - 1))
            RemoveDirectoryA((home + "\\" + library.substr(0, slash)).c_str());
        RemoveDirectoryA(home.c_str());
    }
    // Fails quietly if anything else is left inside base.
    RemoveDirectoryA(base.c_str());
}

// Opens a file and reads its first bytes, as the search reads a release file
// or the header of a jvm.dll; false when it cannot be opened.
bool readHead(const std::string& path, DWORD size) {
    // The bytes read are discarded; the result only says whether the file opened. buffer is as
    // large as the largest size any caller passes, 4096.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[4096];
    DWORD read = 0;
    ReadFile(file, buffer, size, &read, nullptr);
    CloseHandle(file);
    return true;
}

// A home value of an open key and the release file below it.
void bareReadHome(HKEY key, const char* valueName, const char* secondValue) {
    char home[260];
    DWORD size = sizeof home;
    // Without the home value nothing else is read.
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(home), &size) != ERROR_SUCCESS)
        return;
    if (secondValue != nullptr) {
        char other[260];
        DWORD otherSize = sizeof other;
        // Read and discarded, so the bare walk pays for the same second value that the key holds.
        RegQueryValueExA(key, secondValue, nullptr, nullptr, reinterpret_cast<BYTE*>(other), &otherSize);
    }
    std::string release = home;
    // Adds a backslash only when one is missing. An MSI "Path" ending in a backslash and a plain
    // JavaHome both yield home\release.
    if (release.empty() || release.back() != '\\') release += '\\';
    readHead(release + "release", 4096);
}

// The same keys and release files as the strategy over roots, without
// collecting, ordering or judging anything.
void bareKeyWalk(const RootKey* roots, int rootCount) {
    // Visits HKEY_LOCAL_MACHINE and then HKEY_CURRENT_USER, each listed root, and each subkey of
    // that root. A root missing in one hive is simply skipped.
    for (HKEY root : registryRoots) {
        for (int r = 0; r < rootCount; ++r) {
            HKEY key = nullptr;
            if (RegOpenKeyExA(root, roots[r].path, 0, KEY_READ | ownView, &key) != ERROR_SUCCESS) continue;
            char name[257];
            for (DWORD index = 0;; ++index) {
                DWORD length = sizeof name;
                if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                HKEY version = nullptr;
                if (RegOpenKeyExA(key, name, 0, KEY_READ | ownView, &version) != ERROR_SUCCESS) continue;
                if (roots[r].layout == Layout::versionHome) bareReadHome(version, "JavaHome", "RuntimeLib");
                if (roots[r].layout == Layout::namedHome) bareReadHome(version, "InstallationPath", nullptr);
                if (roots[r].layout == Layout::versionVmMsi) {
                    char vm[257];
                    for (DWORD vmIndex = 0;; ++vmIndex) {
                        DWORD vmLength = sizeof vm;
                        if (RegEnumKeyExA(version, vmIndex, vm, &vmLength, nullptr, nullptr, nullptr, nullptr) !=
                            ERROR_SUCCESS)
                            break;
                        for (const char* installer : {"\\MSI", "\\EXE"}) {
                            HKEY msi = nullptr;
                            if (RegOpenKeyExA(version, (std::string(vm) + installer).c_str(), 0, KEY_READ | ownView,
                                              &msi) != ERROR_SUCCESS)
                                continue;
                            bareReadHome(msi, "Path", nullptr);
                            RegCloseKey(msi);
                        }
                    }
                }
                RegCloseKey(version);
            }
            RegCloseKey(key);
        }
    }
}

// The jvm.dll places the search looks at for one runtime, up to the first
// that opens when stopAtFirst, else all of them (a refused one).
void bareLibraryLook(const std::string& home, bool stopAtFirst) {
    // Tries each entry of runtimeLibrarySubPaths in order. With stopAtFirst it returns at the
    // first one that opens; otherwise it tries them all, even after one opens.
    for (int index = 0; index < runtimeLibrarySubPathCount; ++index) {
        if (readHead(home + "\\" + runtimeLibrarySubPaths[index], 512) && stopAtFirst) return;
    }
}

// Per-round microseconds of one search and of the bare walk that matches it. Only their medians
// are compared.
struct Timing {
    std::vector<double> search;
    std::vector<double> bare;
};

// Times one findJvmLibrary call with the given order. A result that is missing or not exactly
// expected is printed, but the time is returned and kept all the same. The comparison is an exact
// string match, so case and separators count.
double timeSearch(const char* order, const std::string& expected) {
    launcherConfig.jreSearchOrder = const_cast<char*>(order);
    double start = nowMicroseconds();
    char result[260];
    bool found = findJvmLibrary(result, sizeof result);
    double elapsed = nowMicroseconds() - start;
    if (!found || expected != result) printf("installed runtimes: order %s chose %s\n", order, found ? result : "nothing");
    return elapsed;
}

// Which strategies ran in one diagnosed search with the given order, by the
// candidates each noted.
void reportStrategies(const char* order, const std::string& base) {
    std::string path = base + "-diagnose.txt";
    // The variable is set just for this search and cleared right after it, so the timed searches
    // never run with it set.
    SetEnvironmentVariableA("KESTREL_DIAGNOSE", path.c_str());
    launcherConfig.jreSearchOrder = const_cast<char*>(order);
    char result[260];
    bool found = findJvmLibrary(result, sizeof result);
    SetEnvironmentVariableA("KESTREL_DIAGNOSE", nullptr);
    FILE* file = fopen(path.c_str(), "r");
    int counts[10] = {};
    char line[2048];
    // Counts lines that begin with "candidate " followed by a digit: "candidate 6 ..." adds one to
    // counts[6]. A digit 0–9 always falls inside the ten counters.
    while (file != nullptr && fgets(line, sizeof line, file) != nullptr) {
        if (strncmp(line, "candidate ", 10) == 0 && line[10] >= '0' && line[10] <= '9') ++counts[line[10] - '0'];
    }
    if (file != nullptr) fclose(file);
    DeleteFileA(path.c_str());
    printf("  order %s: candidates noted per strategy:", order);
    // Prints a count for each character of order, reading each one as a digit.
    for (const char* digit = order; *digit != '\0'; ++digit) printf(" %c:%d", *digit, counts[*digit - '0']);
    printf("; chosen %s\n", found ? result : "nothing");
}

// Builds the fixture below the temp directory and sets the configuration. Each round then runs
// three timed searches, each followed by its bare walk. Afterwards it prints the medians and
// ratios, runs two diagnosed searches, and removes the fixture.
void benchInstalledRuntimes() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // GetTempPathA returns a path that ends in a backslash, so base is a directory directly below
    // the temp directory.
    std::string base = std::string(temp) + "kestrel-bench-runtimes";
    if (!installRuntimes(base)) {
        printf("installed runtimes: cannot write the installers' keys\n");
        removeRuntimes(base);
        return;
    }
    launcherConfig.jvmPaths = const_cast<char*>("");
    // Every later search uses this minimum and a maximum of 0; jvmPaths stays empty.
    launcherConfig.requiredJavaVersionValue = 0x00010008;
    launcherConfig.maximumJavaVersionValue = 0;
    std::string vendorLibrary = runtimeHome(base, vendorChoice) + "\\" + installedRuntimes[vendorChoice].library;
    std::string javaSoftLibrary = runtimeHome(base, javaSoftChoice) + "\\" + installedRuntimes[javaSoftChoice].library;
    std::string executable(MAX_PATH, '\0');
    // GetModuleFileNameA returns the number of characters copied, and resize trims to it. beside
    // keeps everything through the last backslash, for example "C:\b\" from
    // "C:\b\discovery_bench.exe".
    executable.resize(GetModuleFileNameA(nullptr, &executable[0], MAX_PATH));
    std::string beside = executable.substr(0, executable.rfind('\\') + 1);

    Timing vendor, javaSoft, full;
    for (int round = 0; round < rounds; ++round) {
        vendor.search.push_back(timeSearch("7", vendorLibrary));
        double start = nowMicroseconds();
        // The vendor walk matches the expected search: the keys, every library place of the
        // refused runtime 23, and the places of runtime 4 up to the first one that opens.
        bareKeyWalk(vendorRoots, sizeof vendorRoots / sizeof vendorRoots[0]);
        bareLibraryLook(runtimeHome(base, vendorRefused), false);
        bareLibraryLook(runtimeHome(base, vendorChoice), true);
        vendor.bare.push_back(nowMicroseconds() - start);

        javaSoft.search.push_back(timeSearch("6", javaSoftLibrary));
        start = nowMicroseconds();
        // 2 is the number of javaSoftRoots entries.
        bareKeyWalk(javaSoftRoots, 2);
        bareLibraryLook(runtimeHome(base, javaSoftChoice), true);
        javaSoft.bare.push_back(nowMicroseconds() - start);

        // The default order: nothing configured, nothing bundled (two release
        // files that are not there), then the JavaSoft keys find one.
        full.search.push_back(timeSearch("086712349", javaSoftLibrary));
        start = nowMicroseconds();
        // The two release files beside the executable, which are not there, stand for the
        // bundled-runtime look that precedes the JavaSoft keys in the default order.
        readHead(beside + "runtime\\release", 4096);
        readHead(beside + "jre\\release", 4096);
        bareKeyWalk(javaSoftRoots, 2);
        bareLibraryLook(runtimeHome(base, javaSoftChoice), true);
        full.bare.push_back(nowMicroseconds() - start);
    }
    printf("installed runtimes: %d (27 in the vendors' keys, 3 in JavaSoft's), median of %d\n", installedCount, rounds);
    struct Row {
        const char* name;
        // A reference into the Timing objects declared above, which outlive the loop.
        const Timing& timing;
    };
    for (const Row& row : {Row{"order 7, vendors' keys, refuses Liberica 25 (other architecture), takes Temurin 22",
                                vendor},
                            Row{"order 6, JavaSoft keys of Java 9+, takes JDK 21.0.1", javaSoft},
                            Row{"default order 086712349, stops at 6", full}}) {
        // Medians of 31 rounds each. The ratio divides the search by its own matching bare walk.
        double search = bench::median(row.timing.search);
        double bare = bench::median(row.timing.bare);
        printf("  %s:\n    search %.0f us, bare walk of the same keys and files %.0f us, ratio %.2f\n", row.name,
               search, bare, search / bare);
    }
    // A ratio above 1 here is what the strategies before 6 in the default order add.
    printf("  default order against order 6 alone: ratio %.2f (order 7 alone: %.0f us)\n",
           bench::median(full.search) / bench::median(javaSoft.search), bench::median(vendor.search));
    reportStrategies("086712349", base);
    // Order "0871" leaves out 6, so this diagnosed search can only reach the fixture through the
    // vendor keys of 7.
    reportStrategies("0871", base);
    removeRuntimes(base);
}

// Every entry below directory, as a plain recursive FindFirstFileA walk.
int bareDirectoryWalk(const std::string& directory) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + "\\*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0)
                count += bareDirectoryWalk(directory + "\\" + found.cFileName);
        } else {
            ++count;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

void benchClassPath(const char* tree) {
    // This untimed first walk gives the file count for the report, and every timed round then
    // meets a tree that has already been walked once.
    int files = bareDirectoryWalk(tree);
    std::vector<double> scan, bare;
    size_t optionLength = 0;
    for (int round = 0; round < rounds; ++round) {
        // Both fields are fresh heap copies in each round and are freed after it. optionLength is
        // read from jvmOptions after a successful build, so it reflects what buildClassPathOption
        // leaves in that field.
        launcherConfig.jvmOptions = strdup("-Xmx64m");
        launcherConfig.classPath = strdup(tree);
        double start = nowMicroseconds();
        bool ok = buildClassPathOption();
        scan.push_back(nowMicroseconds() - start);
        if (ok) optionLength = strlen(launcherConfig.jvmOptions);
        free(launcherConfig.jvmOptions);
        free(launcherConfig.classPath);
        start = nowMicroseconds();
        bareDirectoryWalk(tree);
        bare.push_back(nowMicroseconds() - start);
    }
    double scanTime = bench::median(scan);
    printf("class path scan, %d files: %.0f us (median of %d), option of %zu characters\n", files, scanTime, rounds,
           optionLength);
    // The ratio divides the scan median by the median of a plain walk of the same tree.
    printf("  bare FindFirstFileA walk: %.0f us, ratio %.2f\n", bench::median(bare), scanTime / bench::median(bare));
}

} // namespace

int main(int argumentCount, char** arguments) {
    // Set before any search runs. The class path benchmark runs only when a TREE argument is
    // given.
    serviceMode = true; // nothing may wait in a message box
    benchRegistry();
    benchInstalledRuntimes();
    if (argumentCount > 1) benchClassPath(arguments[1]);
    return 0;
}
