#include "archive/archive_format.h"

#include <cstring>

#include "util/file_name_rules.h"

namespace {

uint32_t readUint32(const unsigned char* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

unsigned char* writeUint32(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) *out++ = static_cast<unsigned char>(value >> (8 * i));
    return out;
}

} // namespace

bool openArchive(const unsigned char* data, size_t size, ArchiveReader* reader) {
    if (data == nullptr || size < 4) return false;
    reader->data = data;
    reader->size = size;
    reader->offset = 4;
    reader->count = static_cast<int32_t>(readUint32(data));
    reader->read = 0;
    return true;
}

ArchiveStep nextArchiveEntry(ArchiveReader* reader, ArchiveEntry* entry) {
    return nextArchiveEntryIn(reader, reader->data + reader->offset, reader->size - reader->offset, entry);
}

ArchiveStep nextArchiveEntryIn(ArchiveReader* reader, const unsigned char* window, size_t windowSize,
                               ArchiveEntry* entry) {
    if (reader->read >= reader->count) return ArchiveStep::end;
    size_t left = reader->size - reader->offset;
    ArchiveStep past = windowSize < left ? ArchiveStep::cut : ArchiveStep::damaged;
    const void* terminator = windowSize > 0 ? memchr(window, '\0', windowSize) : nullptr;
    if (terminator == nullptr) return past;
    size_t nameLength = static_cast<size_t>(static_cast<const unsigned char*>(terminator) - window);
    size_t fieldsAt = nameLength + 1;
    if (windowSize - fieldsAt < 12) return past;
    int32_t size = static_cast<int32_t>(readUint32(window + fieldsAt + 8));
    size_t contentAt = reader->offset + fieldsAt + 12;
    if (size < 0 || static_cast<size_t>(size) > reader->size - contentAt) return ArchiveStep::damaged;
    entry->name = reinterpret_cast<const char*>(window);
    entry->lastWriteTime = readUint32(window + fieldsAt) | static_cast<uint64_t>(readUint32(window + fieldsAt + 4)) << 32;
    entry->size = size;
    entry->content = reader->data + contentAt;
    reader->offset = contentAt + static_cast<size_t>(size);
    ++reader->read;
    return ArchiveStep::entry;
}

bool isSafeEntryName(const char* name) {
    return name[0] == '\\' && isSafeFileName(name + 1, strlen(name + 1));
}

size_t archiveEntrySize(const char* name, int32_t size) {
    return strlen(name) + 1 + 12 + static_cast<size_t>(size);
}

unsigned char* writeArchiveCount(unsigned char* out, int32_t count) {
    return writeUint32(out, static_cast<uint32_t>(count));
}

unsigned char* writeArchiveEntry(unsigned char* out, const char* name, uint64_t lastWriteTime,
                                 const unsigned char* content, int32_t size) {
    size_t nameSize = strlen(name) + 1;
    memcpy(out, name, nameSize);
    out += nameSize;
    out = writeUint32(out, static_cast<uint32_t>(lastWriteTime));
    out = writeUint32(out, static_cast<uint32_t>(lastWriteTime >> 32));
    out = writeUint32(out, static_cast<uint32_t>(size));
    if (size > 0) memcpy(out, content, static_cast<size_t>(size));
    return out + size;
}
