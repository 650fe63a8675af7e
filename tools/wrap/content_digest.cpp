/*
 * Computes a 64-bit digest by folding the size, then each eight-byte little-endian word, then a
 * final partial word into one state. The digest is used to stamp file times and to name a text by
 * eight hex digits.
 */
#include "tools/wrap/content_digest.h"

#include <cstdio>

namespace {

const uint64_t multiplier1 = 0x9E3779B185EBCA87ull;
const uint64_t multiplier2 = 0xC2B2AE3D27D4EB4Full;
const uint64_t ticksPerSecond = 10000000;

uint64_t rotateLeft(uint64_t value, int bits) { return value << bits | value >> (64 - bits); }

uint64_t mixIn(uint64_t state, uint64_t word) { return rotateLeft(state ^ word * multiplier2, 31) * multiplier1; }

uint64_t littleEndianWord(const unsigned char* p) {
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | p[i];
    return word;
}

} // namespace

uint64_t contentDigest(const unsigned char* data, size_t size) {
    uint64_t state = static_cast<uint64_t>(size) * multiplier1;
    size_t offset = 0;
    for (; offset + 8 <= size; offset += 8) state = mixIn(state, littleEndianWord(data + offset));
    uint64_t tail = 0;
    // The up to seven leftover bytes form one little-endian word, e.g. for 10 bytes data[9] << 8 |
    // data[8]; with none left, a zero word is still mixed in.
    for (size_t i = size; i > offset; --i) tail = tail << 8 | data[i - 1];
    state = mixIn(state, tail);
    // Every input bit reaches every output bit.
    state ^= state >> 33;
    state *= 0xFF51AFD7ED558CCDull;
    state ^= state >> 33;
    state *= 0xC4CEB9FE1A85EC53ull;
    return state ^ state >> 33;
}

uint64_t contentStampedTime(uint64_t lastWriteTime, const unsigned char* content, size_t size) {
    // With ticksPerSecond at 10000000, a time of 1234567890 ticks becomes 1230000000 plus the
    // digest modulo 10000000.
    return lastWriteTime - lastWriteTime % ticksPerSecond + contentDigest(content, size) % ticksPerSecond;
}

std::string digestText(const std::string& text) {
    char hex[9];
    snprintf(hex, sizeof hex, "%08x",
             static_cast<unsigned>(contentDigest(reinterpret_cast<const unsigned char*>(text.data()), text.size())));
    return hex;
}
