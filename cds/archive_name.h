#pragma once

#include <cstddef>
#include <cstdint>

// Names of the archives in the cache folder. An archive belongs to one
// installed application and fits one runtime and one class path, so its name
// is "<application>-<install>-<digest>.jsa" (".aot" for an AOT cache): the
// application's id (or main class), eight hexadecimal digits of the executable's path (two copies of an
// application each keep their own), and sixteen of everything the archive
// depends on (runtime, class path, VM options). A new JAR or runtime gives a new name; the old archive is then
// stale and removed.

// A class path entry as the file system shows it; a folder has no size or
// time that tells its content, and the VM archives no class from one.
struct ArchivedFile {
    const char* path;
    uint64_t size;
    uint64_t time;
};

struct ArchiveIdentity {
    const char* application;     // the application id, or the main class without one
    const char* executablePath;
    const char* runtimeLibrary;  // the jvm.dll
    const char* runtimeVersion;  // as the release file names it
    uint64_t runtimeLibrarySize;
    uint64_t runtimeLibraryTime;
    const ArchivedFile* classPath;
    int classPathCount;
    // The VM options as the VM gets them (the class path option aside, which
    // classPath stands for): a heap size or collector the archive was not
    // made with makes the VM refuse it, at every start.
    const char* const* vmOptions;
    int vmOptionCount;
};

// "<application>-<install>" into prefix: the part every archive of this
// installed application shares. In the application's name '/' becomes '.',
// and other characters than letters, digits, '.' and '_' become '_'. False
// when it does not fit.
bool archivePrefix(const ArchiveIdentity& identity, char* prefix, size_t size);

// The archive's file name: prefix, '-', the digest and extension (".jsa", ".aot").
bool archiveFileName(const ArchiveIdentity& identity, const char* extension, char* name, size_t size);

// The name an archive that the VM wrote at its exit takes once it is whole:
// name ("<prefix>-<digest>.jsa") with its size in bytes, sixteen
// hexadecimal digits, before the extension: "<prefix>-<digest>.<size>.jsa".
// False when name has no extension or the result does not fit. HotSpot 17 crashes on a cut
// archive, so one whose size is not the size its name says is not used.
bool sealedArchiveName(const char* name, uint64_t fileSize, char* sealed, size_t size);

// True when fileName is name's sealed archive and fileSize the size it names.
bool isWholeSealedArchive(const char* fileName, const char* name, uint64_t fileSize);

// The file a start leaves beside the archives while it has asked the VM to
// write name: "<name>.asked", gone once the archive is whole. Still there
// when the VM could not write it (a full disk ends HotSpot with exit code 1,
// at every start that asks again), so later starts stop asking until the
// name changes. False when it does not fit.
bool askedArchiveName(const char* name, char* asked, size_t size);

// True when fileName is one of prefix's archives, sealed or not, or a
// temporary one the VM was writing ("<prefix>-<digest>.jsa.<process>.tmp"),
// other than keep.
bool isStaleArchive(const char* fileName, const char* prefix, const char* keep);
