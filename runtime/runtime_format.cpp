/*
 * Reads and writes the carried runtime's packed layout: a fixed header, then one record per file
 * made of a record header and the stored bytes. openRuntime checks the magic, fills a
 * RuntimeHeader and sets a RuntimeReader just past the header. nextRuntimeFile then walks the
 * records one at a time. It checks every field against the data's size and rejects unsafe or
 * reserved names before filling a RuntimeFile, whose stored pointer points into the caller's data.
 * The write functions produce the same little-endian layout for tools and tests.
 */
#include "runtime/runtime_format.h"

#include <cstring>
#include <initializer_list>

#include "util/file_name_rules.h"

namespace {

const unsigned char magic[4] = {'K', 'R', 'T', '2'};

// Little-endian: the loop starts at the highest byte and shifts left, so bytes 01 02 read with
// bytes 2 give 0x0201.
uint64_t readNumber(const unsigned char* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

unsigned char* writeNumber(unsigned char* out, uint64_t value, int bytes) {
    // Emits the low byte first and returns the position after the last byte, so field writes can
    // be chained.
    for (int i = 0; i < bytes; ++i) *out++ = static_cast<unsigned char>(value >> (8 * i));
    return out;
}

} // namespace

bool openRuntime(const unsigned char* data, size_t size, RuntimeHeader* header, RuntimeReader* reader) {
    // A null or short buffer fails before any field is read, so every fixed offset below lies
    // inside the header.
    if (data == nullptr || size < runtimeHeaderSize || memcmp(data, magic, sizeof magic) != 0) return false;
    header->machine = static_cast<unsigned>(readNumber(data + 4, 4));
    header->fileCount = static_cast<uint32_t>(readNumber(data + 8, 4));
    header->flags = static_cast<uint32_t>(readNumber(data + 12, 4));
    header->unpackedBytes = readNumber(data + 16, 8);
    header->digest = readNumber(data + 24, 8);
    memcpy(header->version, data + 32, runtimeVersionCapacity);
    // The version field may fill all runtimeVersionCapacity bytes with no NUL; the extra byte of
    // the array terminates it.
    header->version[runtimeVersionCapacity] = '\0';
    *reader = RuntimeReader{data, size, runtimeHeaderSize, header->fileCount, 0};
    return true;
}

RuntimeStep nextRuntimeFile(RuntimeReader* reader, RuntimeFile* file) {
    size_t left = reader->size - reader->offset;
    // Once count records are read, leftover bytes mean damage and an exact end means success.
    if (reader->read == reader->count) return left == 0 ? RuntimeStep::end : RuntimeStep::damaged;
    const unsigned char* at = reader->data + reader->offset;
    if (left < 2) return RuntimeStep::damaged;
    size_t nameLength = static_cast<size_t>(readNumber(at, 2));
    // runtimeFileHeaderSize covers the name and every fixed field, so the reads from fields below
    // stay in range once this passes.
    if (nameLength > runtimeNameCapacity || left < runtimeFileHeaderSize(nameLength)) return RuntimeStep::damaged;
    const char* name = reinterpret_cast<const char*>(at + 2);
    // The name is checked by length because it is not terminated in the data.
    if (!isSafeRuntimeName(name, nameLength) || isReservedRuntimeName(name, nameLength)) return RuntimeStep::damaged;
    const unsigned char* fields = at + 2 + nameLength;
    unsigned char method = fields[0];
    uint32_t size = static_cast<uint32_t>(readNumber(fields + 1, 4));
    uint32_t storedSize = static_cast<uint32_t>(readNumber(fields + 5, 4));
    size_t storedAt = runtimeFileHeaderSize(nameLength);
    // A stored file must have equal sizes. The last test is written as a subtraction, which is
    // valid because left >= storedAt is already known, so a huge storedSize cannot wrap a sum.
    if (method > runtimeDeflated || (method == runtimeStored && storedSize != size) || storedSize > left - storedAt) {
        return RuntimeStep::damaged;
    }
    memcpy(file->name, name, nameLength);
    file->name[nameLength] = '\0';
    file->method = method;
    file->size = size;
    file->storedSize = storedSize;
    memcpy(file->sha256, fields + 9, sha256Size);
    // Points into reader->data, so it is usable only while that buffer lives.
    file->stored = at + storedAt;
    reader->offset += storedAt + storedSize;
    ++reader->read;
    return RuntimeStep::file;
}

bool isSafeRuntimeName(const char* name, size_t length) {
    if (length == 0 || length > runtimeNameCapacity) return false;
    size_t start = 0;
    // Runs to i == length so the last component, which has no trailing separator, is checked too;
    // "bin\java.dll" sends "bin" and then "java.dll" to isSafeFileName.
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && name[i] != '\\') continue;
        if (!isSafeFileName(name + start, i - start)) return false;
        start = i + 1;
    }
    return true;
}

bool isReservedRuntimeName(const char* name, size_t length) {
    for (const char* reserved : {runtimeReadyName, runtimeUnpackingName}) {
        size_t reservedLength = strlen(reserved);
        bool same = length == reservedLength;
        for (size_t i = 0; same && i < length; ++i) {
            // ASCII capitals are lowered by adding 32, so "Kestrel-Ready" matches; the reserved
            // names themselves are compared as written.
            char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
            same = c == reserved[i];
        }
        if (same) return true;
    }
    return false;
}

void runtimeDigestName(uint64_t digest, char name[17]) {
    static const char digits[] = "0123456789abcdef";
    // Most significant nibble first: i = 0 takes bits 60 to 63, so digest 0x1 gives fifteen '0'
    // followed by '1'.
    for (int i = 0; i < 16; ++i) name[i] = digits[(digest >> (60 - 4 * i)) & 15];
    name[16] = '\0';
}

void writeRuntimeHeader(unsigned char* out, const RuntimeHeader& header) {
    // Zeroing NUL-pads the version and fills every unused header byte.
    memset(out, 0, runtimeHeaderSize);
    memcpy(out, magic, sizeof magic);
    writeNumber(out + 4, header.machine, 4);
    writeNumber(out + 8, header.fileCount, 4);
    writeNumber(out + 12, header.flags, 4);
    writeNumber(out + 16, header.unpackedBytes, 8);
    writeNumber(out + 24, header.digest, 8);
    // strnlen caps the copy, so a version of exactly runtimeVersionCapacity bytes is written
    // without a terminator, which openRuntime then supplies.
    memcpy(out + 32, header.version, strnlen(header.version, runtimeVersionCapacity));
}

// 2 for the name length, the name, 1 for the method, 4 and 4 for the sizes, then the digest; a
// 12-byte name gives 23 + sha256Size.
size_t runtimeFileHeaderSize(size_t nameLength) { return 2 + nameLength + 1 + 4 + 4 + sha256Size; }

unsigned char* writeRuntimeFileHeader(unsigned char* out, const char* name, size_t nameLength, unsigned char method,
                                      uint32_t size, uint32_t storedSize, const unsigned char sha256[sha256Size]) {
    // Only the low 16 bits of nameLength are written; the reader rejects names longer than
    // runtimeNameCapacity.
    out = writeNumber(out, nameLength, 2);
    memcpy(out, name, nameLength);
    out += nameLength;
    *out++ = method;
    out = writeNumber(out, size, 4);
    out = writeNumber(out, storedSize, 4);
    memcpy(out, sha256, sha256Size);
    return out + sha256Size;
}
