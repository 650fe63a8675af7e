/*
 * Checks a privileged start's cache entry against the sizes and SHA-256 digests the runtime
 * records, and keeps each checked file open in a process-wide array until released.
 * holdCheckedFiles walks the reader's list, and checkFile opens each name as itself, shared for
 * reading only, confirms it is a regular file and hashes it through one 1 MiB buffer. The entry's
 * files are then counted, so an unlisted extra file fails the check. Any failure closes everything
 * held so far.
 */
#include "runtime/runtime_check_win.h"

#include <cstdlib>
#include <cstring>

#include "util/handle_win.h"
#include "util/sha256.h"
#include "util/text_copy.h"

namespace {

// heldCount is how many slots of heldFiles hold an open handle, so releaseCheckedFiles closes
// exactly those.
HANDLE* heldFiles = nullptr;
uint32_t heldCount = 0;

constexpr DWORD checkBufferSize = 1 << 20;

struct Check {
    DWORD* error;
    char* failedPath;
    size_t failedPathSize;
};

// Records the error and the path for the caller and returns false, so a caller can end with return
// failAt(...).
bool failAt(const Check& check, const char* path, DWORD error) {
    *check.error = error;
    copyText(check.failedPath, check.failedPathSize, path);
    return false;
}

// No sharing for writing or deletion: a process that has the file open for
// writing makes the opening fail, and none can open it so later.
HANDLE openReadShared(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

bool isRegularFile(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileType(file) == FILE_TYPE_DISK &&
           GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The size is compared first, so a file of another length is refused without being read. The
// for-loop's increment hashes the chunk just read before the next read, and a read of 0 bytes
// marks the end of the file.
bool hasRecordedBytes(HANDLE file, const RuntimeFile& recorded, unsigned char* buffer) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart != recorded.size) return false;
    Sha256 hash;
    sha256Start(&hash);
    for (DWORD read = 0;; sha256Add(&hash, buffer, read)) {
        if (!ReadFile(file, buffer, checkBufferSize, &read, nullptr)) return false;
        if (read == 0) break;
    }
    unsigned char digest[sha256Size];
    sha256Finish(&hash, digest);
    return memcmp(digest, recorded.sha256, sha256Size) == 0;
}

// When the joined name can't fit, failedPath is the entry itself.
bool checkFile(const Check& check, const char* entry, const RuntimeFile& recorded, unsigned char* buffer) {
    char path[MAX_PATH];
    if (!joinPath(path, sizeof path, entry, recorded.name, PathSeparator::always)) {
        return failAt(check, entry, ERROR_FILENAME_EXCED_RANGE);
    }
    HeldFile file(openReadShared(path));
    if (!file.held()) return failAt(check, path, GetLastError());
    if (!isRegularFile(file.get()) || !hasRecordedBytes(file.get(), recorded, buffer)) {
        return failAt(check, path, ERROR_FILE_CORRUPT);
    }
    // The handle moves into heldFiles only after both checks pass; on any earlier return, HeldFile
    // closes it.
    heldFiles[heldCount++] = file.release();
    return true;
}

// Counts the files below folder into count; false at a link or a folder
// that can't be listed.
bool countFiles(const char* folder, uint32_t* count) {
    char pattern[MAX_PATH];
    if (!joinPath(pattern, sizeof pattern, folder, "*", PathSeparator::always)) return false;
    WIN32_FIND_DATAA found;
    HeldSearch search(FindFirstFileA(pattern, &found));
    if (!search.held()) return false;
    do {
        const char* name = found.cFileName;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        // A link anywhere below the entry fails the count rather than being followed or counted.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ++*count;
            continue;
        }
        char child[MAX_PATH];
        if (!joinPath(child, sizeof child, folder, name, PathSeparator::always) || !countFiles(child, count)) {
            return false;
        }
    } while (FindNextFileA(search.get(), &found));
    // A listing that ends with any error other than ERROR_NO_MORE_FILES was cut short, so its
    // count is not used.
    return GetLastError() == ERROR_NO_MORE_FILES;
}

// Every file the runtime lists was found, under distinct names: the entry
// holds nothing else (a DLL beside jvm.dll would be loaded before the
// system's) when it holds that many files and its ready marker.
bool holdsNothingElse(const char* entry, uint32_t listed) {
    uint32_t count = 0;
    // Only files at any depth are counted, not folders: a runtime listing 300 files needs exactly
    // 301.
    return countFiles(entry, &count) && count == listed + 1;
}

} // namespace

// With nothing held this does nothing, since the loop runs zero times and free of a null pointer
// is a no-op.
void releaseCheckedFiles() {
    for (uint32_t i = 0; i < heldCount; ++i) CloseHandle(heldFiles[i]);
    free(heldFiles);
    heldFiles = nullptr;
    heldCount = 0;
}

bool holdCheckedFiles(const char* entry, RuntimeReader reader, DWORD* error, char* failedPath, size_t failedPathSize) {
    // Handles from an earlier check are closed first, so a second call replaces them rather than
    // adding to them.
    releaseCheckedFiles();
    Check check{error, failedPath, failedPathSize};
    HeldMemory<unsigned char> buffer(static_cast<unsigned char*>(malloc(checkBufferSize)));
    // At least one slot is asked for, since calloc of zero bytes may return null and would read as
    // out of memory.
    heldFiles = static_cast<HANDLE*>(calloc(reader.count == 0 ? 1 : reader.count, sizeof(HANDLE)));
    if (!buffer.held() || heldFiles == nullptr) {
        releaseCheckedFiles();
        return failAt(check, entry, ERROR_NOT_ENOUGH_MEMORY);
    }
    RuntimeFile file;
    RuntimeStep step = RuntimeStep::end;
    bool whole = true;
    // reader is a copy, so walking it here leaves the caller's reader at its start for a later
    // check or unpacking.
    while (whole && (step = nextRuntimeFile(&reader, &file)) == RuntimeStep::file) {
        whole = checkFile(check, entry, file, buffer.get());
    }
    // By now heldCount equals the number of listed files, since every one passed. A damaged
    // listing or an extra file fails with the entry as the path.
    if (whole && (step == RuntimeStep::damaged || !holdsNothingElse(entry, heldCount))) {
        whole = failAt(check, entry, ERROR_FILE_CORRUPT);
    }
    if (!whole) releaseCheckedFiles();
    return whole;
}
