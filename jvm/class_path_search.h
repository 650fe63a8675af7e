#pragma once

#include <windows.h>

#include "util/growable_string.h"

// The directory scan of class path assembly.

// The directory search calls; tests replace them to make a search fail.
struct DirectorySearchCalls {
    HANDLE(WINAPI* findFirst)(LPCSTR pattern, LPWIN32_FIND_DATAA found);
    BOOL(WINAPI* findNext)(HANDLE search, LPWIN32_FIND_DATAA found);
};
extern DirectorySearchCalls directorySearchCalls;

// Where a directory lives: the same for every path that leads to it.
struct DirectoryIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

// The call that reads an open directory's identity; tests replace it to make it fail.
extern BOOL(WINAPI* readFileInformation)(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);

// The identity of directory (a link is followed). False, with identity
// unchanged, when the directory cannot be opened or tells nothing about
// itself (the call fails, or gives volume and index 0).
bool readDirectoryIdentity(const char* directory, DirectoryIdentity* identity);

// The call that tells whether a class path entry is a directory; tests count it.
extern DWORD(WINAPI* readFileAttributes)(LPCSTR path);

// 0: an entry holding % (not looked up) or an existing file; -1: missing or
// inaccessible; 1: a directory.
int classifyPath(const char* entry);

// The number of entries in a ';'-separated list, empty ones left out.
int countClassPathEntries(const char* classPath);

// Appends "directory\name;" for every .jar and .zip file anywhere below
// directory, depth-first in the file system's order. A link (junction or
// symbolic link) is not followed back into a directory the scan is inside,
// nor to a directory that another link has already led to. Removes one
// trailing slash of directory in place. A folder this user may not read is
// passed over and named in the diagnostics file; any other failed search has
// been reported.
bool appendArchivesInDirectory(GrowableString* list, char* directory);
