/*
 * Checks the packed runtime format end to end. A small writer built on writeRuntimeHeader and
 * writeRuntimeFileHeader lays out a header followed by file entries, and openRuntime,
 * nextRuntimeFile and unpackRuntimeFile read them back into strings through a RuntimeInflater. The
 * reader has to be opened before files are walked. Each file's bytes reach a callback in pieces no
 * larger than the caller's buffer. The tests also pin which names count as safe, that every kind
 * of damage shows up as a damaged step or a failed unpack rather than as a file, and how the ready
 * marker's lines parse.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "runtime/runtime_format.h"
#include "runtime/runtime_inflate.h"
#include "runtime/runtime_marker.h"
#include "util/sha256.h"

namespace {

TEST(RuntimeNames, OnlyRelativePathsOfPlainNames) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"release", true},
        {"bin\\server\\jvm.dll", true},
        {"legal\\java.base\\ASSEMBLY_EXCEPTION", true},
        {"lib\\security\\default.policy", true},
        {"", false},
        {"\\bin\\jvm.dll", false},
        {"bin\\", false},
        {"bin\\\\jvm.dll", false},
        {"C:\\Windows\\evil.dll", false},
        {"C:evil.dll", false},
        {"..\\..\\evil.dll", false},
        {"bin\\..\\..\\evil.dll", false},
        {"lib\\modules:stream", false},
        {"bin/server/jvm.dll", false},
        {"lib\\aux.dll", false},
        {"lib\\COM1", false},
        {"lib\\trailing.", false},
        {"lib\\trailing ", false},
        {"lib\\tab\there", false},
        {"lib\\wild*", false},
    };
    // Each name is checked with its explicit length, and a failure prints the name so the broken
    // case shows.
    for (const auto& c : cases) EXPECT_EQ(isSafeRuntimeName(c.name, strlen(c.name)), c.safe) << c.name;
    // Exactly runtimeNameCapacity characters, cut into 100-character components by a backslash at
    // indices 100, 201, 302 and so on, is the longest accepted name; appending one more character
    // must make it too long.
    std::string longest(runtimeNameCapacity, 'a');
    for (size_t i = 100; i < longest.size(); i += 101) longest[i] = '\\';
    EXPECT_TRUE(isSafeRuntimeName(longest.c_str(), longest.size()));
    longest += "a";
    EXPECT_FALSE(isSafeRuntimeName(longest.c_str(), longest.size()));
}

// Compresses text as raw deflate, since negative window bits mean no zlib header or trailer, at
// level 9 in a single Z_FINISH call. The output is sized by deflateBound so one call can finish,
// then shrunk to total_out.
std::vector<unsigned char> deflated(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(text.size())));
    stream.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// One entry to write. method and size go into its header and stored is the body exactly as
// written. Because unpacked defaults to empty, a piece that leaves it out carries the digest of no
// bytes.
struct Piece {
    std::string name;
    unsigned char method;
    uint32_t size;
    std::vector<unsigned char> stored;
    std::string unpacked = "";  // what its digest is of
};

// Reserves room for the header first, appends each piece's file header and body after it, and
// writes the header last. count is the file count put in the header; it may differ from the number
// of pieces, so miscounted images can be built.
std::vector<unsigned char> runtimeOf(const std::vector<Piece>& pieces, uint32_t count) {
    std::vector<unsigned char> out(runtimeHeaderSize);
    for (const Piece& piece : pieces) {
        size_t at = out.size();
        out.resize(at + runtimeFileHeaderSize(piece.name.size()) + piece.stored.size());
        unsigned char sha256[sha256Size];
        sha256Of(piece.unpacked.data(), piece.unpacked.size(), sha256);
        // writeRuntimeFileHeader returns where the body begins, and the stored bytes are copied
        // there; the buffer was already grown to fit both.
        unsigned char* body = writeRuntimeFileHeader(out.data() + at, piece.name.c_str(), piece.name.size(),
                                                     piece.method, piece.size,
                                                     static_cast<uint32_t>(piece.stored.size()), sha256);
        memcpy(body, piece.stored.data(), piece.stored.size());
    }
    RuntimeHeader header{};
    header.machine = 0x8664;
    header.fileCount = count;
    header.digest = 0x0123456789ABCDEFull;
    strcpy(header.version, "17.0.9");
    writeRuntimeHeader(out.data(), header);
    return out;
}

// Sink for unpackRuntimeFile: appends each piece to the std::string given as context and returns
// true so unpacking goes on.
bool appendPiece(void* context, const unsigned char* bytes, size_t size) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), size);
    return true;
}

// Lowercase hex, two digits per byte; pair holds the two digits and snprintf's terminator.
std::string hex(const unsigned char* bytes, size_t size) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// Reads every file and unpacks it in small pieces; the texts, or "damaged".
std::vector<std::string> unpackAll(const std::vector<unsigned char>& data) {
    RuntimeHeader header;
    RuntimeReader reader;
    if (!openRuntime(data.data(), data.size(), &header, &reader)) return {"no header"};
    std::vector<std::string> texts;
    RuntimeInflater* inflater = newRuntimeInflater();
    // Seven bytes forces every file longer than that to arrive in several pieces, so output
    // spanning piece edges is exercised.
    unsigned char buffer[7];
    RuntimeFile file;
    RuntimeStep step;
    // Walking stops at the first step that is not a file. A file whose unpack fails is recorded as
    // "name damaged" and the walk continues, while a damaged step adds a lone "damaged" after the
    // files already read.
    while ((step = nextRuntimeFile(&reader, &file)) == RuntimeStep::file) {
        std::string text;
        bool whole = unpackRuntimeFile(inflater, file, buffer, sizeof buffer, appendPiece, &text);
        texts.push_back(whole ? std::string(file.name) + "=" + text : std::string(file.name) + " damaged");
    }
    freeRuntimeInflater(inflater);
    if (step == RuntimeStep::damaged) texts.push_back("damaged");
    return texts;
}

TEST(RuntimeFormat, ReadsBackWhatWasWritten) {
    const std::string text = "a text that repeats, a text that repeats, a text that repeats";
    // The stored file's size 3 matches its three body bytes; the empty file is still a deflate
    // stream and must unpack to nothing.
    std::vector<unsigned char> data = runtimeOf({{"release", runtimeStored, 3, {'J', '1', '7'}, "J17"},
                                                 {"lib\\modules", runtimeDeflated, static_cast<uint32_t>(text.size()),
                                                  deflated(text), text},
                                                 {"lib\\empty", runtimeDeflated, 0, deflated(""), ""}},
                                                3);
    EXPECT_EQ(unpackAll(data), (std::vector<std::string>{"release=J17", "lib\\modules=" + text, "lib\\empty="}));
    RuntimeHeader header;
    RuntimeReader reader;
    ASSERT_TRUE(openRuntime(data.data(), data.size(), &header, &reader));
    // Each file's SHA-256 of its unpacked bytes (of "J17" and of nothing as
    // sha256sum gives them).
    std::vector<std::string> digests;
    // Walking a copy leaves reader where openRuntime put it.
    RuntimeReader files = reader;
    RuntimeFile file;
    while (nextRuntimeFile(&files, &file) == RuntimeStep::file) digests.push_back(hex(file.sha256, sha256Size));
    unsigned char textDigest[sha256Size];
    sha256Of(text.data(), text.size(), textDigest);
    EXPECT_EQ(digests, (std::vector<std::string>{
                           "366f973463c4c2daa901dc275e44ca6c9f593b0a1e86a57f774293236c546ebb",
                           hex(textDigest, sha256Size),
                           "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}));
    EXPECT_EQ(header.machine, 0x8664u);
    EXPECT_EQ(header.digest, 0x0123456789ABCDEFull);
    EXPECT_STREQ(header.version, "17.0.9");
    // Sixteen hex digits for the 64-bit digest plus the terminator; leading zeros are kept and
    // letters come out lowercase.
    char name[17];
    runtimeDigestName(header.digest, name);
    EXPECT_STREQ(name, "0123456789abcdef");
}

TEST(RuntimeFormat, DamagedDataIsNeverTakenForFiles) {
    const std::string text = "unpacked bytes, unpacked bytes, unpacked bytes";
    std::vector<unsigned char> packed = deflated(text);
    uint32_t size = static_cast<uint32_t>(text.size());
    // Dropping the last byte cuts the only file's one-byte body.
    std::vector<unsigned char> cut = runtimeOf({{"a", runtimeStored, 1, {'x'}}}, 1);
    cut.pop_back();
    std::vector<unsigned char> trailing = runtimeOf({{"a", runtimeStored, 1, {'x'}}}, 1);
    // One stray byte follows the last file, so the file reads but the walk then ends damaged.
    trailing.push_back(0);
    std::vector<unsigned char> noMagic = runtimeOf({}, 0);
    // Changing the first byte is enough for openRuntime to refuse the image.
    noMagic[0] = 'X';
    // The format before each file carried its digest.
    std::vector<unsigned char> older = runtimeOf({{"a", runtimeStored, 1, {'x'}}}, 1);
    older[3] = '1';
    // Cut inside the last file's digest.
    std::vector<unsigned char> cutDigest = runtimeOf({{"a", runtimeStored, 1, {'x'}, "x"}}, 1);
    cutDigest.resize(cutDigest.size() - 2);
    // An expected lone "damaged" means nextRuntimeFile refused the entry itself, while "a damaged"
    // means the entry was listed but its unpack failed. The deflated body unpacks to exactly size
    // bytes, so a header claiming size - 1 or size + 1 must fail.
    const struct {
        const char* what;
        std::vector<unsigned char> data;
        std::vector<std::string> expected;
    } cases[] = {
        {"no magic", noMagic, {"no header"}},
        {"the format without digests", older, {"no header"}},
        {"cut in the last file's digest", cutDigest, {"damaged"}},
        {"shorter than a header", std::vector<unsigned char>(noMagic.begin(), noMagic.begin() + 40), {"no header"}},
        {"cut in the last file", cut, {"damaged"}},
        {"bytes after the last file", trailing, {"a=x", "damaged"}},
        {"more files counted than stored", runtimeOf({{"a", runtimeStored, 1, {'x'}}}, 2), {"a=x", "damaged"}},
        {"an unsafe name", runtimeOf({{"..\\evil.dll", runtimeStored, 1, {'x'}}}, 1), {"damaged"}},
        {"the cache's ready marker", runtimeOf({{"Kestrel-Ready", runtimeStored, 1, {'x'}}}, 1), {"damaged"}},
        {"the cache's unpacking lock", runtimeOf({{"kestrel-unpacking", runtimeStored, 1, {'x'}}}, 1), {"damaged"}},
        {"an unknown method", runtimeOf({{"a", 7, 1, {'x'}}}, 1), {"damaged"}},
        {"stored with another size", runtimeOf({{"a", runtimeStored, 2, {'x'}}}, 1), {"damaged"}},
        {"unpacks to more than its size", runtimeOf({{"a", runtimeDeflated, size - 1, packed}}, 1), {"a damaged"}},
        {"unpacks to less than its size", runtimeOf({{"a", runtimeDeflated, size + 1, packed}}, 1), {"a damaged"}},
        {"a cut stream", runtimeOf({{"a", runtimeDeflated, size, {packed.begin(), packed.end() - 2}}}, 1),
         {"a damaged"}},
        {"no deflate stream", runtimeOf({{"a", runtimeDeflated, 4, {0xFF, 0xFF, 0xFF, 0xFF}}}, 1), {"a damaged"}},
    };
    for (const auto& c : cases) EXPECT_EQ(unpackAll(c.data), c.expected) << c.what;
}

// The ready marker's lines read back; anything else is damage, never a file.
TEST(RuntimeMarker, LinesReadBackAndDamageIsNeverAFile) {
    // Each line is a decimal size, one space and a name, ended by a newline; 4294967295, the
    // largest uint32, is accepted.
    std::string text = "16384 bin\\server\\jvm.dll\n0 lib\\modules\n4294967295 release\n";
    const char* at = text.data();
    std::vector<std::pair<uint32_t, std::string>> read;
    MarkerLine line;
    MarkerStep step;
    // nextMarkerLine moves at past each line it reads and reports end once the text is used up.
    while ((step = nextMarkerLine(&at, text.data() + text.size(), &line)) == MarkerStep::line) {
        read.emplace_back(line.size, std::string(line.name, line.nameLength));
    }
    EXPECT_EQ(step, MarkerStep::end);
    EXPECT_EQ(read, (std::vector<std::pair<uint32_t, std::string>>{
                        {16384, "bin\\server\\jvm.dll"}, {0, "lib\\modules"}, {4294967295u, "release"}}));

    // Each text breaks one rule: no newline, no size, a leading space, no separating space, an
    // empty name, a size one past 32 bits, a size far past it, a sign, and a NUL inside the name,
    // kept by giving the length 6.
    for (const std::string& bytes :
         {std::string("12 release"), std::string("release\n"), std::string(" release\n"), std::string("12release\n"),
          std::string("12 \n"), std::string("4294967296 a\n"), std::string("99999999999 a\n"), std::string("-1 a\n"),
          std::string("1 a\0b\n", 6)}) {
        const char* from = bytes.data();
        EXPECT_EQ(nextMarkerLine(&from, bytes.data() + bytes.size(), &line), MarkerStep::damaged) << bytes;
    }
}

TEST(RuntimeMarker, AWarmStartChecksWhatEveryStartLoads) {
    // These three are checked at a warm start; a bare folder, a name that only begins like one of
    // them, and other runtime files are not.
    for (const char* name : {"bin\\server\\jvm.dll", "bin\\java.dll", "lib\\modules"}) {
        EXPECT_TRUE(isCheckedAtStart(name, strlen(name))) << name;
    }
    for (const char* name : {"bin", "lib\\modules.bak", "lib\\security\\cacerts", "legal\\java.base\\LICENSE", "release"}) {
        EXPECT_FALSE(isCheckedAtStart(name, strlen(name))) << name;
    }
}

} // namespace
