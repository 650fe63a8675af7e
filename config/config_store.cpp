/*
 * Loads the launcher's settings from the executable's string table into launcherConfig, and then
 * lets an INI file override a few of them. loadConfigString reads one string of any length into a
 * growing heap buffer. The loadText, loadBoolean and loadInteger helpers turn strings into fields,
 * parsing with config_values. loadConfiguration fixes the order: the main class is unscrambled and
 * then slash-converted, the priority class is applied right away, the messages are loaded, and the
 * INI overrides come last so they win.
 */
#include "config/config_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config_values.h"
#include "config/launcher_config.h"

namespace {

// Indexed by the configured priority value 0 to 5; priorityClassFor guards the range.
constexpr DWORD priorityClassTable[6] = {
    REALTIME_PRIORITY_CLASS, HIGH_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS,
    NORMAL_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS, IDLE_PRIORITY_CLASS,
};

constexpr char iniSection[] = "Application Configuration";

// The field takes ownership of the new heap copy; any earlier value is not freed.
void loadText(char** field, int id) {
    *field = loadConfigString(nullptr, id);
}

bool loadBoolean(int id) {
    char* text = loadConfigString(nullptr, id);
    bool value = configBoolean(text);
    free(text);
    return value;
}

int loadInteger(int id) {
    char* text = loadConfigString(nullptr, id);
    int value = configInteger(text);
    free(text);
    return value;
}

// Adapts GetPrivateProfileStringA to IniLookup, with context carrying the full INI path; a missing
// key yields "" and a length of 0.
int readIniValue(const char* key, char* buffer, int size, void* profilePath) {
    return static_cast<int>(GetPrivateProfileStringA(iniSection, key, "", buffer, static_cast<DWORD>(size),
                                                     static_cast<const char*>(profilePath)));
}

} // namespace

char* loadConfigString(HMODULE module, int id) {
    int size = 1024;
    char* buffer = nullptr;
    for (;;) {
        // The buffer grows by 1024 bytes per pass; when realloc fails, the previous buffer and its
        // possibly cut text are kept.
        char* grown = static_cast<char*>(realloc(buffer, static_cast<size_t>(size)));
        if (grown == nullptr) break;
        buffer = grown;
        int loaded = LoadStringA(module, static_cast<UINT>(id), buffer, size);
        if (loaded < 0) loaded = 0;
        // LoadStringA's count excludes the terminator, so this writes the terminator at the end of
        // what was loaded.
        buffer[loaded] = '\0';
        // A text that fills the buffer may have been cut: grow and load again.
        // The conversion stops before a character that does not fit whole,
        // so a cut text may end up to three bytes short of the end.
        if (loaded < size - 4) break;
        // For example, a 1500-byte text loads 1023 bytes on the first pass (at least 1020, so it
        // grows), then all 1500 bytes in 2048 (under 2044, so it stops).
        size += 1024;
    }
    // Only reached when the very first allocation fails.
    if (buffer == nullptr) return static_cast<char*>(calloc(1, 1));
    return buffer;
}

DWORD priorityClassFor(int index) {
    // The unsigned cast turns a negative index into a large one, so a single comparison rejects
    // both ends.
    if (static_cast<unsigned>(index) > 5) return 0;
    return priorityClassTable[index];
}

