/*
 * Unpacks a carried runtime into a per-process partial folder. Only after every file and the ready
 * marker are flushed is that folder renamed to the cache entry's name. unpackRuntime names the
 * partial folder, the entry and the lock file, creates the folder and holds the lock open with
 * delete-on-close. Meanwhile unpackFiles walks the reader, creates parent folders and inflates
 * each file through writePiece. writeReadyMarker walks a second copy of the reader to record each
 * file's size. Every failure leaves an error code and the path being made in Unpacking, and
 * unpackRuntime reports them and removes the partial folder.
 */
#include "runtime/runtime_unpack_win.h"

#include <cstdlib>
#include <cstring>

#include "runtime/runtime_files_win.h"
#include "runtime/runtime_inflate.h"
#include "runtime/runtime_progress_win.h"
#include "util/bounded_format.h"
#include "util/handle_win.h"
#include "util/text_copy.h"

namespace {

// One buffer reused for all files and passed as outCapacity, so write never receives more than
// this at once.
constexpr size_t unpackBufferSize = 1 << 20;

struct Unpacking {
    char folder[MAX_PATH];
    char path[MAX_PATH];       // the file or folder being made
    char parent[MAX_PATH];     // the folder of the last file, known to exist
    DWORD error;
    // The file being written; writePiece reaches it through the context pointer.
    HANDLE file;
};

bool failWith(Unpacking* unpacking, DWORD error) {
    // Returns false so that callers can write return failWith(...) or x || failWith(...).
    unpacking->error = error;
    return false;
}

// The folders above a file, from the top; the previous file's folder is
// usually the same and needs nothing.
bool createParents(Unpacking* unpacking, const char* name) {
    const char* separator = strrchr(name, '\\');
    size_t parentLength = separator == nullptr ? 0 : static_cast<size_t>(separator - name);
    // The zero-initialised parent is empty, so top-level files match at once, as does every file
    // in the same folder as the one before.
    if (strlen(unpacking->parent) == parentLength && strncmp(unpacking->parent, name, parentLength) == 0) return true;
    // Creates each prefix ending at a separator and, at i == parentLength, the full parent:
    // "bin\server\jvm.dll" creates "bin" and then "bin\server".
    for (size_t i = 0; i <= parentLength; ++i) {
        if (i < parentLength && name[i] != '\\') continue;
        if (i == 0) continue;
        if (formatBounded(unpacking->path, sizeof unpacking->path, "%s\\%.*s", unpacking->folder, static_cast<int>(i),
                          name) < 0) {
            return failWith(unpacking, ERROR_FILENAME_EXCED_RANGE);
        }
        // Folders that already exist are accepted, so shared prefixes are harmless.
        if (!CreateDirectoryA(unpacking->path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            return failWith(unpacking, GetLastError());
        }
    }
    // Remembered only once every level exists.
    memcpy(unpacking->parent, name, parentLength);
    unpacking->parent[parentLength] = '\0';
    return true;
}

bool writePiece(void* context, const unsigned char* bytes, size_t size) {
    Unpacking* unpacking = static_cast<Unpacking*>(context);
    DWORD written = 0;
    // A short write also fails. GetLastError may then hold ERROR_SUCCESS, so ERROR_WRITE_FAULT is
    // recorded in its place.
    if (!WriteFile(unpacking->file, bytes, static_cast<DWORD>(size), &written, nullptr) || written != size) {
        return failWith(unpacking, GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT);
    }
    // Progress counts unpacked bytes, matching header.unpackedBytes.
    noteRuntimeProgress(size);
    return true;
}

bool unpackFile(Unpacking* unpacking, RuntimeInflater* inflater, const RuntimeFile& file, unsigned char* buffer) {
    if (!createParents(unpacking, file.name)) return false;
    if (!joinPath(unpacking->path, sizeof unpacking->path, unpacking->folder, file.name, PathSeparator::always)) {
        return failWith(unpacking, ERROR_FILENAME_EXCED_RANGE);
    }
    // CREATE_NEW fails on a name already written, so a resource that repeats a file name fails
    // here.
    HeldFile held(CreateFileA(unpacking->path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held.held()) return failWith(unpacking, GetLastError());
    unpacking->file = held.get();
    // Set beforehand so that a stream failing without a write error reports corruption; writePiece
    // overwrites it on a write error.
    unpacking->error = ERROR_FILE_CORRUPT;
    if (!unpackRuntimeFile(inflater, file, buffer, unpackBufferSize, writePiece, unpacking)) return false;
    // On disk before the folder is renamed into place: a power cut after the
    // rename must not leave a complete-looking entry with files cut short.
    if (!FlushFileBuffers(held.get())) return failWith(unpacking, GetLastError());
    // Released first so HeldFile does not close the handle again; a failed close is reported.
    if (!CloseHandle(held.release())) return failWith(unpacking, GetLastError());
    return true;
}

bool unpackFiles(Unpacking* unpacking, RuntimeReader reader) {
    RuntimeInflater* inflater = newRuntimeInflater();
    unsigned char* buffer = static_cast<unsigned char*>(malloc(unpackBufferSize));
    bool whole = inflater != nullptr && buffer != nullptr;
    // On allocation failure the loop never runs, and both frees accept null.
    if (!whole) unpacking->error = ERROR_NOT_ENOUGH_MEMORY;
    RuntimeFile file;
    RuntimeStep step = RuntimeStep::end;
    // reader is a copy, so writeReadyMarker later walks the same records from the start.
    while (whole && (step = nextRuntimeFile(&reader, &file)) == RuntimeStep::file) {
        whole = unpackFile(unpacking, inflater, file, buffer);
    }
    // end comes only when count records are read and no bytes are left over.
    if (whole && step == RuntimeStep::damaged) whole = failWith(unpacking, ERROR_FILE_CORRUPT);
    free(buffer);
    freeRuntimeInflater(inflater);
    return whole;
}

// Every file's size, for the warm start's check.
bool writeMarkerLines(Unpacking* unpacking, HANDLE marker, RuntimeReader reader) {
    RuntimeFile file;
    // The records already passed unpackFiles, so the loop ends only at the end.
    while (nextRuntimeFile(&reader, &file) == RuntimeStep::file) {
        // Room for the name, a ten-digit size, the space, the newline and the terminator.
        char line[runtimeNameCapacity + 16];
        int length = formatBounded(line, sizeof line, "%lu %s\n", static_cast<unsigned long>(file.size), file.name);
        DWORD written = 0;
        if (length < 0 || !WriteFile(marker, line, static_cast<DWORD>(length), &written, nullptr) ||
            written != static_cast<DWORD>(length)) {
            return failWith(unpacking, GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT);
        }
    }
    return true;
}

bool writeReadyMarker(Unpacking* unpacking, RuntimeReader reader) {
    if (!joinPath(unpacking->path, sizeof unpacking->path, unpacking->folder, runtimeReadyName,
                  PathSeparator::always)) {
        return failWith(unpacking, ERROR_FILENAME_EXCED_RANGE);
    }
    // Created only after every file is flushed, so its presence follows complete files.
    HeldFile marker(CreateFileA(unpacking->path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!marker.held()) return failWith(unpacking, GetLastError());
    if (!writeMarkerLines(unpacking, marker.get(), reader)) return false;
    // On a failed flush, failWith records the error and yields false.
    return FlushFileBuffers(marker.get()) || failWith(unpacking, GetLastError());
}

// An entry without its marker (the rest of a removal that stopped half-way),
// with a file cut short or with a VM that can't be loaded: moved aside so
// that the complete one can take its name.
void moveAsideIncompleteEntry(const char* root, const char* digestName, const char* entry) {
    // Nothing to do when no entry exists under the digest name.
    if (GetFileAttributesA(entry) == INVALID_FILE_ATTRIBUTES) return;
    char aside[MAX_PATH];
    if (formatBounded(aside, sizeof aside, "%s\\%s.stale-%lu", root, digestName, GetCurrentProcessId()) < 0) return;
    // If this move fails, the rename into place below fails and its error is reported.
    if (MoveFileA(entry, aside)) removeTree(aside);
}

} // namespace

bool unpackRuntime(const char* root, const char* digestName, const RuntimeHeader& header, RuntimeReader reader,
                   DWORD* error, char* failedPath, size_t failedPathSize) {
    // Zero-initialised so parent and path start empty; an empty path tells the failure report to
    // name the folder.
    Unpacking unpacking{};
    unpacking.file = INVALID_HANDLE_VALUE;
    char entry[MAX_PATH];
    char lock[MAX_PATH];
    // The process id keeps concurrent starts in separate partial folders.
    bool named = formatBounded(unpacking.folder, sizeof unpacking.folder, "%s\\%s.partial-%lu", root, digestName,
                               GetCurrentProcessId()) >= 0 &&
                 formatBounded(entry, sizeof entry, "%s\\%s", root, digestName) >= 0 &&
                 joinPath(lock, sizeof lock, unpacking.folder, runtimeUnpackingName, PathSeparator::always);
    if (!named) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        copyText(failedPath, failedPathSize, root);
        return false;
    }
    // Fails when the folder already exists, and that error is reported as it stands.
    if (!CreateDirectoryA(unpacking.folder, nullptr)) {
        *error = GetLastError();
        copyText(failedPath, failedPathSize, unpacking.folder);
        return false;
    }
    startRuntimeProgress(header.unpackedBytes);
    // No sharing and delete-on-close: the file exists exactly as long as this handle is open.
    HeldFile held(CreateFileA(lock, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    bool whole = held.held() || failWith(&unpacking, GetLastError());
    whole = whole && unpackFiles(&unpacking, reader) && writeReadyMarker(&unpacking, reader);
    // Closing deletes the lock file before the rename, so the entry never carries it.
    held.reset();
    if (whole) {
        moveAsideIncompleteEntry(root, digestName, entry);
        // Another session of the same user may have renamed its own copy first.
        whole = MoveFileA(unpacking.folder, entry) || failWith(&unpacking, GetLastError());
        // Names the entry as the failed path rather than the last file written.
        if (!whole) copyText(unpacking.path, sizeof unpacking.path, entry);
    }
    // Runs on success and on failure, so the window always goes.
    endRuntimeProgress();
    if (whole) return true;
    *error = unpacking.error;
    // An empty path means nothing inside was under way, so the folder itself is named.
    copyText(failedPath, failedPathSize, unpacking.path[0] != '\0' ? unpacking.path : unpacking.folder);
    // The partial folder is removed on every failure that happens after it was created.
    removeTree(unpacking.folder);
    return false;
}
