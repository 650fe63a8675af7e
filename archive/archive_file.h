#pragma once

#include <windows.h>

#include <cstddef>

#include "util/handle_win.h"

// The embedded archive read through the executable file instead of its
// mapped image. A warm start needs only each entry's name and fields; read
// through the mapping, each of them pulls the pages around it into the
// working set (up to 64 KiB at a time under Wine), so the process grew with the
// size of the JAR files it carried.

// Opens the file the archive (data, size) was mapped from into file, with the
// archive's offset in it. False, with file empty, when the data is not all in
// a section of the module's image backed by the file, when the file can't be
// opened, or when it is not the image that was loaded; nothing is reported,
// since the mapped archive serves all the same.
bool openArchiveFile(const unsigned char* data, size_t size, HeldFile* file, DWORD* fileOffset);

// Reads size bytes at offset; false unless all of them were read.
bool readArchiveFile(HANDLE file, DWORD offset, unsigned char* buffer, DWORD size);
