#include <windows.h>

#include <cstring>

#include "runtime/carried_runtime.h"
#include "runtime/runtime_files_win.h"
#include "trust/start_kind_win.h"
#include "util/bounded_format.h"
#include "util/handle_win.h"
#include "util/text_copy.h"

namespace {

bool isDigestName(const char* name) {
    if (strlen(name) != 16) return false;
    for (const char* c = name; *c != '\0'; ++c) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
    }
    return true;
}

// An entry goes only once its ready marker could be deleted, which every
// process running on it prevents. It is moved aside before its files go, so
// that no start finds half of it under its own name.
bool removeEntry(const char* root, const char* name, const char* entry) {
    if (!releaseFolderLock(entry, runtimeReadyName)) return false;
    char aside[MAX_PATH];
    if (formatBounded(aside, sizeof aside, "%s\\%s.stale-%lu", root, name, GetCurrentProcessId()) < 0 ||
        !MoveFileA(entry, aside)) {
        return false;
    }
    removeTree(aside);
    return true;
}

} // namespace

int removeUnusedRuntimes() {
    char root[MAX_PATH];
    DWORD error = ERROR_SUCCESS;
    bool reported = false;
    char pattern[MAX_PATH];
    // An uninstaller's removal makes no cache where there is none.
    if (privilegedStart() && !machineCacheExists()) return 0;
    if (!runtimeCacheRoot(root, sizeof root, &error, &reported) ||
        !joinPath(pattern, sizeof pattern, root, "*", PathSeparator::always)) {
        return -1;
    }
    WIN32_FIND_DATAA found;
    HeldSearch search(FindFirstFileA(pattern, &found));
    if (!search.held()) return GetLastError() == ERROR_PATH_NOT_FOUND ? 0 : -1;
    int removed = 0;
    do {
        const char* name = found.cFileName;
        char folder[MAX_PATH];
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name[0] == '.' ||
            !joinPath(folder, sizeof folder, root, name, PathSeparator::always)) {
            continue;
        }
        // A link planted among the entries is deleted as a link, never entered.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            removeTree(folder);
            continue;
        }
        char digestName[17] = {};
        memcpy(digestName, name, strnlen(name, 16));
        if (!isDigestName(digestName)) continue;
        // A digest whose lock another process holds is being unpacked: its
        // folders are left alone.
        HeldFile lock(takeDigestLock(root, digestName));
        if (!lock.held() && lockIsBusy(GetLastError())) continue;
        if (name[16] == '\0') {
            if (removeEntry(root, name, folder)) ++removed;
        } else if (strstr(name, ".partial-") != nullptr || strstr(name, ".stale-") != nullptr) {
            if (releaseFolderLock(folder, runtimeUnpackingName)) removeTree(folder);
        }
    } while (FindNextFileA(search.get(), &found));
    return removed;
}
