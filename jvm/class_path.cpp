#include <cstdlib>
#include <cstring>

#include "config/launcher_config.h"
#include "jvm/class_path.h"
#include "jvm/class_path_search.h"
#include "jvm/diagnostics_file.h"
#include "jvm/runtime_discovery.h"
#include "ui/internal_error.h"
#include "ui/report.h"
#include "util/expand_variables.h"
#include "util/handle_win.h"
#include "util/module_path_win.h"
#include "util/multibyte_text.h"

DirectorySearchCalls directorySearchCalls = {FindFirstFileA, FindNextFileA};
DWORD(WINAPI* readFileAttributes)(LPCSTR path) = GetFileAttributesA;
BOOL(WINAPI* readFileInformation)(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) = GetFileInformationByHandle;

namespace {

constexpr char classPathOption[] = " \"-Djava.class.path=";

bool sameDirectory(const DirectoryIdentity& a, const DirectoryIdentity& b) {
    return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

bool isEmptySlot(const DirectoryIdentity& slot) {
    return slot.volume == 0 && slot.indexHigh == 0 && slot.indexLow == 0;
}

// The link targets one scan has entered: an open-addressing hash set whose
// capacity is a power of two, at most half full.
struct VisitedDirectories {
    DirectoryIdentity* slots = nullptr;
    unsigned capacity = 0;
    unsigned count = 0;
    ~VisitedDirectories() { free(slots); }
};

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
    unsigned capacity = visited->capacity == 0 ? 16 : visited->capacity * 2;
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

// False when identity was entered before.
bool markVisited(VisitedDirectories* visited, const DirectoryIdentity& identity) {
    if (2 * (visited->count + 1) > visited->capacity && !growVisited(visited)) return true;
    if (!placeIdentity(visited->slots, visited->capacity, identity)) return false;
    ++visited->count;
    return true;
}

// One directory of the scan: the first pathLength characters of the path.
// Its identity is read only when a link below it needs comparing.
struct ScanLevel {
    ScanLevel* parent;
    int pathLength;
    bool identityRead;
    bool identityKnown;
    DirectoryIdentity identity;
};

bool levelIs(ScanLevel* level, GrowableString* path, const DirectoryIdentity& identity) {
    if (!level->identityRead) {
        char cut = path->buffer[level->pathLength];
        path->buffer[level->pathLength] = '\0';
        level->identityKnown = readDirectoryIdentity(path->buffer, &level->identity);
        path->buffer[level->pathLength] = cut;
        level->identityRead = true;
    }
    return level->identityKnown && sameDirectory(level->identity, identity);
}

// A link (junction or symbolic link) to a directory is followed unless it
// leads back to a directory the scan is inside, or to one another link has
// already led to: trees that loop are scanned once, not without end. Plain
// directories cannot loop and cost nothing here.
bool shouldFollowLink(ScanLevel* level, GrowableString* path, VisitedDirectories* visited) {
    DirectoryIdentity identity;
    if (!readDirectoryIdentity(path->buffer, &identity)) return true;
    for (ScanLevel* ancestor = level; ancestor != nullptr; ancestor = ancestor->parent) {
        if (levelIs(ancestor, path, identity)) return false;
    }
    return markVisited(visited, identity);
}

// The last four characters of name are ".jar" or ".zip", in any case.
bool isArchiveName(const char* name) {
    size_t length = strlen(name);
    if (length < 4) return false;
    char extension[4];
    for (int index = 0; index < 4; ++index) {
        char character = name[length - 4 + index];
        extension[index] = character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    }
    return memcmp(extension, ".jar", 4) == 0 || memcmp(extension, ".zip", 4) == 0;
}

bool isDotEntry(const char* name) {
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

bool reportOutOfMemory() {
    reportInternalError(InternalError::directoryScan, ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

void cutTo(GrowableString* text, int length) {
    text->length = length;
    if (text->buffer != nullptr) text->buffer[length] = '\0';
}

// Scans the directory that path holds; path is extended for each entry and
// restored before returning.
bool scanDirectory(GrowableString* list, GrowableString* path, ScanLevel* parent, VisitedDirectories* visited) {
    ScanLevel level = {parent, path->length, false, false, {}};
    const char* pattern = "*.*";
    bool isCurrentDirectory = parent == nullptr && path->length == 1 && path->buffer[0] == '.';
    if (!isCurrentDirectory) {
        if (!appendString(path, "\\*.*")) return reportOutOfMemory();
        pattern = path->buffer;
    }
    WIN32_FIND_DATAA found;
    HeldSearch search(directorySearchCalls.findFirst(pattern, &found));
    cutTo(path, level.pathLength);
    if (!search.held()) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return true;
        // A folder this user may not read holds nothing the VM could read
        // either: it is passed over, as an entry that can't be looked at is,
        // and named where someone who misses its archives will look.
        if (error == ERROR_ACCESS_DENIED) {
            noteSkippedFolder(path->buffer);
            return true;
        }
        reportInternalError(InternalError::directorySearch, error);
        return false;
    }
    do {
        bool isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isDirectory ? isDotEntry(found.cFileName) : !isArchiveName(found.cFileName)) continue;
        if (!appendString(path, "\\") || !appendString(path, found.cFileName)) return reportOutOfMemory();
        if (!isDirectory) {
            if (!appendString(list, path->buffer) || !appendString(list, ";")) return reportOutOfMemory();
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
                   shouldFollowLink(&level, path, visited)) {
            if (!scanDirectory(list, path, &level, visited)) return false;
        }
        cutTo(path, level.pathLength);
    } while (directorySearchCalls.findNext(search.get(), &found));
    DWORD error = GetLastError();
    if (error == ERROR_NO_MORE_FILES) return true;
    reportInternalError(InternalError::directoryScan, error);
    return false;
}

} // namespace

bool readDirectoryIdentity(const char* directory, DirectoryIdentity* identity) {
    HeldFile handle(CreateFileA(directory, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.held()) return false;
    // A failed call leaves the record as it was: nothing of it is read then.
    BY_HANDLE_FILE_INFORMATION information;
    if (!readFileInformation(handle.get(), &information)) return false;
    DirectoryIdentity read = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    if (isEmptySlot(read)) return false;
    *identity = read;
    return true;
}

int classifyPath(const char* entry) {
    if (strchr(entry, '%') != nullptr) return 0;
    DWORD attributes = readFileAttributes(entry);
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

bool appendArchivesInDirectory(GrowableString* list, char* directory) {
    size_t length = strlen(directory);
    if (endsWithSeparator(directory, length, "\\/")) directory[--length] = '\0';
    GrowableString path{};
    VisitedDirectories visited;
    bool ok = appendString(&path, directory) || reportOutOfMemory();
    ok = ok && scanDirectory(list, &path, nullptr, &visited);
    free(path.buffer);
    return ok;
}

int countClassPathEntries(const char* classPath) {
    int count = 0;
    for (const char* c = classPath; *c != '\0'; ++c) {
        if (*c != ';' && (c == classPath || c[-1] == ';')) ++count;
    }
    return count;
}

namespace {

// Relative to the current directory: no drive and no leading separator.
bool isRelativePath(const char* entry) {
    if (entry[0] == '\\' || entry[0] == '/') return false;
    return !(entry[0] != '\0' && entry[1] == ':');
}

// The current directory and a backslash; empty when it cannot be read.
bool readCurrentDirectory(GrowableString* directory) {
    char buffer[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (length == 0 || length >= sizeof buffer) {
        reportSystemError(pathReadError(length), messageText(fileAccessMessage), "CURRENT_DIR");
        return false;
    }
    bool separated = endsWithSeparator(buffer, length, "\\/");
    return (appendString(directory, buffer) && (separated || appendString(directory, "\\"))) || reportOutOfMemory();
}

} // namespace

bool buildClassPathOption(bool absoluteEntries) {
    GrowableString options{};
    GrowableString list{};
    GrowableString base{};
    GrowableString joined{};
    bool ok = appendString(&options, launcherConfig.jvmOptions) || reportOutOfMemory();
    if (ok && absoluteEntries) ok = readCurrentDirectory(&base);
    // The files that extraction has just handled are not looked up again: one
    // file query per carried JAR at a warm start, not two.
    int firstKnownFile = countClassPathEntries(launcherConfig.classPath) - launcherConfig.classPathExtractedFiles;
    launcherConfig.classPathExtractedFiles = 0;
    char* cursor = nullptr;
    char* entry = nullptr;
    for (int index = 0; ok && (entry = nextToken(launcherConfig.classPath, ";", &cursor)) != nullptr; ++index) {
        int kind = index >= firstKnownFile ? 0 : classifyPath(entry);
        if (absoluteEntries && strchr(entry, '%') == nullptr && isRelativePath(entry)) {
            cutTo(&joined, 0);
            if (!appendString(&joined, base.buffer) || !appendString(&joined, entry)) {
                ok = reportOutOfMemory();
                break;
            }
            entry = joined.buffer;
        }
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
    char* expanded = ok ? expandVariables(options.buffer, chosenJavaHome) : nullptr;
    if (ok && expanded == nullptr) ok = reportOutOfMemory();
    free(options.buffer);
    free(list.buffer);
    free(base.buffer);
    free(joined.buffer);
    if (!ok) return false;
    free(launcherConfig.jvmOptions);
    launcherConfig.jvmOptions = expanded;
    return true;
}
