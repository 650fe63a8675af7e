#pragma once

#include <cstddef>
#include <cstdint>

#include "util/sha256.h"

// The Java runtime an executable carries (RCDATA 16100): a header of
// runtimeHeaderSize bytes, then each file of the runtime's folder.
//   0  "KRT2"
//   4  u32 PE machine of its jvm.dll
//   8  u32 number of files
//  12  u32 flags: runtimeClientVm when the VM is bin\client\jvm.dll, not
//      bin\server\jvm.dll
//  16  u64 bytes of all files unpacked
//  24  u64 digest of everything after the header: names the cache entry
//  32  the runtime's version (its release file's JAVA_VERSION), NUL-padded
// Each file: u16 name length, the name (relative, '\' between folders, no
// terminator), u8 method (0 stored, 1 raw deflate), u32 unpacked size,
// u32 stored size, the SHA-256 of the unpacked bytes (what a privileged
// start checks the cache's copy against), the stored bytes. Numbers are
// little-endian. The resource is outside input: every read is checked
// against its size.

constexpr uint16_t runtimeResourceId = 16100;
constexpr size_t runtimeHeaderSize = 96;
constexpr size_t runtimeVersionCapacity = runtimeHeaderSize - 32;
// Room for the cache folder under a profile within the 260 of a path.
constexpr size_t runtimeNameCapacity = 160;

// The names the cache writes beside a runtime's files, which no carried file
// may take (a copied cache entry would carry them).
// Written last into an entry; each process using the entry holds it open
// without sharing it for deletion.
constexpr char runtimeReadyName[] = "kestrel-ready";
// Held open with delete-on-close while a start unpacks: its folder is in use
// exactly as long as the file exists and can't be deleted.
constexpr char runtimeUnpackingName[] = "kestrel-unpacking";

// True when name, at the top of the runtime's folder, is one of those, in
// any case.
bool isReservedRuntimeName(const char* name, size_t length);

enum RuntimeFlags : uint32_t { runtimeClientVm = 1 };

enum RuntimeMethod : unsigned char { runtimeStored = 0, runtimeDeflated = 1 };

struct RuntimeHeader {
    unsigned machine;
    uint32_t fileCount;
    uint32_t flags;
    uint64_t unpackedBytes;
    uint64_t digest;
    char version[runtimeVersionCapacity + 1];
};

struct RuntimeFile {
    char name[runtimeNameCapacity + 1];
    unsigned char method;
    uint32_t size;
    uint32_t storedSize;
    unsigned char sha256[sha256Size];  // of the unpacked bytes
    const unsigned char* stored;
};

struct RuntimeReader {
    const unsigned char* data;
    size_t size;
    size_t offset;
    uint32_t count;
    uint32_t read;
};

enum class RuntimeStep { file, end, damaged };

// Reads the header and starts the reader after it; false when data holds no
// header of this format.
bool openRuntime(const unsigned char* data, size_t size, RuntimeHeader* header, RuntimeReader* reader);

// The next file, the end (every file read, nothing left over) or damaged: a
// field runs past the data, an unknown method, an unsafe or reserved name.
RuntimeStep nextRuntimeFile(RuntimeReader* reader, RuntimeFile* file);

// True when name is a relative path of plain file names joined by '\': no
// leading or doubled separator, no drive or stream syntax, no "..", no
// device name, at most runtimeNameCapacity bytes.
bool isSafeRuntimeName(const char* name, size_t length);

// The cache entry's folder name: the digest as 16 hexadecimal digits.
void runtimeDigestName(uint64_t digest, char name[17]);

// Writing, for tools and tests.
void writeRuntimeHeader(unsigned char* out, const RuntimeHeader& header);
size_t runtimeFileHeaderSize(size_t nameLength);
// Writes the fields before the stored bytes; returns where they go.
unsigned char* writeRuntimeFileHeader(unsigned char* out, const char* name, size_t nameLength, unsigned char method,
                                      uint32_t size, uint32_t storedSize, const unsigned char sha256[sha256Size]);
