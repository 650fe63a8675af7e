#pragma once

#include <cstddef>

// Extraction results, read by the class path, the system properties and the
// exit paths: the directory the files went to (a heap text, null when the
// archive was not opened or no directory could be determined) and the
// archive's entry count (0 when it was not opened).
extern char* extractDir;
extern int archiveEntryCount;

// Writes the files of the embedded archive into the extraction directory and
// appends their paths to launcherConfig.classPath. An ordinary start leaves
// files that are up to date or held open by another instance (a held file
// only after giving another instance's write of it up to 5 s to end); a
// privileged start writes into the per-machine folder and proves and holds
// every file (archive/pinned_entry.h). Does nothing when firstArgument (the
// command line's first, or null) is the install or uninstall switch. Reports
// its own failures and leaves the configured class path when extraction
// stops. False when the start must not go on: a privileged start whose
// extraction stopped.
bool extractArchive(const char* firstArgument);

// The same work for an archive image in memory (data of size bytes).
bool extractArchiveImage(const unsigned char* data, size_t size);
