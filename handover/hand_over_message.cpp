/*
 * Encodes and decodes the hand-over framing: a magic, a body length, a text count and
 * length-prefixed UTF-16 texts, all little-endian. A receiver calls readHandOverHeader on the
 * first eight bytes, reads the announced body, and runs checkHandOverBody before walking it with
 * nextHandOverText and copyHandOverUnits, which check no bounds of their own. A sender calls
 * writeHandOverMessage twice: first with a null out to learn the size, then with a buffer of that
 * size.
 */
#include "handover/hand_over_message.h"

#include <cstring>

namespace {

constexpr unsigned char magic[4] = {'K', 'S', 'H', '1'};

uint32_t readU32(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void writeU32(unsigned char* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

const char* handOverFaultName(HandOverFault fault) {
    switch (fault) {
    case HandOverFault::none: return "none";
    case HandOverFault::notAMessage: return "not a message";
    case HandOverFault::tooLarge: return "too large";
    case HandOverFault::cutShort: return "cut short";
    case HandOverFault::malformed: return "malformed";
    }
    return "malformed";
}

HandOverFault readHandOverHeader(const unsigned char* header, size_t size, size_t* bodyLength) {
    if (size < handOverHeaderBytes) return HandOverFault::cutShort;
    if (memcmp(header, magic, sizeof magic) != 0) return HandOverFault::notAMessage;
    uint32_t length = readU32(header + 4);
    // Subtracting the header keeps the whole message within the limit: 160 * 1024 - 8 = 163832
    // bytes is the largest body taken.
    if (length > handOverMaximumBytes - handOverHeaderBytes) return HandOverFault::tooLarge;
    *bodyLength = length;
    return HandOverFault::none;
}

HandOverFault checkHandOverBody(const unsigned char* body, size_t size, uint32_t* textCount) {
    if (size < 4) return HandOverFault::malformed;
    uint32_t count = readU32(body);
    // Each text takes at least its four length bytes.
    if (count == 0 || count > (size - 4) / 4) return HandOverFault::malformed;
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < 4) return HandOverFault::malformed;
        uint32_t length = readU32(body + at);
        at += 4;
        // Dividing what is left by two keeps length * 2 from overflowing; for example, 10 bytes
        // left admit at most 5 units.
        if (length > (size - at) / 2) return HandOverFault::malformed;
        at += static_cast<size_t>(length) * 2;
    }
    // Bytes left over after the last text make the body malformed as well.
    if (at != size) return HandOverFault::malformed;
    *textCount = count;
    return HandOverFault::none;
}

HandOverText nextHandOverText(const unsigned char* body, size_t* at) {
    HandOverText text{body + *at + 4, readU32(body + *at)};
    *at += 4 + static_cast<size_t>(text.length) * 2;
    return text;
}

void copyHandOverUnits(const HandOverText& text, char16_t* units) {
    for (uint32_t i = 0; i < text.length; ++i) {
        units[i] = static_cast<char16_t>(text.units[2 * i] | text.units[2 * i + 1] << 8);
    }
}

size_t writeHandOverMessage(const char16_t* const* texts, const uint32_t* lengths, uint32_t count,
                            unsigned char* out) {
    size_t size = handOverHeaderBytes + 4;
    for (uint32_t i = 0; i < count; ++i) {
        // Testing each length first keeps lengths[i] * 2 from overflowing a narrow size_t before
        // the running total is checked.
        if (lengths[i] > handOverMaximumBytes / 2) return 0;
        size += 4 + static_cast<size_t>(lengths[i]) * 2;
        if (size > handOverMaximumBytes) return 0;
    }
    if (out == nullptr) return size;
    memcpy(out, magic, sizeof magic);
    // The body length leaves out the eight header bytes: a single empty text gives a size of 16
    // and a body length of 8.
    writeU32(out + 4, static_cast<uint32_t>(size - handOverHeaderBytes));
    writeU32(out + 8, count);
    size_t at = handOverHeaderBytes + 4;
    for (uint32_t i = 0; i < count; ++i) {
        writeU32(out + at, lengths[i]);
        at += 4;
        for (uint32_t unit = 0; unit < lengths[i]; ++unit) {
            out[at++] = static_cast<unsigned char>(texts[i][unit] & 0xFF);
            out[at++] = static_cast<unsigned char>(texts[i][unit] >> 8);
        }
    }
    return size;
}
