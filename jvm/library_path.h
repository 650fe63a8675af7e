#pragma once

#include <cstddef>

// The runtime's own folders in the DLL search: the folder of its jvm.dll and,
// when the folder above that one is named bin (<home>\bin\server\jvm.dll),
// that bin folder, where the runtime keeps the DLLs its libraries import
// (vcruntime140.dll, msvcp140.dll). Never a folder above those: a DLL planted
// in one (a user's profile, a drive's root) would be found by every later
// load by name in the process.

// The bin folder that holds libraryPath's folder into folder; false when that
// folder is not named bin, there is none, or it does not fit size.
bool runtimeOwnBinFolder(const char* libraryPath, char* folder, size_t size);

// Appends to path (a NUL-terminated text in a buffer of size bytes) the
// library's folder and then the runtime's bin folder when it has one, each
// followed by ';', after a ';' when path is not empty and does not end in
// one. Forward slashes become backslashes; a library without a folder of its
// own (a bare name, one in a drive's root) leaves path as it is. False, with path
// unchanged, when the result would not fit.
bool appendRuntimeFolders(char* path, size_t size, const char* libraryPath);
