#pragma once

#include <cstddef>

// Where the archive's files go and how their paths join the class path. No
// Win32 here: the caller supplies the directories it has read.

// The longest extraction directory handled, in characters.
constexpr size_t maxExtractDirLength = 260;

// Room for an extraction directory, a backslash and the longest safe entry
// name (a backslash and 255 characters), with the terminator.
constexpr size_t entryPathSize = maxExtractDirLength + 1 + 256 + 1;

// True when extractLocation puts the files into the directory for temporary
// files (every value but 0 and 1).
bool usesTempDirectory(int location);

// The name of the extraction sub-directory: the scrambled main class, and
// with an application id "SCRAMBLED-ID", so that applications sharing a main
// class keep their files apart. False when it would be longer than
// maxExtractDirLength or than outputSize allows.
bool extractionFolderName(const char* scrambledMainClass, const char* applicationId, char* output,
                          size_t outputSize);

// The folder of a privileged start below the per-machine folder: "jars", a
// backslash and folderName. False when folderName is not one plain file name
// (a separator or ".." would put the files elsewhere) or the text does not fit.
bool machineExtractionFolder(const char* folderName, char* output, size_t outputSize);

// True when finalPath, a path as the system gives it for an open handle
// ("\\?\C:\..." or "\\?\UNC\server\..."), names path, which may be
// written either way: ASCII letters compared without regard to case, a run
// of backslashes taken as one (an entry's path has two before its name).
bool sameFinalPath(const char* finalPath, const char* path);

// The extraction directory for extractLocation: ownDirectory itself for 0, its
// sub-directory subdirectoryName for 1, and subdirectoryName inside
// tempDirectory (which ends in a backslash) for any other value. False when
// the text would be longer than maxExtractDirLength or than outputSize allows.
bool extractionDirectory(int location, const char* ownDirectory, const char* tempDirectory,
                         const char* subdirectoryName, char* output, size_t outputSize);

// directory, a backslash and name; since name starts with its own backslash,
// two backslashes stand between them. False when it does not fit.
bool entryPath(const char* directory, const char* name, char* output, size_t outputSize);

// The class path handed to the VM: the configured list, a ";" unless it is
// empty or already ends with one, then extractedList (paths each followed by
// ";"), with one trailing ";" removed. A new heap text; null when memory runs
// out.
char* composeClassPath(const char* configured, const char* extractedList);
