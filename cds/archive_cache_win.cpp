#include "cds/archive_cache_win.h"

#include <windows.h>

#include <cstring>

#include "util/bounded_format.h"
#include "util/handle_win.h"
#include "util/local_app_data_win.h"
#include "util/text_copy.h"

namespace {

uint64_t joinHalves(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

bool makeFolder(const char* path) {
    return CreateDirectoryA(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// A folder that holds a directory of this name but denies writing (a
// roaming profile read-only, a policy) must not reach the VM: HotSpot 19 and
// later end the process when they cannot write the archive they were told
// to make.
bool folderIsWritable(const char* folder) {
    char probe[MAX_PATH];
    if (GetTempFileNameA(folder, "kes", 0, probe) == 0) return false;
    DeleteFileA(probe);
    return true;
}

} // namespace

bool openArchiveFolder(char* folder, size_t size) {
    char base[MAX_PATH];
    DWORD error = ERROR_SUCCESS;
    if (!localAppDataFolder(base, sizeof base, &error)) return false;
    char kestrel[MAX_PATH];
    if (!joinPath(kestrel, sizeof kestrel, base, "Kestrel", PathSeparator::whereMissing)) return false;
    if (!joinPath(folder, size, kestrel, "cds", PathSeparator::always)) return false;
    // The probe's name takes up to 14 more characters.
    if (strlen(folder) + 14 >= MAX_PATH) return false;
    return makeFolder(kestrel) && makeFolder(folder) && folderIsWritable(folder);
}

bool readArchivedFile(ArchivedFile* file) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(file->path, GetFileExInfoStandard, &data)) return false;
    bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    file->size = folder ? 0 : joinHalves(data.nFileSizeHigh, data.nFileSizeLow);
    file->time = folder ? 0 : joinHalves(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    return true;
}

bool fileSizeAndTime(const char* path, uint64_t* size, uint64_t* time) {
    ArchivedFile file = {path, 0, 0};
    if (!readArchivedFile(&file)) return false;
    *size = file.size;
    *time = file.time;
    return true;
}

bool archiveFileExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    // HotSpot writes its archives read-only, and to make one again it
    // deletes the old one first: on Windows that fails for a read-only file.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

bool roomForArchive(const char* folder, const char* prefix) {
    // A dynamic archive of the JDK's compiler takes 10 MB, its AOT cache 26.
    constexpr uint64_t usualArchiveBytes = 64ull << 20;
    uint64_t expected = usualArchiveBytes;
    char pattern[MAX_PATH];
    if (formatBounded(pattern, sizeof pattern, "%s\\%s-*", folder, prefix) < 0) return false;
    WIN32_FIND_DATAA found;
    HeldSearch find(FindFirstFileA(pattern, &found));
    while (find.held()) {
        uint64_t fileSize = joinHalves(found.nFileSizeHigh, found.nFileSizeLow);
        if (fileSize > expected) expected = fileSize;
        if (!FindNextFileA(find.get(), &found)) break;
    }
    ULARGE_INTEGER available{};
    return GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr) && available.QuadPart >= 2 * expected;
}

namespace {

bool askedPath(const char* folder, const char* name, char* path, size_t size) {
    char asked[MAX_PATH];
    return askedArchiveName(name, asked, sizeof asked) && joinPath(path, size, folder, asked, PathSeparator::always);
}

} // namespace

bool archiveWasAsked(const char* folder, const char* name) {
    char path[MAX_PATH];
    return askedPath(folder, name, path, sizeof path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void noteArchiveAsked(const char* folder, const char* name) {
    char path[MAX_PATH];
    if (!askedPath(folder, name, path, sizeof path)) return;
    HeldFile marker(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void forgetArchiveAsked(const char* folder, const char* name) {
    char path[MAX_PATH];
    if (askedPath(folder, name, path, sizeof path)) DeleteFileA(path);
}

void removeStaleArchives(const char* folder, const char* prefix, const char* keep) {
    char pattern[MAX_PATH];
    if (formatBounded(pattern, sizeof pattern, "%s\\%s-*", folder, prefix) < 0) return;
    WIN32_FIND_DATAA found;
    HeldSearch find(FindFirstFileA(pattern, &found));
    if (!find.held()) return;
    do {
        if (!isStaleArchive(found.cFileName, prefix, keep)) continue;
        char path[MAX_PATH];
        if (!joinPath(path, sizeof path, folder, found.cFileName, PathSeparator::always)) continue;
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path);
    } while (FindNextFileA(find.get(), &found));
}

bool findSealedArchive(const char* folder, const char* name, char* sealed, size_t size) {
    const char* extension = strrchr(name, '.');
    char pattern[MAX_PATH];
    // name without its extension, then any size.
    if (extension == nullptr || formatBounded(pattern, sizeof pattern, "%s\\%.*s.*%s", folder,
                                              static_cast<int>(extension - name), name, extension) < 0)
        return false;
    WIN32_FIND_DATAA found;
    HeldSearch find(FindFirstFileA(pattern, &found));
    if (!find.held()) return false;
    do {
        uint64_t fileSize = joinHalves(found.nFileSizeHigh, found.nFileSizeLow);
        if (isWholeSealedArchive(found.cFileName, name, fileSize) && copyText(sealed, size, found.cFileName)) {
            char path[MAX_PATH];
            return joinPath(path, sizeof path, folder, sealed, PathSeparator::always) && archiveFileExists(path);
        }
    } while (FindNextFileA(find.get(), &found));
    return false;
}

void sealArchive(const char* writePath, const char* folder, const char* name) {
    uint64_t fileSize = 0;
    uint64_t time = 0;
    char sealed[MAX_PATH];
    char archivePath[MAX_PATH];
    if (!fileSizeAndTime(writePath, &fileSize, &time)) return;
    if (fileSize == 0 || !sealedArchiveName(name, fileSize, sealed, sizeof sealed) ||
        !joinPath(archivePath, sizeof archivePath, folder, sealed, PathSeparator::always) ||
        !MoveFileExA(writePath, archivePath, 0)) {
        SetFileAttributesA(writePath, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(writePath);
    }
}
