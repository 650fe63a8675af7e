#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "config/launcher_config.h"
#include "runtime/carried_runtime.h"
#include "runtime/runtime_check_win.h"
#include "runtime/runtime_files_win.h"
#include "runtime/runtime_format.h"
#include "runtime/runtime_marker.h"
#include "runtime/runtime_progress_win.h"
#include "runtime/runtime_unpack_win.h"
#include "trust/start_kind_win.h"
#include "ui/report.h"
#include "util/bounded_format.h"
#include "util/handle_win.h"
#include "util/text_copy.h"

namespace {

// Held open, never shared for deletion, for the life of the process: the
// entry in use can't be removed while it runs.
HANDLE heldReadyMarker = INVALID_HANDLE_VALUE;

constexpr DWORD lockPollMs = 20;
// Far beyond any unpacking: a runtime of 150 MB takes seconds.
constexpr DWORD lockWaitMs = 60000;

struct Failure {
    DWORD error;
    char path[MAX_PATH];
    bool reported;  // where it happened, by the per-machine folder's opening
};

CarriedRuntime fail(const Failure& failure, bool report) {
    if (report && !failure.reported) reportSystemError(failure.error, messageText(runtimeUnpackMessage), failure.path);
    return CarriedRuntime::failed;
}

void releaseReadyMarker() {
    if (heldReadyMarker != INVALID_HANDLE_VALUE) CloseHandle(heldReadyMarker);
    heldReadyMarker = INVALID_HANDLE_VALUE;
    releaseCheckedFiles();
}

bool holdReadyMarker(const char* entry) {
    char marker[MAX_PATH];
    if (!joinPath(marker, sizeof marker, entry, runtimeReadyName, PathSeparator::always)) return false;
    HANDLE file = CreateFileA(marker, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    releaseReadyMarker();
    heldReadyMarker = file;
    return true;
}

constexpr DWORD markerCapacity = 1 << 20;

// The files every start loads still have the sizes the marker recorded; a
// file cut short (a power cut, a quarantine, a clean-up tool) is found here
// and not as a VM that can't be loaded at every start.
bool entryFilesWhole(const char* entry) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(heldReadyMarker, &size) || size.QuadPart > markerCapacity) return false;
    HeldMemory<char> text(static_cast<char*>(malloc(static_cast<size_t>(size.QuadPart) + 1)));
    DWORD read = 0;
    if (!text.held() || !ReadFile(heldReadyMarker, text.get(), static_cast<DWORD>(size.QuadPart), &read, nullptr) ||
        read != static_cast<DWORD>(size.QuadPart)) {
        return false;
    }
    const char* at = text.get();
    MarkerLine line;
    MarkerStep step;
    while ((step = nextMarkerLine(&at, text.get() + read, &line)) == MarkerStep::line) {
        if (!isCheckedAtStart(line.name, line.nameLength)) continue;
        char path[MAX_PATH];
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (formatBounded(path, sizeof path, "%s\\%.*s", entry, static_cast<int>(line.nameLength), line.name) < 0 ||
            !GetFileAttributesExA(path, GetFileExInfoStandard, &data) || data.nFileSizeHigh != 0 ||
            data.nFileSizeLow != line.size) {
            return false;
        }
    }
    return step == MarkerStep::end;
}

// Which file a marker is: an entry put in place anew has a marker of its own.
struct MarkerIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

