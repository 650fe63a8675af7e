#pragma once

#include <cstddef>
#include <cstdint>

// What a second start sends to the running instance: its working directory
// and its arguments, each as the UTF-16 units of the wide command line.
//
//   0   "KSH1"
//   4   u32 length of the body in bytes (everything after these 8 bytes)
//   8   u32 number of texts (at least 1: the working directory first)
//   12  per text: u32 number of UTF-16 units, then the units
//
// Every number is little-endian. Both ends keep to the same limits, so a
// message the first instance would drop is never sent.
constexpr size_t handOverHeaderBytes = 8;
// A command line holds at most 32767 units; with the directory and the
// framing this leaves room to spare.
constexpr size_t handOverMaximumBytes = 160 * 1024;

// The answer, one byte: the message was taken, or it was refused (a
// privileged instance and a start that is not).
constexpr unsigned char handOverAccepted = 'A';
constexpr unsigned char handOverRefused = 'R';

enum class HandOverFault { none, notAMessage, tooLarge, cutShort, malformed };

// The words of the dropped-message diagnostics: "not a message", ...
const char* handOverFaultName(HandOverFault fault);

// The body's length from a header, or the fault of a header that is not a
// hand-over's or announces more than the limit.
HandOverFault readHandOverHeader(const unsigned char* header, size_t size, size_t* bodyLength);

// One text of a body: its units, unaligned little-endian, inside the body.
struct HandOverText {
    const unsigned char* units;
    uint32_t length;
};

// Checks a whole body and counts its texts: the counts and lengths must
// describe exactly the bytes there are.
HandOverFault checkHandOverBody(const unsigned char* body, size_t size, uint32_t* textCount);
// The texts of a body that checkHandOverBody accepted, in order: *at starts
// at handOverFirstText and moves past each text read.
constexpr size_t handOverFirstText = 4;
HandOverText nextHandOverText(const unsigned char* body, size_t* at);
// Copies a text's units into units (text.length of them).
void copyHandOverUnits(const HandOverText& text, char16_t* units);

// The bytes of a message (header and body) of count texts, written to out
// when it is not null; 0 when it would outgrow handOverMaximumBytes.
size_t writeHandOverMessage(const char16_t* const* texts, const uint32_t* lengths, uint32_t count,
                            unsigned char* out);
