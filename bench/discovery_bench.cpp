// Prints how long a full runtime search over 50 registered versions and a
// class path scan of a large tree take, as ratios to bare walks of the same
// registry keys and files in the same run. Usage: discovery_bench TREE
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "jvm/class_path.h"
#include "jvm/class_path_search.h"
#include "jvm/runtime_discovery.h"
#include "service/service_state.h"
#include "ui/report.h"

namespace {

constexpr char runtimeKey[] = "Software\\JavaSoft\\Java Runtime Environment";
constexpr int versionCount = 50;
constexpr int rounds = 31;

double nowMicroseconds() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return 1e6 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void setString(HKEY key, const char* name, const std::string& value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

// 50 versions that pass the version test but whose files do not exist, so
// the search visits every one of them.
bool registerVersions() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, runtimeKey);
    HKEY root = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, runtimeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr) !=
        ERROR_SUCCESS)
        return false;
    setString(root, "CurrentVersion", "1.6.0_49");
    for (int version = 0; version < versionCount; ++version) {
        char name[32];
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
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, runtimeKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    char name[257];
    int count = 0;
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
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
    char value[260];
    int count = 0;
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY version = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &version) != ERROR_SUCCESS) continue;
        for (const char* valueName : {"JavaHome", "RuntimeLib"}) {
            DWORD size = sizeof value;
            if (RegQueryValueExA(version, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
                ERROR_SUCCESS)
                ++count;
        }
        if (openFile) {
            HANDLE file = CreateFileA(value, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
        RegCloseKey(version);
    }
    RegCloseKey(key);
    return count;
}

void benchRegistry() {
    if (!registerVersions()) {
        printf("registry: cannot write %s\n", runtimeKey);
        return;
    }
    launcherConfig.jreSearchOrder = const_cast<char*>("1");
    launcherConfig.jvmPaths = const_cast<char*>("");
    launcherConfig.requiredJavaVersionValue = 0x00010006;
    std::vector<double> search, enumeration, values, files;
    for (int round = 0; round < rounds; ++round) {
        double start = nowMicroseconds();
        char result[260];
        bool found = findJvmLibrary(result, sizeof result);
        search.push_back(nowMicroseconds() - start);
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
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, runtimeKey);
    double searchTime = median(search);
    printf("registry search, %d versions: %.0f us (median of %d)\n", versionCount, searchTime, rounds);
    printf("  bare RegEnumKeyExA walk:                  %.0f us, ratio %.2f\n", median(enumeration),
           searchTime / median(enumeration));
    printf("  bare walk reading JavaHome and RuntimeLib: %.0f us, ratio %.2f\n", median(values),
           searchTime / median(values));
    printf("  the same, opening each RuntimeLib file:   %.0f us, ratio %.2f\n", median(files),
           searchTime / median(files));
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
    int files = bareDirectoryWalk(tree);
    std::vector<double> scan, bare;
    size_t optionLength = 0;
    for (int round = 0; round < rounds; ++round) {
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
    double scanTime = median(scan);
    printf("class path scan, %d files: %.0f us (median of %d), option of %zu characters\n", files, scanTime, rounds,
           optionLength);
    printf("  bare FindFirstFileA walk: %.0f us, ratio %.2f\n", median(bare), scanTime / median(bare));
}

} // namespace

int main(int argumentCount, char** arguments) {
    serviceMode = true; // nothing may wait in a message box
    benchRegistry();
    if (argumentCount > 1) benchClassPath(arguments[1]);
    return 0;
}
