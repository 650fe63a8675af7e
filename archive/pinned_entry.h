#pragma once

#include <windows.h>

#include "archive/archive_format.h"

// A file that another process holds may be one that another instance,
// started at the same moment, is writing right now; running on it before
// that write ends would put half a JAR on the class path. The file gets this
// long to turn up to date, or to be let go.
constexpr DWORD heldFileWaitMs = 5000;
constexpr DWORD heldFilePollMs = 50;

// A privileged start's files: what the VM reads must be the bytes the
// executable carries, whoever had the folder before. Each file is proved by
// its content, not by its size and time, and held open for the life of the
// process with read sharing only, so that nobody can change, rename or
// replace it after the comparison.

// Makes the file at path hold entry's content and holds it: an existing
// regular file with the same bytes is kept, one with other bytes is deleted
// and written anew, a missing one is written; each written file is opened and
// compared again. A directory, a link or anything else of that name, a file
// that another process holds past the wait for another instance's writing,
// or a write that fails is reported (message 1632 with the path) and gives
// false.
bool pinEntry(const char* path, const ArchiveEntry& entry);