MarkerIdentity heldMarkerIdentity() {
    BY_HANDLE_FILE_INFORMATION information{};
    GetFileInformationByHandle(heldReadyMarker, &information);
    return MarkerIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

bool isMarker(const MarkerIdentity& identity, const MarkerIdentity* other) {
    return other != nullptr && identity.volume == other->volume && identity.indexHigh == other->indexHigh &&
           identity.indexLow == other->indexLow;
}

struct CacheEntry {
    char root[MAX_PATH];
    char digestName[17];
    char entry[MAX_PATH];
    bool checked;  // a privileged start's: every file checked and held
};

// The entry's files as a privileged start takes them: each one checked
// against the resource's digests and held. What differs is let go; the
// file and the reason go to mismatch, when given.
bool holdCheckedEntry(const CacheEntry& cache, const RuntimeReader& reader, Failure* mismatch) {
    Failure found{ERROR_SUCCESS, "", false};
    if (holdCheckedFiles(cache.entry, reader, &found.error, found.path, sizeof found.path)) return true;
    if (mismatch != nullptr) *mismatch = found;
    return false;
}

// The entry in place with its marker held and its files whole; a damaged
// one, or the one whose marker is refused, is let go, for the unpacking to
// move aside.
bool holdWholeEntry(const CacheEntry& cache, const RuntimeReader& reader, const MarkerIdentity* refused,
                    Failure* mismatch) {
    if (!holdReadyMarker(cache.entry)) return false;
    if (!isMarker(heldMarkerIdentity(), refused) &&
        (cache.checked ? holdCheckedEntry(cache, reader, mismatch) : entryFilesWhole(cache.entry))) {
        return true;
    }
    releaseReadyMarker();
    return false;
}

// An entry this start has just unpacked: an ordinary start trusts what it
// wrote; a privileged start checks it as any other.
bool holdUnpackedEntry(const CacheEntry& cache, const RuntimeReader& reader, Failure* mismatch) {
    return cache.checked ? holdWholeEntry(cache, reader, nullptr, mismatch) : holdReadyMarker(cache.entry);
}

bool createCacheFolders(const char* root, Failure* failure) {
    char path[MAX_PATH];
    if (!copyText(path, sizeof path, root)) return false;
    // The profile's folder exists (a drive, or a share, which can't be made);
    // Kestrel and runtimes below it may not.
    size_t length = strlen(path);
    for (size_t i = length - strlen(runtimeCacheSubfolder) + 1; i <= length; ++i) {
        if (i < length && path[i] != '\\') continue;
        path[i] = '\0';
        if (!CreateDirectoryA(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
            GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
            failure->error = GetLastError();
            copyText(failure->path, sizeof failure->path, path);
            return false;
        }
        if (i < length) path[i] = '\\';
    }
    return true;
}

// One unpacking of a runtime at a time per cache: a second start waits for
// the first and then finds the entry complete; removal skips the digest
// meanwhile. Without the lock (a cache that takes no file) the rename into
// place still keeps the entry whole. The wait shows the progress window and
// has a limit: a holder that is stuck fails with the lock's path and
// ERROR_TIMEOUT in failure, rather than hanging every later start unseen.
HANDLE waitForDigestLock(const char* root, const char* digestName, uint64_t totalBytes, Failure* failure) {
    HANDLE lock = takeDigestLock(root, digestName);
    if (lock != INVALID_HANDLE_VALUE || !lockIsBusy(GetLastError())) return lock;
    startRuntimeProgress(totalBytes);
    DWORD begun = GetTickCount();
    while ((lock = takeDigestLock(root, digestName)) == INVALID_HANDLE_VALUE && lockIsBusy(GetLastError())) {
        if (GetTickCount() - begun >= lockWaitMs) {
            failure->error = ERROR_TIMEOUT;
            formatBounded(failure->path, sizeof failure->path, "%s\\%s%s", root, digestName, runtimeLockSuffix);
            break;
        }
        Sleep(lockPollMs);
    }
    endRuntimeProgress();
    return lock;
}

bool findCacheEntry(const RuntimeHeader& header, CacheEntry* cache, Failure* failure) {
    runtimeDigestName(header.digest, cache->digestName);
    cache->checked = privilegedStart();
    if (runtimeCacheRoot(cache->root, sizeof cache->root, &failure->error, &failure->reported) &&
        joinPath(cache->entry, sizeof cache->entry, cache->root, cache->digestName, PathSeparator::always)) {
        return true;
    }
    if (failure->error == ERROR_SUCCESS) failure->error = ERROR_FILENAME_EXCED_RANGE;
    copyText(failure->path, sizeof failure->path, cache->root);
    return false;
}

// Under the digest lock: holds the entry another start has put in place
// meanwhile, or unpacks it; an entry with the refused marker is unpacked anew.
// A complete entry that is gone before its marker could be held (a removal
// that takes no lock) is unpacked once more, and so is a privileged start's
// entry whose files differ from the resource even as it has just unpacked
// them; a second such difference is refused.
bool unpackEntry(const CacheEntry& cache, const RuntimeHeader& header, const RuntimeReader& reader,
                 const MarkerIdentity* refused, Failure* failure) {
    // The per-machine folder exists once its path is known.
    if (!cache.checked && !createCacheFolders(cache.root, failure)) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        HeldFile lock(waitForDigestLock(cache.root, cache.digestName, header.unpackedBytes, failure));
        if (failure->error == ERROR_TIMEOUT) return false;
        if (holdWholeEntry(cache, reader, refused, nullptr)) return true;
        removeLeftoverFolders(cache.root, cache.digestName);
        bool unpacked = unpackRuntime(cache.root, cache.digestName, header, reader, &failure->error, failure->path,
                                      sizeof failure->path);
        Failure mismatch{ERROR_SUCCESS, "", false};
        if (holdUnpackedEntry(cache, reader, &mismatch)) return true;
        // A failed unpacking is not repeated.
        if (!unpacked) return false;
        failure->error = GetLastError();
        copyText(failure->path, sizeof failure->path, cache.entry);
        if (mismatch.error != ERROR_SUCCESS) *failure = mismatch;
    }
    return false;
}

CarriedRuntime readCarriedRuntime(RuntimeHeader* header, RuntimeReader* reader, CarriedRuntimeInfo* info) {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(runtimeResourceId), MAKEINTRESOURCEA(10));
    if (found == nullptr) return CarriedRuntime::none;
    const unsigned char* data = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
    if (!openRuntime(data, SizeofResource(nullptr, found), header, reader)) return CarriedRuntime::failed;
    memcpy(info->version, header->version, sizeof info->version);
    info->machine = header->machine;
    info->clientVm = (header->flags & runtimeClientVm) != 0;
    return CarriedRuntime::ready;
}

} // namespace

