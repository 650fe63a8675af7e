#include "archive/pinned_entry.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "archive/folder_removal.h"
#include "config/launcher_config.h"
#include "ui/report.h"
#include "util/handle_win.h"

namespace {

enum class Step { pinned, absent, busy, refused };

constexpr DWORD compareChunk = 1 << 20;

// The carried bytes are pages of the executable's image: once compared or
// written they leave the working set again (unlocking pages that are not
// locked does that), so a start does not grow by the size of its JARs.
void releasePages(const unsigned char* content, DWORD size) {
    if (size > 0) VirtualUnlock(const_cast<unsigned char*>(content), size);
}

void reportRefusal(const char* path, DWORD error) {
    reportSystemError(error, messageText(fileWriteMessage), path);
}

bool isLinkOrFolder(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

// The handle shows a plain file, and one that is at path itself: Wine opens
// what a link points to even when asked for the link.
bool isPlainFile(HANDLE file, const char* path) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
           !isLinkOrFolder(tag.FileAttributes) && handleIsAt(file, path);
}

// One name only: a second one could be somewhere its owner writes through.
bool hasOneName(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileInformationByHandle(file, &information) && information.nNumberOfLinks == 1;
}

bool holdsContent(HANDLE file, const ArchiveEntry& entry, unsigned char* buffer) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart != entry.size) return false;
    for (int32_t offset = 0; offset < entry.size;) {
        DWORD left = static_cast<DWORD>(entry.size - offset);
        DWORD wanted = left < compareChunk ? left : compareChunk;
        DWORD read = 0;
        bool same = ReadFile(file, buffer, wanted, &read, nullptr) && read == wanted &&
                    memcmp(buffer, entry.content + offset, wanted) == 0;
        releasePages(entry.content + offset, wanted);
        if (!same) return false;
        offset += static_cast<int32_t>(wanted);
    }
    return true;
}

// What a failed open found at path.
Step classifyFailedOpen(const char* path, DWORD* error) {
    *error = GetLastError();
    if (*error == ERROR_FILE_NOT_FOUND) return Step::absent;
    if (*error == ERROR_SHARING_VIOLATION) return Step::busy;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && isLinkOrFolder(attributes)) *error = ERROR_ALREADY_EXISTS;
    return Step::refused;
}

// Deletes the plain file at path by its handle: a link is never followed,
// and a file with several names loses only this one.
Step deleteFile(const char* path, DWORD* error) {
    HeldFile file(CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.held()) return classifyFailedOpen(path, error);
    if (!isPlainFile(file.get(), path)) {
        *error = ERROR_ALREADY_EXISTS;
        return Step::refused;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        *error = GetLastError();
        return Step::refused;
    }
    return Step::absent;
}

// The file at path held with read sharing only when it holds the entry's
// bytes; a plain file with others is deleted.
Step pinExisting(const char* path, const ArchiveEntry& entry, unsigned char* buffer, DWORD* error) {
    HeldFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.held()) return classifyFailedOpen(path, error);
    if (!isPlainFile(file.get(), path)) {
        *error = ERROR_ALREADY_EXISTS;
        return Step::refused;
    }
    if (hasOneName(file.get()) && holdsContent(file.get(), entry, buffer)) {
        // Never closed: the system closes it when the process ends.
        file.release();
        return Step::pinned;
    }
    file.reset();
    return deleteFile(path, error);
}

// A new file of the entry's content, with its last-write time; a file made
// at that name meanwhile is another instance's, to be looked at again.
Step writeNew(const char* path, const ArchiveEntry& entry, DWORD* error) {
    HeldFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.held()) {
        *error = GetLastError();
        return *error == ERROR_FILE_EXISTS ? Step::busy : Step::refused;
    }
    DWORD size = static_cast<DWORD>(entry.size);
    DWORD written = 0;
    BOOL wrote = WriteFile(file.get(), entry.content, size, &written, nullptr);
    releasePages(entry.content, size);
    if (!wrote) {
        *error = GetLastError();
        return Step::refused;
    }
    if (written != size) {
        *error = ERROR_WRITE_FAULT;
        return Step::refused;
    }
    FILETIME lastWriteTime{static_cast<DWORD>(entry.lastWriteTime), static_cast<DWORD>(entry.lastWriteTime >> 32)};
    if (!SetFileTime(file.get(), nullptr, nullptr, &lastWriteTime)) {
        *error = GetLastError();
        return Step::refused;
    }
    return Step::absent;
}

} // namespace

bool pinEntry(const char* path, const ArchiveEntry& entry) {
    HeldMemory<unsigned char> buffer(static_cast<unsigned char*>(malloc(compareChunk)));
    if (!buffer.held()) {
        reportRefusal(path, ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    bool written = false;
    for (DWORD waited = 0;;) {
        DWORD error = ERROR_SUCCESS;
        Step step = pinExisting(path, entry, buffer.get(), &error);
        if (step == Step::pinned) return true;
        if (step == Step::absent) {
            // What was written must read back the same; a second difference
            // is not chased further.
            if (written) {
                reportRefusal(path, ERROR_FILE_CORRUPT);
                return false;
            }
            step = writeNew(path, entry, &error);
            written = step == Step::absent;
            if (written) continue;
        }
        if (step == Step::busy && waited < heldFileWaitMs) {
            Sleep(heldFilePollMs);
            waited += heldFilePollMs;
            continue;
        }
        reportRefusal(path, error);
        return false;
    }
}
