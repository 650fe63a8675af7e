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

// 0: an entry holding % (not looked up) or an existing file; -1: missing or
// inaccessible; 1: a directory.
int classifyPath(const char* entry);

// Appends "directory\name;" for every .jar and .zip file anywhere below
// directory, depth-first in the file system's order. A link (junction or
// symbolic link) is not followed back into a directory the scan is inside,
// nor to a directory that another link has already led to. Removes one
// trailing slash of directory in place. A failed search has been reported.
bool appendArchivesInDirectory(GrowableString* list, char* directory);
