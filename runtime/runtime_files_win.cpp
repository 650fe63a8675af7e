#include "runtime/runtime_files_win.h"

#include <cstring>

#include "util/bounded_format.h"
#include "util/handle_win.h"
#include "util/text_copy.h"

bool runtimeCacheRoot(char* root, size_t size, DWORD* error) {
    char base[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", base, sizeof base);
    if (length == 0 || length >= sizeof base) {
        root[0] = '\0';
        *error = length == 0 ? ERROR_ENVVAR_NOT_FOUND : ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    if (base[length - 1] == '\\') base[length - 1] = '\0';
    if (formatBounded(root, size, "%s%s", base, runtimeCacheSubfolder) < 0) {
        copyText(root, size, base);
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    return true;
}

bool removeTree(const char* path) {
    char pattern[MAX_PATH];
    if (!joinPath(pattern, sizeof pattern, path, "*", PathSeparator::always)) return false;
    WIN32_FIND_DATAA found;
    HeldSearch search(FindFirstFileA(pattern, &found));
    bool whole = true;
    while (search.held()) {
        const char* name = found.cFileName;
        char child[MAX_PATH];
        bool dots = strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
        if (!dots && joinPath(child, sizeof child, path, name, PathSeparator::always)) {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                whole = removeTree(child) && whole;
            } else {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(child, FILE_ATTRIBUTE_NORMAL);
                whole = DeleteFileA(child) && whole;
            }
        } else if (!dots) {
            whole = false;
        }
        if (!FindNextFileA(search.get(), &found)) break;
    }
    search.reset();
    return RemoveDirectoryA(path) && whole;
}

bool releaseFolderLock(const char* folder, const char* lockName) {
    char lock[MAX_PATH];
    if (!joinPath(lock, sizeof lock, folder, lockName, PathSeparator::always)) return false;
    if (DeleteFileA(lock)) return true;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void removeLeftoverFolders(const char* root, const char* digestName) {
    char pattern[MAX_PATH];
    if (formatBounded(pattern, sizeof pattern, "%s\\%s.*", root, digestName) < 0) return;
    WIN32_FIND_DATAA found;
    HeldSearch search(FindFirstFileA(pattern, &found));
    while (search.held()) {
        char folder[MAX_PATH];
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            joinPath(folder, sizeof folder, root, found.cFileName, PathSeparator::always) &&
            releaseFolderLock(folder, runtimeUnpackingName)) {
            removeTree(folder);
        }
        if (!FindNextFileA(search.get(), &found)) break;
    }
}
