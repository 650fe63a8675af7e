#pragma once

#include <cstddef>

#include "cds/archive_name.h"

// The archives' folder and files. Nothing here reports: class data sharing
// only speeds a start up, so whatever fails leaves it out and the
// application starts as without it.

// %LOCALAPPDATA%\Kestrel\cds into folder, made when missing; never beside
// the executable, whose folder may not be writable. False when the variable
// is not set, or the folder cannot be made or a file written in it.
bool openArchiveFolder(char* folder, size_t size);

// The size and last-write time of a class path entry into file (whose path
// the caller has set); a folder has neither. False when the entry is not
// there or cannot be read.
bool readArchivedFile(ArchivedFile* file);

// The size and last-write time of a file; false when it cannot be read.
bool fileSizeAndTime(const char* path, uint64_t* size, uint64_t* time);

// True when path names an existing file, which is made writable: HotSpot
// writes archives read-only but must be able to replace one.
bool archiveFileExists(const char* path);

// Deletes prefix's archives in folder other than keep. One that another
// process still uses (a VM maps its archive) stays until a later start.
void removeStaleArchives(const char* folder, const char* prefix, const char* keep);

// The file name of name's sealed archive in folder (sealedArchiveName) into
// sealed, when one is there whole; false when none is.
bool findSealedArchive(const char* folder, const char* name, char* sealed, size_t size);

// True when folder's disk has room for a new archive of prefix: twice the
// largest of its archives there, or of an archive of the size a large
// application's would have when there is none.
bool roomForArchive(const char* folder, const char* prefix);

// The asked marker of name in folder (askedArchiveName): whether it is
// there, written, and removed.
bool archiveWasAsked(const char* folder, const char* name);
void noteArchiveAsked(const char* folder, const char* name);
void forgetArchiveAsked(const char* folder, const char* name);

// Gives the archive the VM wrote under writePath its sealed name in folder;
// when another start was first, or nothing was written, the temporary file
// goes.
void sealArchive(const char* writePath, const char* folder, const char* name);
