#include "archive/cleanup.h"

#include <cstdlib>

#include "archive/archive_resource.h"
#include "archive/cleanup_list.h"
#include "archive/extract.h"
#include "archive/extraction_paths.h"
#include "archive/folder_removal.h"
#include "config/config_store.h"
#include "config/config_values.h"
#include "config/launcher_config.h"
#include "trust/start_kind_win.h"
#include "util/bounded_format.h"
#include "util/handle_win.h"
#include "util/local_app_data_win.h"
#include "util/module_path_win.h"
#include "util/text_copy.h"

namespace {

constexpr DWORD parentWaitMs = 30000;

ULONGLONG creationTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return static_cast<ULONGLONG>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

void waitForParent(DWORD parentId) {
    HeldHandle parent(openParentProcess(parentId));
    if (!parent.held()) return;
    // After the wait the cleanup goes ahead whether or not the parent ended.
    WaitForSingleObject(parent.get(), parentWaitMs);
}

int configuredLocation() {
    char* text = loadConfigString(nullptr, extractLocationId);
    int location = configInteger(text);
    free(text);
    return location;
}

void deleteEntryFile(const char* name, void* folder) {
    removeFolderEntry(*static_cast<const RemovalFolder*>(folder), name);
}

// The folder extraction used: a privileged start's per-machine folder,
// named as openMachineFolder names it but never made here; else the one
// extractLocation names, taken from the executable's directory whatever
// directory the parent left current.
bool extractionFolderOf(bool privileged, int location, const char* executable, const char* folderName,
                        char* directory, size_t size) {
    if (privileged) {
        char base[MAX_PATH];
        char relative[maxExtractDirLength + 1];
        DWORD error = ERROR_SUCCESS;
        return programDataFolder(base, sizeof base, &error) &&
               machineExtractionFolder(folderName, relative, sizeof relative) &&
               joinTexts(directory, size, base, "\\Kestrel\\", relative);
    }
    char tempDirectory[MAX_PATH + 1] = "";
    if (usesTempDirectory(location)) {
        DWORD tempLength = GetTempPathA(sizeof tempDirectory, tempDirectory);
        if (tempLength == 0 || tempLength >= sizeof tempDirectory) return false;
    }
    return extractionDirectory(location, executable, tempDirectory, folderName, directory, size);
}

} // namespace

HANDLE openParentProcess(DWORD parentId) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, parentId);
    if (process == nullptr) return nullptr;
    // The parent starts this process before it ends, so a process created
    // after this one only took the parent's id once the parent had gone.
    ULONGLONG created = creationTime(process);
    if (created != 0 && created > creationTime(GetCurrentProcess())) {
        CloseHandle(process);
        return nullptr;
    }
    return process;
}

void spawnCleanupProcess() {
    char path[MAX_PATH];
    if (!readExecutablePath(path, sizeof path)) return;
    char commandLine[MAX_PATH + 64];
    if (formatBounded(commandLine, sizeof commandLine, "\"%s\" %s %lu", path, cleanupSwitch,
                      GetCurrentProcessId()) < 0)
        return;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(path, commandLine, nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_DEFAULT_ERROR_MODE | DETACHED_PROCESS, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

void spawnConfiguredCleanup() {
    if (archiveEntryCount > 0 && launcherConfig.deleteExtractedFiles) spawnCleanupProcess();
}

void removeExtractedFiles(DWORD parentId) {
    waitForParent(parentId);

    char executable[MAX_PATH];
    const char* executableName = readExecutableFolder(executable, sizeof executable);
    if (executableName == nullptr) return;

    // The same token as the parent's, so the same kind of start and folder.
    bool privileged = privilegedStart();
    int location = configuredLocation();
    // The folder is named as extraction named it.
    char* scrambledMainClass = loadConfigString(nullptr, scrambledMainClassId);
    char* applicationId = loadConfigString(nullptr, applicationIdId);
    char folderName[maxExtractDirLength + 1];
    char directory[maxExtractDirLength + 1];
    bool found = extractionFolderName(scrambledMainClass, applicationId, folderName, sizeof folderName) &&
                 extractionFolderOf(privileged, location, executable, folderName, directory, sizeof directory);
    free(scrambledMainClass);
    free(applicationId);
    if (!found) return;

    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!findEmbeddedArchive(&data, &size)) return;
    // Next to the executable, the executable itself and its directory stay.
    bool ownFolder = !privileged && location == 0;
    RemovalFolder folder;
    if (!openRemovalFolder(directory, !ownFolder, &folder)) return;
    forEachRemovableEntry(data, size, ownFolder ? executableName : nullptr, deleteEntryFile, &folder);
    if (!ownFolder) removeHeldFolder(folder);
}
