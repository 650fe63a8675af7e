#include "archive/archive_format.h"

#include <cstring>

#include "util/multibyte_text.h"

namespace {

uint32_t readUint32(const unsigned char* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

unsigned char* writeUint32(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) *out++ = static_cast<unsigned char>(value >> (8 * i));
    return out;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, alone or before an extension.
bool isDeviceName(const char* name) {
    size_t stem = strcspn(name, ".");
    char base[5] = "";
    if (stem < 3 || stem > 4) return false;
    for (size_t i = 0; i < stem; ++i) base[i] = upper(name[i]);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : devices) {
        if (strcmp(base, device) == 0) return true;
    }
    if (stem == 4 && base[3] >= '1' && base[3] <= '9') {
        base[3] = '\0';
        return strcmp(base, "COM") == 0 || strcmp(base, "LPT") == 0;
    }
    return false;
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
    if (name[0] != '\\') return false;
    const char* file = name + 1;
    size_t length = strlen(file);
    if (length == 0 || length > 255) return false;
    if (strcmp(file, ".") == 0 || strstr(file, "..") != nullptr) return false;
    for (const char* c = file; *c != '\0'; ++c) {
        unsigned char u = static_cast<unsigned char>(*c);
        if (u < 32 || u == 127 || strchr("\\/:*?\"<>|", u) != nullptr) return false;
    }
    // In the UTF-8 code page a malformed name would reach the file system
    // with its bad bytes replaced.
    if (multibyteKind() == MultibyteKind::utf8 && !isValidUtf8(file, length)) return false;
    // Windows drops trailing dots and spaces, which would alias another name.
    if (file[length - 1] == '.' || file[length - 1] == ' ') return false;
    return !isDeviceName(file);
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
