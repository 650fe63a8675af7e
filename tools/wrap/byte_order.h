/*
 * Inline helpers that read, write and append little-endian 16- and 32-bit fields in byte buffers,
 * pad a buffer with zeros, and check that a range lies inside a buffer before it is read.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian fields of Windows file formats, read with a bound check by
// the caller and written by appending.
inline uint16_t readU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void putU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void putU32(unsigned char* p, uint32_t v) {
    putU16(p, static_cast<uint16_t>(v));
    putU16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void appendU16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
inline void appendU32(std::vector<unsigned char>& out, uint32_t v) {
    appendU16(out, static_cast<uint16_t>(v));
    appendU16(out, static_cast<uint16_t>(v >> 16));
}
inline void padTo(std::vector<unsigned char>& out, size_t alignment) {
    while (out.size() % alignment != 0) out.push_back(0);
}
// Subtracting rather than adding offset and length cannot wrap, and offset is checked first so
// size - offset stays non-negative: fitsIn(20, 14, 4) holds, fitsIn(20, 18, 4) fails.
inline bool fitsIn(size_t size, size_t offset, size_t length) {
    return offset <= size && length <= size - offset;
}
