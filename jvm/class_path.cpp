#include <cstdlib>
#include <cstring>

#include "config/launcher_config.h"
#include "jvm/class_path.h"
#include "jvm/class_path_search.h"
#include "jvm/runtime_discovery.h"
#include "ui/report.h"

DirectorySearchCalls directorySearchCalls = {FindFirstFileA, FindNextFileA};

namespace {

constexpr char classPathOption[] = " \"-Djava.class.path=";

// Where a directory lives: the same for every path that leads to it.
struct DirectoryIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

// The directories one scan has entered: an open-addressing hash set whose
// capacity is a power of two, at most half full.
struct VisitedDirectories {
    DirectoryIdentity* slots = nullptr;
    unsigned capacity = 0;
    unsigned count = 0;
    ~VisitedDirectories() { free(slots); }
};

bool isEmptySlot(const DirectoryIdentity& slot) {
    return slot.volume == 0 && slot.indexHigh == 0 && slot.indexLow == 0;
}

bool sameDirectory(const DirectoryIdentity& a, const DirectoryIdentity& b) {
    return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

unsigned slotFor(const DirectoryIdentity& identity, unsigned capacity) {
    unsigned hash = identity.indexLow * 2654435761u ^ identity.indexHigh * 40503u ^ identity.volume;
    return hash & (capacity - 1);
}

// Places identity unless it is there already; false when it was.
bool placeIdentity(DirectoryIdentity* slots, unsigned capacity, const DirectoryIdentity& identity) {
    for (unsigned slot = slotFor(identity, capacity);; slot = (slot + 1) & (capacity - 1)) {
        if (isEmptySlot(slots[slot])) {
            slots[slot] = identity;
            return true;
        }
        if (sameDirectory(slots[slot], identity)) return false;
    }
}

bool growVisited(VisitedDirectories* visited) {
    unsigned capacity = visited->capacity == 0 ? 64 : visited->capacity * 2;
    auto* slots = static_cast<DirectoryIdentity*>(calloc(capacity, sizeof(DirectoryIdentity)));
    if (slots == nullptr) return false;
    for (unsigned slot = 0; slot < visited->capacity; ++slot) {
        if (!isEmptySlot(visited->slots[slot])) placeIdentity(slots, capacity, visited->slots[slot]);
    }
    free(visited->slots);
    visited->slots = slots;
    visited->capacity = capacity;
    return true;
}

// True when directory has been entered before in this scan. A directory whose
// identity cannot be read counts as new.
bool enteredBefore(VisitedDirectories* visited, const char* directory) {
    HANDLE handle = CreateFileA(directory, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    BOOL known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    DirectoryIdentity identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                                  information.nFileIndexLow};
    if (!known || isEmptySlot(identity)) return false;
    if (2 * (visited->count + 1) > visited->capacity && !growVisited(visited)) return false;
    if (!placeIdentity(visited->slots, visited->capacity, identity)) return true;
    ++visited->count;
    return false;
}

bool isArchiveName(const char* name) {
    size_t length = strlen(name);
    if (length < 4) return false;
    const char* extension = name + length - 4;
    return _stricmp(extension, ".jar") == 0 || _stricmp(extension, ".zip") == 0;
}

bool isDotEntry(const char* name) {
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

struct DirectorySearch {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~DirectorySearch() {
        if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }
};

bool reportOutOfMemory() {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    reportSystemError("Internal error RC%06d", 2);
    return false;
}

void cutTo(GrowableString* text, int length) {
    text->length = length;
    if (text->buffer != nullptr) text->buffer[length] = '\0';
}

// Scans the directory that path holds; path is extended for each entry and
// restored before returning.
bool scanDirectory(GrowableString* list, GrowableString* path, bool isCurrentDirectory,
                   VisitedDirectories* visited) {
    if (enteredBefore(visited, path->length > 0 ? path->buffer : "")) return true;
    int directoryLength = path->length;
    const char* pattern = "*.*";
    if (!isCurrentDirectory) {
        if (!appendString(path, "\\*.*")) return reportOutOfMemory();
        pattern = path->buffer;
    }
    WIN32_FIND_DATAA found;
    DirectorySearch search;
    search.handle = directorySearchCalls.findFirst(pattern, &found);
    cutTo(path, directoryLength);
    if (search.handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return true;
        reportSystemError("Internal error RC%06d", 1);
        return false;
    }
    do {
        bool isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isDirectory ? isDotEntry(found.cFileName) : !isArchiveName(found.cFileName)) continue;
        if (!appendString(path, "\\") || !appendString(path, found.cFileName)) return reportOutOfMemory();
        if (isDirectory) {
            if (!scanDirectory(list, path, false, visited)) return false;
        } else if (!appendString(list, path->buffer) || !appendString(list, ";")) {
            return reportOutOfMemory();
        }
        cutTo(path, directoryLength);
    } while (directorySearchCalls.findNext(search.handle, &found));
    if (GetLastError() == ERROR_NO_MORE_FILES) return true;
    reportSystemError("Internal error RC%06d", 2);
    return false;
}

} // namespace

int classifyPath(const char* entry) {
    if (strchr(entry, '%') != nullptr) return 0;
    DWORD attributes = GetFileAttributesA(entry);
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

bool appendArchivesInDirectory(GrowableString* list, char* directory) {
    size_t length = strlen(directory);
    if (length > 0 && (directory[length - 1] == '\\' || directory[length - 1] == '/')) directory[--length] = '\0';
    GrowableString path{};
    VisitedDirectories visited;
    bool ok = appendString(&path, directory) || reportOutOfMemory();
    ok = ok && scanDirectory(list, &path, strcmp(directory, ".") == 0, &visited);
    free(path.buffer);
    return ok;
}

bool buildClassPathOption() {
    GrowableString options{};
    GrowableString list{};
    bool ok = appendString(&options, launcherConfig.jvmOptions);
    char* entries = launcherConfig.classPath;
    char* cursor = nullptr;
    while (ok && entries != nullptr && entries[0] != '\0') {
        char* entry = nextToken(entries, ";", &cursor);
        if (entry == nullptr) break;
        int kind = classifyPath(entry);
        if (!appendString(&list, entry) || !appendString(&list, ";")) {
            ok = reportOutOfMemory();
        } else if (kind == 1) {
            ok = appendArchivesInDirectory(&list, entry);
        }
    }
    if (ok && list.length > 0) {
        cutTo(&list, list.length - 1);
        ok = (appendString(&options, classPathOption) && appendString(&options, list.buffer) &&
              appendString(&options, "\"")) ||
             reportOutOfMemory();
    }
    char* expanded = ok ? expandVariables(options.buffer) : nullptr;
    if (ok && expanded == nullptr) ok = reportOutOfMemory();
    free(options.buffer);
    free(list.buffer);
    if (!ok) return false;
    free(launcherConfig.jvmOptions);
    launcherConfig.jvmOptions = expanded;
    return true;
}
