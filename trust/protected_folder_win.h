#pragma once

#include <windows.h>

#include <cstddef>

#include "util/handle_win.h"

// The per-machine folder of privileged starts: %ProgramData%\Kestrel and the
// folders below it, made with an access list that lets only SYSTEM and
// Administrators change them.

// Makes sure %ProgramData%\Kestrel\<relative> exists, relative being one or
// more names joined by '\'. Each level is a real folder (no link), and its
// owner and access list let only administrators change it: a level that
// fails that gets the protected owner and access list again, and one that
// can't have them is refused. The full path goes to path; folder holds the
// deepest level open without delete sharing, so that nothing above it can be
// moved or replaced while it is held. Failures are reported (message 1616
// with the folder) and give false.
bool openMachineFolder(const char* relative, char* path, size_t capacity, HeldFile* folder);

// Reads object's owner and access list: true when only administrators (and
// extraWriter, a SID text, or null) may change it. False also when they
// can't be read.
bool onlyAdministratorsMayChange(HANDLE object, const char* extraWriter);

// True when the folder handle names a real folder, not a link or mount point.
// (Wine opens what a link points to: there, ask the name too.)
bool isPlainFolder(HANDLE folder);
