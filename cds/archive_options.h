#pragma once

#include "cds/archive_choice.h"

// The VM options of a mechanism. archivePath is the archive in the cache
// folder; archiveAtExit and archiveAotCache write a new one to writePath (a
// temporary name, which becomes the sealed name once the VM has gone, so
// that an archive under its own name is always whole: HotSpot 17 crashes on
// a cut one). OpenJ9's cache is called cacheName in folder.
struct ArchiveLocation {
    const char* archivePath;
    bool archivePresent;
    const char* writePath;
    const char* folder;
    const char* cacheName;
};

constexpr int archiveOptionCapacity = 3;

// Writes up to archiveOptionCapacity option texts (from malloc, for the life
// of the process) into options and returns how many; -1 when memory runs out
// or a path cannot be said in the option (OpenJ9 reads ',' as a separator).
int archiveOptions(ArchiveMechanism mechanism, const ArchiveLocation& location, char** options);
