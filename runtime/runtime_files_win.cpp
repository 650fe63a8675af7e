/*
 * Finds this start's runtime cache root and handles the cache's folders: taking a digest's lock,
 * deleting trees without following links and clearing leftover partial and stale folders. An
 * ordinary start derives its root from the local application data folder on each call. A
 * privileged start opens the per-machine folder on its first call, keeps the handle, and reuses
 * the outcome afterwards. Deletion opens each name as itself and deletes through that handle, so a
 * link found in place of a folder is removed rather than entered.
 */
#include "runtime/runtime_files_win.h"

#include <cstring>
#include <cwchar>

#include "trust/protected_folder_win.h"
#include "trust/start_kind_win.h"
#include "util/bounded_format.h"
#include "util/handle_win.h"
#include "util/local_app_data_win.h"
#include "util/text_copy.h"

namespace {

// The name handed to openMachineFolder; machineCacheExists looks for it below ProgramData\Kestrel.
constexpr char machineCacheSubfolder[] = "runtimes";

// A privileged start's cache, opened once.
enum class MachineCache { unopened, held, failed };
// Set on the first call only: once failed, it stays failed for the process and is never retried.
MachineCache machineCache = MachineCache::unopened;
char machineRoot[MAX_PATH];
HANDLE heldMachineRoot = INVALID_HANDLE_VALUE;

// For a base of X, the root becomes X\Kestrel\runtimes.
bool userCacheRoot(char* root, size_t size, DWORD* error) {
    char base[MAX_PATH];
    // Where the folder can't be had, the message names what is missing.
    if (!localAppDataFolder(base, sizeof base, error)) {
        // root gets the folder's name followed by the subfolder. False is returned either way, so
        // the formatting result is not checked.
        formatBounded(root, size, "%s%s", localAppDataName, runtimeCacheSubfolder);
        return false;
    }
    // On overflow, root falls back to base, so the message names a path that exists.
    if (formatBounded(root, size, "%s%s", base, runtimeCacheSubfolder) < 0) {
        copyText(root, size, base);
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    return true;
}

bool machineCacheRoot(char* root, size_t size, DWORD* error) {
    if (machineCache == MachineCache::unopened) {
        HeldFile folder;
        machineCache = openMachineFolder(machineCacheSubfolder, machineRoot, sizeof machineRoot, &folder)
                           ? MachineCache::held
                           : MachineCache::failed;
        // The handle, valid or not, is kept in heldMachineRoot; nothing here closes it, so the
        // folder stays held for the process.
        heldMachineRoot = folder.release();
    }
    *error = machineCache == MachineCache::held ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    if (!copyText(root, size, machineRoot)) *error = ERROR_FILENAME_EXCED_RANGE;
    return *error == ERROR_SUCCESS;
}

} // namespace

// *reported is true only when the per-machine opening failed, since that opening reports its own
// failure.
bool runtimeCacheRoot(char* root, size_t size, DWORD* error, bool* reported) {
    *reported = false;
    if (!privilegedStart()) return userCacheRoot(root, size, error);
    bool found = machineCacheRoot(root, size, error);
    *reported = machineCache == MachineCache::failed;
    return found;
}

bool machineCacheExists() {
    char base[MAX_PATH];
    char root[MAX_PATH];
    DWORD error = ERROR_SUCCESS;
    // The result only tests whether the path exists; nothing is created.
    return programDataFolder(base, sizeof base, &error) &&
           formatBounded(root, sizeof root, "%s\\Kestrel\\%s", base, machineCacheSubfolder) > 0 &&
           GetFileAttributesA(root) != INVALID_FILE_ATTRIBUTES;
}

namespace {

bool isLinkAttributes(DWORD attributes) {
    // INVALID_FILE_ATTRIBUTES has every bit set, so it is excluded first, or a missing name would
    // read as a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool deleteThrough(HANDLE file) {
    // This marks the opened object itself for deletion, not the name, so what goes is what was
    // inspected; it disappears when the last handle closes.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// A read-only file can't be marked for deletion. If no attribute remains after clearing,
// FILE_ATTRIBUTE_NORMAL is written, since zero in FILE_BASIC_INFO leaves attributes unchanged.
bool clearReadOnly(HANDLE file, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return false;
    DWORD others = attributes & ~FILE_ATTRIBUTE_READONLY;
    basic.FileAttributes = others != 0 ? others : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

bool removeTreeAt(const wchar_t* path);

// Listed through the folder's own handle: a second opening for the listing
// would have to share the folder for deletion.
bool removeChildren(HANDLE folder, const wchar_t* path) {
    // Each call fills the buffer with as many entries as fit and the next call continues; the
    // listing normally ends with ERROR_NO_MORE_FILES.
    alignas(8) unsigned char listing[16384];
    bool whole = true;
    size_t pathLength = wcslen(path);
    while (GetFileInformationByHandleEx(folder, FileFullDirectoryInfo, listing, sizeof listing)) {
        for (size_t offset = 0;;) {
            const auto* found = reinterpret_cast<const FILE_FULL_DIR_INFO*>(listing + offset);
            size_t nameLength = found->FileNameLength / sizeof(wchar_t);
            bool dots = (nameLength == 1 && found->FileName[0] == L'.') ||
                        (nameLength == 2 && found->FileName[0] == L'.' && found->FileName[1] == L'.');
            wchar_t child[MAX_PATH];
            // A child path that would not fit is skipped and makes the result false: with a
            // 250-character path and a 10-character name, 250+1+10 = 261 is not below 260.
            if (!dots && pathLength + 1 + nameLength < MAX_PATH) {
                wmemcpy(child, path, pathLength);
                child[pathLength] = L'\\';
                wmemcpy(child + pathLength + 1, found->FileName, nameLength);
                child[pathLength + 1 + nameLength] = L'\0';
                // Written this way round so that later children are still removed after an earlier
                // failure.
                whole = removeTreeAt(child) && whole;
            } else if (!dots) {
                whole = false;
            }
            if (found->NextEntryOffset == 0) break;
            offset += found->NextEntryOffset;
        }
    }
    return GetLastError() == ERROR_NO_MORE_FILES && whole;
}

// Every name is opened as itself (a link, not what it points to) and held
// without sharing for deletion, so nothing can put a link in its place while
// its folder is emptied; a link is deleted, never entered. Where the handle
// does not show the link that the name's attributes show (Wine opens what a
// link points to), the name stays: deleting through that handle would delete
// the target.
bool removeTreeAt(const wchar_t* path) {
    // FILE_FLAG_BACKUP_SEMANTICS lets folders open, and FILE_FLAG_OPEN_REPARSE_POINT opens a link
    // rather than its target.
    HeldFile held(CreateFileW(path, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!held.held()) return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(held.get(), FileAttributeTagInfo, &tag, sizeof tag)) return false;
    if (isLinkAttributes(tag.FileAttributes)) return deleteThrough(held.get());
    if (isLinkAttributes(GetFileAttributesW(path))) return false;
    // A folder that isn't empty can't be deleted, so its children go first; each child's handle is
    // closed by the time its call returns.
    if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !removeChildren(held.get(), path)) return false;
    return clearReadOnly(held.get(), tag.FileAttributes) && deleteThrough(held.get());
}

} // namespace

bool removeTree(const char* path) {
    wchar_t widePath[MAX_PATH];
    // A path that has no exact ANSI-to-wide conversion, or is too long, fails here and nothing is
    // deleted.
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, widePath, MAX_PATH) > 0 &&
           removeTreeAt(widePath);
}

HANDLE takeDigestLock(const char* root, const char* digestName) {
    char lock[MAX_PATH];
    if (formatBounded(lock, sizeof lock, "%s\\%s%s", root, digestName, runtimeLockSuffix) < 0) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    // OPEN_ALWAYS creates the file when absent. Share mode 0 makes any other opening fail while it
    // is held, and delete-on-close removes it at the last close, including when the process ends.
    return CreateFileA(lock, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// A lock file being deleted by its last holder refuses access for a moment.
bool lockIsBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

bool releaseFolderLock(const char* folder, const char* lockName) {
    char lock[MAX_PATH];
    if (!joinPath(lock, sizeof lock, folder, lockName, PathSeparator::always)) return false;
    // Deletion succeeds only when no process holds the file open; a missing file counts as
    // released too.
    if (DeleteFileA(lock)) return true;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void removeLeftoverFolders(const char* root, const char* digestName) {
    char pattern[MAX_PATH];
    // The digest's lock file also matches this pattern but is passed over because it is not a
    // folder.
    if (formatBounded(pattern, sizeof pattern, "%s\\%s.*", root, digestName) < 0) return;
    WIN32_FIND_DATAA found;
    HeldSearch search(FindFirstFileA(pattern, &found));
    while (search.held()) {
        char folder[MAX_PATH];
        // A matching folder is removed when it is a link (only the link goes) or when no running
        // start holds its unpacking file; otherwise it stays.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            joinPath(folder, sizeof folder, root, found.cFileName, PathSeparator::always) &&
            (isLinkAttributes(found.dwFileAttributes) || releaseFolderLock(folder, runtimeUnpackingName))) {
            removeTree(folder);
        }
        if (!FindNextFileA(search.get(), &found)) break;
    }
}
