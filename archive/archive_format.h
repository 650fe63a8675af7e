#pragma once

#include <cstddef>
#include <cstdint>

// The embedded archive (RCDATA 16000): a 32-bit little-endian entry count,
// then per entry a NUL-terminated name that starts with a backslash, the
// last-write time as a 64-bit FILETIME, a 32-bit size and the content bytes.
// The resource is outside input: every read is checked against its size.

struct ArchiveEntry {
    const char* name;          // points into the archive, NUL-terminated
    uint64_t lastWriteTime;    // 100-ns intervals since 1601-01-01 UTC
    const unsigned char* content;
    int32_t size;
};

struct ArchiveReader {
    const unsigned char* data;
    size_t size;
    size_t offset;
    int32_t count;   // the count as stored
    int32_t read;    // entries handed out so far
};

enum class ArchiveStep { entry, end, damaged, cut };

// Starts reading; false when the data is too short to hold a count.
bool openArchive(const unsigned char* data, size_t size, ArchiveReader* reader);

// The next entry, the end (count reached; a count of 0 or less has none), or
// damaged when an entry runs past the data.
ArchiveStep nextArchiveEntry(ArchiveReader* reader, ArchiveEntry* entry);

// The same step read from a copy of the archive's next windowSize bytes (at
// most what is left), so that the archive itself is touched only where the
// content is used. The entry's name then points into the copy. Cut, with the
// reader unchanged, when the entry's name or fields run past the copy while
// the archive goes on.
ArchiveStep nextArchiveEntryIn(ArchiveReader* reader, const unsigned char* window, size_t windowSize,
                               ArchiveEntry* entry);

// True when name is a backslash followed by one plain file name: no further
// separators, no "..", no ':', no control characters, no reserved device name.
bool isSafeEntryName(const char* name);

// Writing, for tools and tests. The caller sizes the buffer with
// archiveEntrySize and starts with writeArchiveCount.
size_t archiveEntrySize(const char* name, int32_t size);
unsigned char* writeArchiveCount(unsigned char* out, int32_t count);
unsigned char* writeArchiveEntry(unsigned char* out, const char* name, uint64_t lastWriteTime,
                                 const unsigned char* content, int32_t size);
