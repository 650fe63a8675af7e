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
// while it removes. A file in the cache is one lock per cache across
// sessions: per user, or per machine for privileged starts.
constexpr char runtimeLockSuffix[] = ".lock";

// Takes the lock without waiting: the held file, or INVALID_HANDLE_VALUE with
// the error set (lockIsBusy tells whether another process holds it).
HANDLE takeDigestLock(const char* root, const char* digestName);
bool lockIsBusy(DWORD error);

// The cache of this start into root. An ordinary start's is
// %LOCALAPPDATA%\Kestrel\runtimes. A privileged start's is
// %ProgramData%\Kestrel\runtimes, which only administrators can change
// (trust/protected_folder_win.h), made or protected on first use and held
// open for the life of the process: the user's own programs, which can write
// the per-user cache, never reach what an elevated or service start loads.
// False with the error set when the folder can't be had (root then names
// what is missing) or the path is too long; *reported when the failure was
// reported already.
bool runtimeCacheRoot(char* root, size_t size, DWORD* error, bool* reported);

// Whether the privileged starts' cache exists, without making it.
bool machineCacheExists();

// Deletes path with everything below it; false when anything stays.
bool removeTree(const char* path);

// Removes the partial and stale folders of digestName that no running start
// is filling.
void removeLeftoverFolders(const char* root, const char* digestName);

// True when no process holds folder's lock file (named lockName) open; the
// file is deleted when it could be.
bool releaseFolderLock(const char* folder, const char* lockName);