void loadConfiguration() {
    LauncherConfig& config = launcherConfig;
    loadText(&config.scrambledMainClass, scrambledMainClassId);
    // unscrambleHexText returns a shared area that the next call overwrites, so the main class is
    // copied into its own heap text.
    replaceConfigText(&config.mainClass, unscrambleHexText(config.scrambledMainClass));

    loadText(&config.jvmPaths, jvmPathsId);
    loadText(&config.classPath, classPathId);
    config.classPathExtractedFiles = 0;
    loadText(&config.jvmOptions, jvmOptionsId);
    loadText(&config.installSwitch, installSwitchId);
    loadText(&config.uninstallSwitch, uninstallSwitchId);
    loadText(&config.serviceSwitch, serviceSwitchId);
    loadText(&config.serviceName, serviceNameId);
    loadText(&config.serviceDescription, serviceDescriptionId);
    loadText(&config.workingDirectory, workingDirectoryId);
    loadText(&config.appArguments, appArgumentsId);
    loadText(&config.staticArguments, staticArgumentsId);
    loadText(&config.serviceStartArguments, serviceStartArgumentsId);
    loadText(&config.serviceStopArguments, serviceStopArgumentsId);
    loadText(&config.serviceDependencies, serviceDependenciesId);
    loadText(&config.stdoutFile, stdoutFileId);
    loadText(&config.stderrFile, stderrFileId);
    loadText(&config.splashWindowText, splashWindowTextId);
    loadText(&config.iniFileName, iniFileNameId);
    loadText(&config.jreSearchOrder, jreSearchOrderId);

    config.chdirBeforeVm = loadBoolean(chdirBeforeVmId);
    config.allowMultipleInstances = loadBoolean(allowMultipleInstancesId);
    config.splashUntilWindow = loadBoolean(splashUntilWindowId);
    config.serviceManualStart = loadBoolean(serviceManualStartId);
    config.stopServiceBySystemExit = loadBoolean(stopServiceBySystemExitId);
    config.useLaunchDirectory = loadBoolean(useLaunchDirectoryId);
    config.serviceInteractive = loadBoolean(serviceInteractiveId);
    config.deleteExtractedFiles = loadBoolean(deleteExtractedFilesId);
    config.serviceNameFromCommandLine = loadBoolean(serviceNameFromCommandLineId);

    config.extractLocation = loadInteger(extractLocationId);
    config.splashSeconds = loadInteger(splashSecondsId);
    DWORD priorityClass = priorityClassFor(loadInteger(priorityClassId));
    // An index outside 0 to 5 leaves the process priority as it is.
    if (priorityClass != 0) SetPriorityClass(GetCurrentProcess(), priorityClass);
    config.stdoutMode = loadInteger(stdoutModeId);
    config.stderrMode = loadInteger(stderrModeId);

    config.serviceOnly = loadBoolean(serviceOnlyId);
    config.serviceRestartOnFailure = loadBoolean(serviceRestartOnFailureId);
    config.serviceRestartDelay = loadInteger(serviceRestartDelayId);
    config.serviceFailureReset = loadInteger(serviceFailureResetId);
    config.serviceDelayedAutoStart = loadBoolean(serviceDelayedAutoStartId);
    config.unicode = loadBoolean(unicodeId);
    loadText(&config.applicationId, applicationIdId);
    loadText(&config.runtimeUnpackText, runtimeUnpackMessage);
    config.runtimeFallback = loadBoolean(runtimeFallbackId);
    loadText(&config.javaNeededMessage, javaNeededMessageId);
    loadText(&config.downloadUrl, downloadUrlId);
    loadText(&config.downloadOfferMessage, downloadOfferMessageId);
    char* classDataSharing = loadConfigString(nullptr, classDataSharingId);
    config.classDataSharing = configClassDataSharing(classDataSharing);
    free(classDataSharing);
    loadText(&config.secondStartMethod, secondStartMethodId);
    loadText(&config.mainModule, mainModuleId);
    loadText(&config.modulePath, modulePathId);
    loadText(&config.manifestOptions, manifestOptionsId);
    loadText(&config.launcherAgentJar, launcherAgentJarId);
    loadText(&config.installLocationText, installLocationMessage);

    loadText(&config.requiredJavaVersion, requiredJavaVersionId);
    // The version settings are hex texts; for example "10800" gives 0x10800.
    config.requiredJavaVersionValue = configHexNumber(config.requiredJavaVersion);
    loadText(&config.maximumJavaVersion, maximumJavaVersionId);
    config.maximumJavaVersionValue = configHexNumber(config.maximumJavaVersion);

    // Done last, after every load, on the field's final text.
    replaceDotsWithSlashes(config.mainClass);

    static constexpr int messageOrder[] = {
        1600, 1632, 1856, 1872, 1888, 1904, 1840, 1808, 1824, 1648,
        1664, 1680, 1696, 1712, 1728, 1744, 1760, 1776, 1792, 1920,
    };
    // Each id maps to slot (id - 1600) / 16; for example 1856 goes to slot 16.
    for (int id : messageOrder) loadText(&config.messages[(id - firstMessageId) / 16], id);

    // The INI file comes after everything else, so its values replace the string table's.
    if (config.iniFileName[0] != '\0') applyIniOverrides();
}

void applyIniOverrides() {
    // Opening the file is only an existence check; the profile API would fall back to defaults for
    // a missing file.
    FILE* probe = fopen(launcherConfig.iniFileName, "r");
    if (probe == nullptr) return;
    fclose(probe);

    // The profile calls need a full path: a relative name is taken from the
    // current directory (the executable's at this point), a full one, or one
    // from the root of the drive, as it stands.
    char profilePath[MAX_PATH * 2];
    DWORD length = GetFullPathNameA(launcherConfig.iniFileName, sizeof profilePath, profilePath, nullptr);
    // GetFullPathNameA returns the size it needs when the buffer is too small, so a length at or
    // above the buffer size means the path did not fit.
    if (length == 0 || length >= sizeof profilePath) return;
    applyIniValues(&launcherConfig, readIniValue, profilePath);
}
