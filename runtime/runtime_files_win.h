#pragma once

#include <windows.h>

#include <cstddef>

#include "runtime/runtime_format.h"

// The folders of the runtime cache.
//   <root>\<digest>                   a complete entry, with its ready marker
//   <root>\<digest>.partial-<pid>     an unpacking under way, or left by a
//                                     start that ended during one
//   <root>\<digest>.stale-<pid>       an entry on its way out
//   <root>\<digest>.lock              exists while a start or removal holds it


constexpr char runtimeCacheSubfolder[] = "\\Kestrel\\runtimes";

// The lock of one digest's folders, <root>\<digest>.lock: held open without
// sharing, and deleted on close, by a start while it unpacks and by removal
// while it removes. A file in the user's own cache is one lock per user
// across sessions, which no other user can take.
constexpr char runtimeLockSuffix[] = ".lock";

// Takes the lock without waiting: the held file, or INVALID_HANDLE_VALUE with
// the error set (lockIsBusy tells whether another process holds it).
HANDLE takeDigestLock(const char* root, const char* digestName);
bool lockIsBusy(DWORD error);

// %LOCALAPPDATA%\Kestrel\runtimes into root; false with the error set when
// the folder can't be had (root then names what is missing) or the path is
// too long.
bool runtimeCacheRoot(char* root, size_t size, DWORD* error);

// Deletes path with everything below it; false when anything stays.
bool removeTree(const char* path);

// Removes the partial and stale folders of digestName that no running start
// is filling.
void removeLeftoverFolders(const char* root, const char* digestName);

// True when no process holds folder's lock file (named lockName) open; the
// file is deleted when it could be.
bool releaseFolderLock(const char* folder, const char* lockName);
