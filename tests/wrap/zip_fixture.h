/*
 * Builds small in-memory ZIP archives and a minimal module-info class file as test inputs. zipOf
 * writes each entry's local header and data in turn while gathering matching central directory
 * records in a second string. It then appends that directory and an end record pointing back at
 * it. deflateRaw supplies compressed bodies, the little-endian helpers serve the ZIP layout, and
 * the big-endian helper serves the class file.
 */
#pragma once

// Small ZIP files for the tests of what kestrel-wrap reads in JARs.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// A ZIP file of the given entries, each stored or deflated.
struct ZipEntry {
    std::string name;
    std::string content;
    // True selects method 8 with a raw deflate body; false selects method 0, and the content is
    // copied as is.
    bool deflated;
};

// Writes the low byte first and keeps only the low 16 bits, so 0x0102 becomes bytes 02 01.
inline void putU16(std::string* out, uint32_t value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>(value >> 8 & 0xFF));
}

inline void putU32(std::string* out, uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

inline std::string deflateRaw(const std::string& text) {
    z_stream stream = {};
    // Negative window bits give a raw deflate stream with no zlib header or trailer, which is the
    // form ZIP method 8 holds.
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Sizing the buffer with deflateBound lets one Z_FINISH call emit the whole stream, and
    // total_out then trims the unused tail.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::vector<unsigned char> zipOf(const std::vector<ZipEntry>& entries, const std::string& comment = "") {
    std::string zip;
    std::string directory;
    for (const ZipEntry& entry : entries) {
        std::string stored = entry.deflated ? deflateRaw(entry.content) : entry.content;
        // Taken before the local header is written, so the directory record points at the header's
        // first byte.
        uint32_t offset = static_cast<uint32_t>(zip.size());
        // The CRC covers the uncompressed content, not the stored bytes.
        uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size()));
        putU32(&zip, 0x04034b50);
        putU16(&zip, 20), putU16(&zip, 0), putU16(&zip, entry.deflated ? 8 : 0), putU32(&zip, 0);
        putU32(&zip, crc), putU32(&zip, static_cast<uint32_t>(stored.size())), putU32(&zip, static_cast<uint32_t>(entry.content.size()));
        putU16(&zip, static_cast<uint32_t>(entry.name.size())), putU16(&zip, 0);
        zip += entry.name + stored;
        putU32(&directory, 0x02014b50);
        putU16(&directory, 20), putU16(&directory, 20), putU16(&directory, 0), putU16(&directory, entry.deflated ? 8 : 0);
        putU32(&directory, 0), putU32(&directory, crc), putU32(&directory, static_cast<uint32_t>(stored.size()));
        putU32(&directory, static_cast<uint32_t>(entry.content.size()));
        putU16(&directory, static_cast<uint32_t>(entry.name.size())), putU16(&directory, 0), putU16(&directory, 0);
        // Zero disk, internal and external attributes, then the local header offset saved above.
        putU16(&directory, 0), putU16(&directory, 0), putU32(&directory, 0), putU32(&directory, offset);
        directory += entry.name;
    }
    // Read before the directory is appended, so it equals the directory's start.
    uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
    zip += directory;
    putU32(&zip, 0x06054b50);
    putU16(&zip, 0), putU16(&zip, 0);
    putU16(&zip, static_cast<uint32_t>(entries.size())), putU16(&zip, static_cast<uint32_t>(entries.size()));
    putU32(&zip, static_cast<uint32_t>(directory.size())), putU32(&zip, directoryOffset);
    // A nonempty comment pushes the end record away from the archive's last 22 bytes.
    putU16(&zip, static_cast<uint32_t>(comment.size()));
    zip += comment;
    return std::vector<unsigned char>(zip.begin(), zip.end());
}

inline void putBigU16(std::string* out, uint32_t value) {
    out->push_back(static_cast<char>(value >> 8 & 0xFF));
    out->push_back(static_cast<char>(value & 0xFF));
}

// A module-info.class declaring module name, as javac writes one: a Long
// constant (two places) before the names, and a field-less class body.
inline std::string moduleInfoClass(const std::string& name) {
    std::string bytes("\xCA\xFE\xBA\xBE\x00\x00\x00\x3D", 8);
    // A count of 8 means entries #1 to #7; the Long fills #1 and #2, so the next entry is #3.
    putBigU16(&bytes, 8);
    bytes += std::string("\x05\x00\x00\x00\x00\x00\x00\x00\x2A", 9);  // #1 (and #2) Long 42
    bytes += std::string("\x07\x00\x04", 3);                         // #3 Class #4
    bytes += std::string("\x01\x00\x0B", 3) + "module-info";          // #4
    bytes += std::string("\x01\x00\x06", 3) + "Module";               // #5
    bytes += std::string("\x13\x00\x07", 3);                         // #6 Module #7
    bytes += "\x01";                                                  // #7
    putBigU16(&bytes, static_cast<uint32_t>(name.size()));
    bytes += name;
    // 0x8000 is the module flag, and this_class is #3.
    bytes += std::string("\x80\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00", 12);  // flags, this, super, counts
    putBigU16(&bytes, 1);
    putBigU16(&bytes, 5);
    // Length 18 is the 2-byte module index plus the 16 zero bytes that follow.
    bytes += std::string("\x00\x00\x00\x12\x00\x06", 6);  // length 18, module #6
    bytes += std::string(16, '\0');                      // flags, version, six empty tables
    return bytes;
}
