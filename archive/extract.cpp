#include "archive/extract.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "archive/archive_file.h"
#include "archive/archive_format.h"
#include "archive/archive_resource.h"
#include "archive/extraction_paths.h"
#include "archive/file_calls.h"
#include "archive/pinned_entry.h"
#include "config/launcher_config.h"
#include "trust/protected_folder_win.h"
#include "trust/start_kind_win.h"
#include "ui/internal_error.h"
#include "ui/report.h"
#include "util/growable_string.h"
#include "util/handle_win.h"
#include "util/module_path_win.h"
#include "util/text_copy.h"

char* extractDir = nullptr;
int archiveEntryCount = 0;

namespace {

FILETIME toFileTime(uint64_t time) {
    FILETIME fileTime;
    fileTime.dwLowDateTime = static_cast<DWORD>(time);
    fileTime.dwHighDateTime = static_cast<DWORD>(time >> 32);
    return fileTime;
}

// The archive is part of the executable, so a damaged one is reported as the
// executable that can't be read.
void reportDamagedArchive() {
    char path[MAX_PATH];
    bool named = readExecutablePath(path, sizeof path);
    reportSystemError(ERROR_FILE_CORRUPT, messageText(fileAccessMessage), named ? path : "CURRENT_EXE");
}

void reportWriteFailure(const char* path, DWORD error) {
    reportSystemError(error, messageText(fileWriteMessage), path);
}

// A privileged start's folder is the per-machine one, protected and held
// until the process ends, whatever extractLocation says: the executable's
// folder and the one for temporary files may be folders that users change.
bool openMachineExtractDir(const char* folderName, char* directory, size_t size) {
    char relative[maxExtractDirLength + 1];
    if (!machineExtractionFolder(folderName, relative, sizeof relative)) {
        reportSystemError(ERROR_INVALID_NAME, messageText(fileAccessMessage), folderName);
        return false;
    }
    HeldFile folder;
    if (!openMachineFolder(relative, directory, size, &folder)) return false;
    // Never closed: while the process runs, nothing can move or replace it.
    folder.release();
    return true;
}

// Reports a failure to determine the directory and returns false.
bool chooseExtractDir(bool privileged, char* directory, size_t size) {
    const LauncherConfig& config = launcherConfig;
    char folderName[maxExtractDirLength + 1];
    if (!extractionFolderName(config.scrambledMainClass, config.applicationId, folderName, sizeof folderName)) {
        reportSystemError(ERROR_FILENAME_EXCED_RANGE, messageText(fileAccessMessage), config.scrambledMainClass);
        return false;
    }
    if (privileged) return openMachineExtractDir(folderName, directory, size);
    char tempDirectory[MAX_PATH + 1] = "";
    char ownDirectory[MAX_PATH + 1] = "";
    if (usesTempDirectory(config.extractLocation)) {
        DWORD length = GetTempPathA(sizeof tempDirectory, tempDirectory);
        if (length == 0 || length >= sizeof tempDirectory) {
            reportSystemError(pathReadError(length), messageText(fileAccessMessage), "TEMP_PATH");
            return false;
        }
    } else {
        // The executable's directory, current since start-up, in full: the
        // VM and main may run in another, where a relative one names nothing.
        DWORD length = GetCurrentDirectoryA(sizeof ownDirectory, ownDirectory);
        if (length == 0 || length >= sizeof ownDirectory) {
            reportSystemError(pathReadError(length), messageText(fileAccessMessage), "CURRENT_DIR");
            return false;
        }
    }
    if (!extractionDirectory(config.extractLocation, ownDirectory, tempDirectory, folderName, directory, size)) {
        reportSystemError(ERROR_FILENAME_EXCED_RANGE, messageText(fileAccessMessage), config.scrambledMainClass);
        return false;
    }
    return true;
}

bool sameSizeAndTime(uint64_t fileSize, const FILETIME& written, const ArchiveEntry& entry) {
    FILETIME stored = toFileTime(entry.lastWriteTime);
    return fileSize == static_cast<uint64_t>(entry.size) && CompareFileTime(&written, &stored) == 0;
}

// The usual case at a warm start, read from the directory entry without
// opening the file, which costs several times as much. A file that another
// instance holds passes too: the open below would fail on it, and the rewrite
// would then keep it all the same.
bool attributesShowUpToDate(const char* path, const ArchiveEntry& entry) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!extractionFileCalls.getFileAttributesEx(path, GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    uint64_t size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return sameSizeAndTime(size, data.ftLastWriteTime, entry);
}

// An existing file of the entry's size and last-write time is up to date.
// The open takes no sharing, as every open here does.
bool openedFileIsUpToDate(const char* path, const ArchiveEntry& entry) {
    HeldFile file(
        extractionFileCalls.createFile(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.held()) return false;
    LARGE_INTEGER size;
    if (!extractionFileCalls.getFileSize(file.get(), &size)) {
        reportInternalError(InternalError::fileSize, GetLastError());
        return false;
    }
    FILETIME written;
    if (!extractionFileCalls.getFileTime(file.get(), nullptr, nullptr, &written)) return false;
    return sameSizeAndTime(static_cast<uint64_t>(size.QuadPart), written, entry);
}

bool isUpToDate(const char* path, const ArchiveEntry& entry) {
    return attributesShowUpToDate(path, entry) || openedFileIsUpToDate(path, entry);
}

enum class WriteOutcome { written, upToDate, kept, failed };

WriteOutcome writeContent(HANDLE file, const char* path, const ArchiveEntry& entry) {
    DWORD size = static_cast<DWORD>(entry.size);
    DWORD written = 0;
    if (!extractionFileCalls.writeFile(file, entry.content, size, &written, nullptr)) {
        reportWriteFailure(path, GetLastError());
        return WriteOutcome::failed;
    }
    if (written != size) {
        reportWriteFailure(path, ERROR_WRITE_FAULT);
        return WriteOutcome::failed;
    }
    FILETIME lastWriteTime = toFileTime(entry.lastWriteTime);
    if (!extractionFileCalls.setFileTime(file, nullptr, nullptr, &lastWriteTime)) {
        reportWriteFailure(path, GetLastError());
        return WriteOutcome::failed;
    }
    return WriteOutcome::written;
}

// Holds the longest safe entry name (a backslash and 255 characters), its
// terminator and its fields.
constexpr DWORD entryHeaderWindow = 512;

// The next entry, its name and fields read through the executable file when
// that is open; the mapped archive serves when it is not or the file's bytes
// can't be read.
ArchiveStep nextEntry(ArchiveReader* reader, HANDLE imageFile, DWORD fileOffset, unsigned char* window,
                      ArchiveEntry* entry) {
    size_t left = reader->size - reader->offset;
    DWORD size = left < entryHeaderWindow ? static_cast<DWORD>(left) : entryHeaderWindow;
    if (imageFile != INVALID_HANDLE_VALUE &&
        readArchiveFile(imageFile, fileOffset + static_cast<DWORD>(reader->offset), window, size)) {
        ArchiveStep step = nextArchiveEntryIn(reader, window, size, entry);
        if (step != ArchiveStep::cut) return step;
    }
    return nextArchiveEntry(reader, entry);
}

WriteOutcome writeEntry(const char* path, const ArchiveEntry& entry) {
    for (DWORD waited = 0;; waited += heldFilePollMs) {
        HeldFile file(extractionFileCalls.createFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.held()) return writeContent(file.get(), path, entry);
        DWORD error = GetLastError();
        if (extractionFileCalls.getFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
            reportWriteFailure(path, error);
            return WriteOutcome::failed;
        }
        // Something of that name exists but can't be replaced: a directory,
        // or a file that another process holds open. A held file is kept
        // once a writer has had its time, anything else at once.
        if (error != ERROR_SHARING_VIOLATION || waited >= heldFileWaitMs) return WriteOutcome::kept;
        Sleep(heldFilePollMs);
        if (attributesShowUpToDate(path, entry)) return WriteOutcome::upToDate;
    }
}

// Handles every entry and collects their paths; false when extraction stopped.
// A privileged start proves and holds each file (pinEntry); an ordinary one
// trusts a file of the entry's size and time and keeps what it can't replace.
// knownFiles counts the paths at the end of the list that are files for sure
// and class path entries of their own (no ';' in them): an up-to-date or
// pinned file passed a test that no directory passes, a written one was just
// made. A kept name may be anything, and the count starts again after it.
bool extractEntries(bool privileged, ArchiveReader* reader, GrowableString* extractionList, int* knownFiles) {
    HeldFile imageFile;
    DWORD fileOffset = 0;
    openArchiveFile(reader->data, reader->size, &imageFile, &fileOffset);
    unsigned char window[entryHeaderWindow];
    ArchiveEntry entry;
    for (;;) {
        ArchiveStep step = nextEntry(reader, imageFile.get(), fileOffset, window, &entry);
        if (step == ArchiveStep::end) return true;
        if (step == ArchiveStep::damaged) {
            reportDamagedArchive();
            return false;
        }
        if (!isSafeEntryName(entry.name)) {
            reportWriteFailure(entry.name, ERROR_INVALID_NAME);
            return false;
        }
        // Always fits: extractDir and a safe name are both bounded.
        char path[entryPathSize];
        entryPath(extractDir, entry.name, path, sizeof path);
        bool oneEntry = appendString(extractionList, path) && appendString(extractionList, ";") &&
                        strchr(path, ';') == nullptr;
        if (privileged) {
            if (!pinEntry(path, entry)) return false;
            *knownFiles = oneEntry ? *knownFiles + 1 : 0;
            continue;
        }
        if (isUpToDate(path, entry)) {
            *knownFiles = oneEntry ? *knownFiles + 1 : 0;
            continue;
        }
        WriteOutcome outcome = writeEntry(path, entry);
        if (outcome == WriteOutcome::failed) return false;
        *knownFiles = oneEntry && outcome != WriteOutcome::kept ? *knownFiles + 1 : 0;
    }
}

// The work of extractArchiveImage; false when extraction stopped.
bool extractInto(bool privileged, const unsigned char* data, size_t size) {
    ArchiveReader reader;
    if (!openArchive(data, size, &reader)) {
        reportDamagedArchive();
        return false;
    }
    archiveEntryCount = reader.count;

    char directory[maxExtractDirLength + 1];
    if (!chooseExtractDir(privileged, directory, sizeof directory)) return false;
    extractDir = duplicateText(directory);
    if (extractDir == nullptr) return false;
    // An existing directory is fine; one that can't be made shows up as the
    // first file that can't be written.
    if (!privileged && launcherConfig.extractLocation != 0) CreateDirectoryA(extractDir, nullptr);

    GrowableString extractionList = {};
    int knownFiles = 0;
    bool extracted = extractEntries(privileged, &reader, &extractionList, &knownFiles);
    if (extracted) {
        char* composed = composeClassPath(launcherConfig.classPath, extractionList.buffer != nullptr ? extractionList.buffer : "");
        if (composed != nullptr) {
            free(launcherConfig.classPath);
            launcherConfig.classPath = composed;
            launcherConfig.classPathExtractedFiles = knownFiles;
        }
    }
    free(extractionList.buffer);
    return extracted;
}

} // namespace

bool extractArchive(const char* firstArgument) {
    const LauncherConfig& config = launcherConfig;
    if (firstArgument != nullptr &&
        (strcmp(firstArgument, config.installSwitch) == 0 || strcmp(firstArgument, config.uninstallSwitch) == 0)) {
        return true;
    }
    const unsigned char* data = nullptr;
    size_t size = 0;
    return !findEmbeddedArchive(&data, &size) || extractArchiveImage(data, size);
}

bool extractArchiveImage(const unsigned char* data, size_t size) {
    free(extractDir);
    extractDir = nullptr;
    archiveEntryCount = 0;
    launcherConfig.classPathExtractedFiles = 0;
    bool privileged = privilegedStart();
    return extractInto(privileged, data, size) || !privileged;
}
