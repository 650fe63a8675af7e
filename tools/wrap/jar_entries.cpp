/*
 * Reads JAR files as ZIP archives held whole in memory, finding entries only through the central
 * directory. findCentralDirectory scans back from the end for the end record, walkDirectory steps
 * through the central records and checks that each lies inside the buffer, and locate picks one
 * record by exact name and copies its method, sizes and local-header offset. readJarEntry then
 * follows the local header to the data and either copies it (stored) or inflates it with zlib
 * (deflated). Each lookup answers found, absent or damaged, and only readJarEntry fills an error
 * text.
 */
#include "tools/wrap/jar_entries.h"

#include <zlib.h>

#include <cstdint>

namespace {

const uint32_t endSignature = 0x06054b50;
const uint32_t centralSignature = 0x02014b50;
const uint32_t localSignature = 0x04034b50;
const size_t endSize = 22;
const size_t centralSize = 46;
const size_t localSize = 30;

// Little-endian, as ZIP stores its numbers; the caller must keep at + 1 inside bytes.
uint16_t u16At(const std::vector<unsigned char>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t u32At(const std::vector<unsigned char>& bytes, size_t at) {
    return static_cast<uint32_t>(u16At(bytes, at)) | static_cast<uint32_t>(u16At(bytes, at + 2)) << 16;
}

struct EntryPlace {
    uint16_t method = 0;
    uint32_t storedSize = 0;
    uint32_t size = 0;
    uint32_t localOffset = 0;
};

// The end record is the last 22 bytes unless a comment (up to 64 KB) follows it.
bool findCentralDirectory(const std::vector<unsigned char>& jar, size_t* offset, size_t* count) {
    if (jar.size() < endSize) return false;
    // The earliest start the end record can have when it carries the longest comment, 0xFFFF
    // bytes.
    size_t lowest = jar.size() > endSize + 0xFFFF ? jar.size() - endSize - 0xFFFF : 0;
    // The scan goes downward from the last possible start: a 100-byte JAR with no comment is tried
    // first at 78.
    for (size_t at = jar.size() - endSize + 1; at-- > lowest;) {
        // A signature counts only if its comment length (at offset 20) ends exactly at the end of
        // the file, so the same four bytes inside data or a comment are passed over.
        if (u32At(jar, at) != endSignature || at + endSize + u16At(jar, at + 20) != jar.size()) continue;
        *count = u16At(jar, at + 10);
        *offset = u32At(jar, at + 16);
        // The directory must start before the end record; a bad offset ends the search as damaged
        // without trying an earlier match.
        return *offset <= at;
    }
    return false;
}

// Hands each record of the central directory to visit until it answers
// true (found); damaged when a record lies outside the file.
template <typename Visit>
JarLookup walkDirectory(const std::vector<unsigned char>& jar, Visit visit) {
    size_t at = 0;
    size_t count = 0;
    if (!findCentralDirectory(jar, &at, &count)) return JarLookup::damaged;
    for (size_t i = 0; i < count; ++i) {
        if (at + centralSize > jar.size() || u32At(jar, at) != centralSignature) return JarLookup::damaged;
        size_t nameLength = u16At(jar, at + 28);
        // The next record follows the fixed 46 bytes and the name, extra-field and comment lengths
        // stored at offsets 28, 30 and 32.
        size_t next = at + centralSize + nameLength + u16At(jar, at + 30) + u16At(jar, at + 32);
        if (next > jar.size()) return JarLookup::damaged;
        // The name is handed over as bytes and a length, without a terminating NUL.
        if (visit(at, reinterpret_cast<const char*>(&jar[at + centralSize]), nameLength)) return JarLookup::found;
        at = next;
    }
    // Every record was visited without a match; a count of zero gives absent at once.
    return JarLookup::absent;
}

JarLookup locate(const std::vector<unsigned char>& jar, const std::string& name, EntryPlace* place) {
    return walkDirectory(jar, [&](size_t at, const char* entryName, size_t nameLength) {
        // The comparison is exact and case-sensitive, byte by byte.
        if (name.size() != nameLength || name.compare(0, nameLength, entryName, nameLength) != 0) return false;
        *place = {u16At(jar, at + 10), u32At(jar, at + 20), u32At(jar, at + 24), u32At(jar, at + 42)};
        return true;
    });
}

bool inflateRaw(const unsigned char* data, size_t size, size_t expected, std::string* content) {
    // The output is sized to the expected size beforehand and never grows.
    content->assign(expected, '\0');
    z_stream stream = {};
    // Negative window bits select raw deflate data with no zlib header, the form ZIP entries use.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<unsigned char*>(&(*content)[0]);
    stream.avail_out = static_cast<uInt>(expected);
    // One inflate call with Z_FINISH suffices since all input and the whole output buffer are
    // given; an empty entry skips inflate.
    int result = expected == 0 ? Z_STREAM_END : inflate(&stream, Z_FINISH);
    // Both an ended stream and exactly the expected size are required; data that would produce
    // more than expected cannot reach the stream end within the buffer and so fails.
    bool whole = result == Z_STREAM_END && stream.total_out == expected;
    inflateEnd(&stream);
    return whole;
}

} // namespace

JarLookup findJarEntry(const std::vector<unsigned char>& jar, const std::string& name) {
    EntryPlace place;
    return locate(jar, name, &place);
}

bool jarEntryNames(const std::vector<unsigned char>& jar, std::vector<std::string>* names) {
    names->clear();
    // The visitor never reports found, so the whole directory is walked; absent therefore means a
    // complete walk without damage.
    return walkDirectory(jar, [&](size_t, const char* name, size_t length) {
               names->emplace_back(name, length);
               return false;
           }) == JarLookup::absent;
}

JarLookup readJarEntry(const std::vector<unsigned char>& jar, const std::string& name, size_t maximumSize,
                       std::string* content, std::string* error) {
    EntryPlace place;
    JarLookup lookup = locate(jar, name, &place);
    if (lookup == JarLookup::damaged) *error = "the JAR's directory is damaged";
    if (lookup != JarLookup::found) return lookup;
    // The limit is checked against the directory's uncompressed size before any data is read.
    if (place.size > maximumSize) {
        *error = name + " is larger than " + std::to_string(maximumSize) + " bytes";
        return JarLookup::damaged;
    }
    size_t local = place.localOffset;
    if (local + localSize > jar.size() || u32At(jar, local) != localSignature) {
        *error = name + ": the entry is damaged";
        return JarLookup::damaged;
    }
    // The data follows the local header and its own name and extra lengths, read at offsets 26 and
    // 28 of the local header rather than from the central record.
    size_t data = local + localSize + u16At(jar, local + 26) + u16At(jar, local + 28);
    // The second test subtracts instead of adding storedSize to data, so a huge size cannot wrap
    // around.
    if (data > jar.size() || jar.size() - data < place.storedSize) {
        *error = name + ": the entry is damaged";
        return JarLookup::damaged;
    }
    // Stored (method 0) data is copied only when its stored and uncompressed sizes agree.
    if (place.method == 0 && place.storedSize == place.size) {
        content->assign(reinterpret_cast<const char*>(jar.data() + data), place.size);
        return JarLookup::found;
    }
    // Method 8 is deflate; any other method, or a failed inflation, ends below as damaged.
    if (place.method == 8 && inflateRaw(jar.data() + data, place.storedSize, place.size, content)) return JarLookup::found;
    *error = name + ": the entry can't be read (damaged, or neither stored nor deflated)";
    return JarLookup::damaged;
}
