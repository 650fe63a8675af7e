// The embedded archive's reader on any bytes: every entry it hands out lies
// inside the data, reading ends, and reading each entry from a short copy of
// the next bytes (falling back to the data when the copy is cut, as the
// launcher does) gives the same entries.
#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/archive_format.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly size bytes, so that AddressSanitizer sees any read past it.
    std::vector<unsigned char> bytes(data, data + size);
    const unsigned char* begin = bytes.data();
    const unsigned char* end = begin + size;
    ArchiveReader reader;
    if (!openArchive(begin, size, &reader)) {
        FUZZ_CHECK(size < 4);
        return 0;
    }
    // An entry takes at least a name's terminator and 12 bytes of fields.
    size_t most = size / 13 + 1;
    size_t entries = 0;
    for (;;) {
        ArchiveReader windowed = reader;
        size_t windowSize = std::min<size_t>(size % 2 == 0 ? 512 : 9, size - reader.offset);
        std::vector<unsigned char> window(begin + reader.offset, begin + reader.offset + windowSize);
        ArchiveEntry copied;
        ArchiveStep copiedStep = nextArchiveEntryIn(&windowed, window.data(), windowSize, &copied);
        if (copiedStep == ArchiveStep::cut) {
            FUZZ_CHECK(windowed.offset == reader.offset && windowed.read == reader.read);
            copiedStep = nextArchiveEntry(&windowed, &copied);
        }
        ArchiveEntry entry;
        ArchiveStep step = nextArchiveEntry(&reader, &entry);
        FUZZ_CHECK(copiedStep == step);
        FUZZ_CHECK(windowed.offset == reader.offset && windowed.read == reader.read);
        if (step != ArchiveStep::entry) break;
        FUZZ_CHECK(strcmp(copied.name, entry.name) == 0 && copied.lastWriteTime == entry.lastWriteTime);
        FUZZ_CHECK(copied.size == entry.size && copied.content == entry.content);
        FUZZ_CHECK(++entries <= most);
        auto name = reinterpret_cast<const unsigned char*>(entry.name);
        FUZZ_CHECK(name >= begin && name < end);
        size_t nameLength = strnlen(entry.name, static_cast<size_t>(end - name));
        FUZZ_CHECK(nameLength < static_cast<size_t>(end - name));
        FUZZ_CHECK(entry.size >= 0);
        FUZZ_CHECK(entry.content >= begin && entry.content <= end);
        FUZZ_CHECK(static_cast<size_t>(entry.size) <= static_cast<size_t>(end - entry.content));
        if (isSafeEntryName(entry.name)) {
            FUZZ_CHECK(entry.name[0] == '\\');
            FUZZ_CHECK(strchr(entry.name + 1, '\\') == nullptr && strchr(entry.name, '/') == nullptr);
            FUZZ_CHECK(strstr(entry.name, "..") == nullptr && strchr(entry.name, ':') == nullptr);
        }
    }
    // The names alone, as text: whatever the bytes, the rule gives an answer.
    std::string text = fuzz::text(data, size);
    isSafeEntryName(text.c_str());

    // What the writer makes, the reader reads back.
    if (!text.empty() && text.size() < 300) {
        const int32_t contentSize = static_cast<int32_t>(size < 64 ? size : 64);
        std::vector<unsigned char> written(4 + archiveEntrySize(text.c_str(), contentSize));
        unsigned char* out = writeArchiveCount(written.data(), 1);
        out = writeArchiveEntry(out, text.c_str(), 0x01D9000011112222ull, data, contentSize);
        FUZZ_CHECK(out == written.data() + written.size());
        ArchiveReader back;
        FUZZ_CHECK(openArchive(written.data(), static_cast<size_t>(out - written.data()), &back));
        ArchiveEntry entry;
        FUZZ_CHECK(nextArchiveEntry(&back, &entry) == ArchiveStep::entry);
        FUZZ_CHECK(text == entry.name);
        FUZZ_CHECK(entry.size == contentSize && memcmp(entry.content, data, static_cast<size_t>(contentSize)) == 0);
        FUZZ_CHECK(entry.lastWriteTime == 0x01D9000011112222ull);
        FUZZ_CHECK(nextArchiveEntry(&back, &entry) == ArchiveStep::end);
    }
    return 0;
}
