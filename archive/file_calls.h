#pragma once

#include <windows.h>

// The file system calls of extraction, made through one process-wide table
// so that a test can make a single call fail part-way (a full disk, a short
// write, a time that can't be set) in a process that otherwise runs as it
// always does. The table holds the system's own calls; only tests replace
// an entry, and they put it back.
struct ExtractionFileCalls {
    decltype(&CreateFileA) createFile;
    decltype(&WriteFile) writeFile;
    decltype(&SetFileTime) setFileTime;
    decltype(&GetFileAttributesA) getFileAttributes;
    decltype(&GetFileAttributesExA) getFileAttributesEx;
    decltype(&GetFileSizeEx) getFileSize;
    decltype(&GetFileTime) getFileTime;
};

extern ExtractionFileCalls extractionFileCalls;