CarriedRuntime peekCarriedRuntime(CarriedRuntimeInfo* info) {
    RuntimeHeader header;
    RuntimeReader reader;
    return readCarriedRuntime(&header, &reader, info);
}

CarriedRuntime prepareCarriedRuntime(char* home, size_t capacity, bool report, CarriedRuntimeInfo* info) {
    RuntimeHeader header;
    RuntimeReader reader;
    Failure failure{ERROR_FILE_CORRUPT, "", false};
    CarriedRuntime found = readCarriedRuntime(&header, &reader, info);
    if (found == CarriedRuntime::none) return found;
    if (found == CarriedRuntime::failed) {
        GetModuleFileNameA(nullptr, failure.path, sizeof failure.path);
        return fail(failure, report);
    }
    failure.error = ERROR_SUCCESS;

    CacheEntry cache;
    if (!findCacheEntry(header, &cache, &failure)) return fail(failure, report);
    // A warm start: the marker is written last and renamed into place with
    // its folder, so opening it proves every file there was written; the
    // sizes it records show the files cut short since. A privileged start
    // checks every file's bytes instead; one that differs is unpacked again.
    if (!holdWholeEntry(cache, reader, nullptr, nullptr) && !unpackEntry(cache, header, reader, nullptr, &failure)) {
        return fail(failure, report);
    }
    if (!copyText(home, capacity, cache.entry)) return CarriedRuntime::failed;
    return CarriedRuntime::ready;
}

bool unpackCarriedRuntimeAgain() {
    MarkerIdentity damaged = heldMarkerIdentity();
    releaseReadyMarker();
    RuntimeHeader header;
    RuntimeReader reader;
    CarriedRuntimeInfo info;
    Failure failure{ERROR_FILE_CORRUPT, "", false};
    CacheEntry cache;
    if (readCarriedRuntime(&header, &reader, &info) != CarriedRuntime::ready) {
        GetModuleFileNameA(nullptr, failure.path, sizeof failure.path);
    } else {
        failure.error = ERROR_SUCCESS;
        if (findCacheEntry(header, &cache, &failure) && unpackEntry(cache, header, reader, &damaged, &failure)) {
            return true;
        }
    }
    fail(failure, true);
    return false;
}

bool carriedRuntimeBeingUnpacked() {
    RuntimeHeader header;
    RuntimeReader reader;
    CarriedRuntimeInfo info;
    if (readCarriedRuntime(&header, &reader, &info) != CarriedRuntime::ready) return false;
    char root[MAX_PATH];
    char digestName[17];
    DWORD error = ERROR_SUCCESS;
    bool reported = false;
    if (!runtimeCacheRoot(root, sizeof root, &error, &reported)) return false;
    runtimeDigestName(header.digest, digestName);
    HeldFile lock(takeDigestLock(root, digestName));
    if (lock.held() || GetLastError() != ERROR_SHARING_VIOLATION) return false;
    bringRuntimeProgressForward();
    return true;
}

bool awaitCarriedRuntimeUnpacked() {
    // The unpacking start gives up waiting for its own lock after
    // lockWaitMs; its unpacking then takes seconds.
    DWORD begun = GetTickCount();
    while (carriedRuntimeBeingUnpacked()) {
        if (GetTickCount() - begun >= 2 * lockWaitMs) return false;
        Sleep(100);
    }
    return true;
}
