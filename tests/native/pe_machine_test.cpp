/*
 * Tests peMachineOf, which reads the machine field of a PE header from the first bytes of a
 * library. It also tests the diagnostic lines that describe each runtime candidate and the search
 * settings. peHeader builds the smallest image these reads need: "MZ", the 32-bit little-endian
 * offset at 0x3c, and at that offset "PE" with the 16-bit machine four bytes after the signature.
 * Truncation, a wrong signature or an offset out of range gives peMachineUnknown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvm/diagnostics.h"
#include "jvm/pe_machine.h"

namespace {

// The first bytes of a library: a DOS header pointing at a PE signature.
std::vector<unsigned char> peHeader(unsigned peOffset, unsigned machine) {
    // Runs 24 bytes past the signature, enough for the machine at peOffset + 4 and + 5.
    std::vector<unsigned char> bytes(peOffset + 24, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Little-endian, low byte first, so an offset of 0x80 is stored as 80 00 00 00.
    for (int i = 0; i < 4; ++i) bytes[0x3c + i] = static_cast<unsigned char>(peOffset >> (8 * i));
    bytes[peOffset] = 'P';
    bytes[peOffset + 1] = 'E';
    bytes[peOffset + 4] = static_cast<unsigned char>(machine);
    bytes[peOffset + 5] = static_cast<unsigned char>(machine >> 8);
    return bytes;
}

TEST(PeMachine, ReadsTheMachineOfAHeader) {
    for (unsigned machine : {0x014cu, 0x8664u, 0xaa64u}) {
        std::vector<unsigned char> bytes = peHeader(0x80, machine);
        EXPECT_EQ(peMachineOf(bytes.data(), bytes.size()), machine);
    }
    // 0xe00 needs two offset bytes, checking that the offset is read in full and not from its low
    // byte alone.
    std::vector<unsigned char> far = peHeader(0xe00, 0x8664);
    EXPECT_EQ(peMachineOf(far.data(), far.size()), 0x8664u);
}

TEST(PeMachine, TruncatedOrForeignBytesAreUnknown) {
    std::vector<unsigned char> good = peHeader(0x80, 0x8664);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"the two letters only", {'M', 'Z'}},
        {"cut in the DOS header", std::vector<unsigned char>(good.begin(), good.begin() + 40)},
        {"cut in the machine field", std::vector<unsigned char>(good.begin(), good.begin() + 0x80 + 5)},
    };
    Case noMz{"no MZ", good};
    noMz.bytes[0] = 'X';
    cases.push_back(noMz);
    Case noPe{"no PE signature", good};
    noPe.bytes[0x81] = 'X';
    cases.push_back(noPe);
    Case outside{"offset past the end", good};
    // A top offset byte of 0xff puts the signature far past the 0x98-byte image.
    outside.bytes[0x3f] = 0xff;
    cases.push_back(outside);
    Case wrapping{"offset near 4 GB", good};
    // All four bytes 0xff give the largest offset, where adding the header length could wrap
    // around. It must still be refused.
    for (int i = 0; i < 4; ++i) wrapping.bytes[0x3c + i] = 0xff;
    cases.push_back(wrapping);
    for (const Case& c : cases) EXPECT_EQ(peMachineOf(c.bytes.data(), c.bytes.size()), peMachineUnknown) << c.what;
    EXPECT_EQ(peMachineOf(nullptr, 100), peMachineUnknown);
    // 0x80 + 6 ends right after the machine field, the fewest bytes accepted; the cut case at 0x80
    // + 5 is one short.
    EXPECT_EQ(peMachineOf(good.data(), 0x80 + 6), 0x8664u) << "exactly up to the machine field";
}

TEST(Diagnostics, LinesNameSourceVersionArchitectureAndVerdict) {
    char buffer[512];
    // In the order the expected line shows, the fields are the candidate's order character,
    // source, version text, library path, the library's machine, the launcher's machine and the
    // verdict. Only the library's machine is printed.
    CandidateNote note{'7', "HKLM\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI", "21.0.2",
                       "C:\\Temurin\\bin\\server\\jvm.dll", peMachineI386, peMachineAmd64,
                       candidateOtherArchitecture};
    EXPECT_STREQ(formatCandidateNote(buffer, sizeof buffer, note),
                 "candidate 7 HKLM\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI: version \"21.0.2\", "
                 "library \"C:\\Temurin\\bin\\server\\jvm.dll\", architecture x86 (32-bit): refused: jvm.dll is "
                 "built for another architecture\n");
    CandidateNote refused{'6', "HKCU\\SOFTWARE\\JavaSoft\\JDK\\11", "11", "", peMachineUnknown, peMachineAmd64,
                          candidateBelowMinimum};
    // An unknown machine prints as "-" and an empty library as two quotes.
    EXPECT_STREQ(formatCandidateNote(buffer, sizeof buffer, refused),
                 "candidate 6 HKCU\\SOFTWARE\\JavaSoft\\JDK\\11: version \"11\", library \"\", architecture -: "
                 "refused: older than the minimum version\n");
    // Each limit is printed in hex with the Java version it means; a maximum of 0 prints as
    // "none".
    EXPECT_STREQ(formatSearchHeader(buffer, sizeof buffer, "0867", 0x00010011, 0, peMachineAmd64),
                 "search: order \"0867\", minimum 0x00010011 (Java 17), maximum none, launcher x86_64 (64-bit)\n");
    EXPECT_STREQ(formatSearchHeader(buffer, sizeof buffer, "", 0x00010008, 0x00150000, peMachineI386),
                 "search: order \"\", minimum 0x00010008 (Java 8), maximum 0x00150000 (Java 21), launcher x86 "
                 "(32-bit)\n");
    // A line too long for the buffer is cut, never overrun.
    std::string longSource(1000, 's');
    note.source = longSource.c_str();
    char small[64];
    // A 1000-byte source in a 64-byte buffer gives exactly 63 characters, so the buffer is filled
    // up to its terminator.
    EXPECT_EQ(std::string(formatCandidateNote(small, sizeof small, note)).size(), sizeof small - 1);
    // A machine value with no name is printed in hex.
    EXPECT_STREQ(peMachineName(0x01c4, buffer, sizeof buffer), "machine 0x01c4");
}

} // namespace
