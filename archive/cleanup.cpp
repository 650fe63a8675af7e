#include "archive/cleanup.h"

#include <cstdlib>

#include "archive/archive_resource.h"
#include "archive/cleanup_list.h"
#include "archive/extract.h"
#include "archive/extraction_paths.h"
#include "config/config_store.h"
#include "config/config_values.h"
#include "config/launcher_config.h"
#include "util/bounded_format.h"
#include "util/handle_win.h"
#include "util/module_path_win.h"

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

void deleteEntryFile(const char* path, void*) {
    DeleteFileA(path);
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

    // Locations 0 and 1 are taken from the executable's directory, whatever
    // directory the parent left current.
    char executable[MAX_PATH];
    const char* executableName = readExecutableFolder(executable, sizeof executable);
    if (executableName == nullptr) return;

    int location = configuredLocation();
    char tempDirectory[MAX_PATH + 1] = "";
    if (usesTempDirectory(location)) {
        DWORD tempLength = GetTempPathA(sizeof tempDirectory, tempDirectory);
        if (tempLength == 0 || tempLength >= sizeof tempDirectory) return;
    }
    // The folder is named as extraction named it.
    char* scrambledMainClass = loadConfigString(nullptr, scrambledMainClassId);
    char* applicationId = loadConfigString(nullptr, applicationIdId);
    char folderName[maxExtractDirLength + 1];
    char directory[maxExtractDirLength + 1];
    bool found = extractionFolderName(scrambledMainClass, applicationId, folderName, sizeof folderName) &&
                 extractionDirectory(location, executable, tempDirectory, folderName, directory, sizeof directory);
    free(scrambledMainClass);
    free(applicationId);
    if (!found) return;

    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!findEmbeddedArchive(&data, &size)) return;
    // Next to the executable, the executable itself and its directory stay.
    forEachRemovableEntry(data, size, directory, location == 0 ? executableName : nullptr, deleteEntryFile, nullptr);
    if (location != 0) RemoveDirectoryA(directory);
}
