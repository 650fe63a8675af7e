#include <gtest/gtest.h>

#include "tests/wrap/pe_fixture.h"
#include "tools/wrap/pe_image.h"
#include "tools/wrap/wrap_error.h"

namespace {

std::vector<unsigned char> flatten(const PeOutput& output) {
    std::vector<unsigned char> bytes;
    for (const auto& [data, size] : output.pieces) bytes.insert(bytes.end(), data, data + size);
    return bytes;
}

// The checksum as the image help library defines it, over one buffer.
uint32_t referenceChecksum(std::vector<unsigned char> file, size_t checksumOffset) {
    putAt(file, checksumOffset, 0, 4);
    uint32_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return ((sum & 0xFFFF) + (sum >> 16)) + static_cast<uint32_t>(file.size());
}

bool sameResources(const ResourceList& a, const ResourceList& b) {
    if (a.size() != b.size()) return false;
    for (const Resource& resource : a) {
        bool found = false;
        for (const Resource& other : b) {
            found = found || (sameKey(resource.type, other.type) && sameKey(resource.name, other.name) &&
                              resource.language == other.language && resource.data == other.data);
        }
        if (!found) return false;
    }
    return true;
}

class PeRewrite : public ::testing::TestWithParam<bool> {};

TEST_P(PeRewrite, GrownResourcesKeepTheRestOfTheImage) {
    PeFixtureOptions options;
    options.wide = GetParam();
    options.overlay = {'t', 'a', 'i', 'l'};
    std::vector<unsigned char> input = makePeFixture(launcherResources(), options);
    PeImage image;
    ASSERT_TRUE(parsePeImage(input, "in.exe", &image)) << wrapErrorText();
    EXPECT_TRUE(sameResources(image.resources, launcherResources()));

    ResourceList resources = image.resources;
    Resource named = makeResource(0, 7, {9, 9, 9});
    named.type.named = true;
    named.type.name = u"MUI";
    resources.push_back(named);
    resources.push_back(makeResource(rcdataType, 16000, std::vector<unsigned char>(70001, 0xAB)));
    PeOutput output;
    ASSERT_TRUE(buildPeOutput(image, resources, &output)) << wrapErrorText();
    std::vector<unsigned char> bytes = flatten(output);
    ASSERT_EQ(bytes.size(), output.size);

    PeImage rewritten;
    ASSERT_TRUE(parsePeImage(bytes, "out.exe", &rewritten)) << wrapErrorText();
    EXPECT_TRUE(sameResources(rewritten.resources, resources));

    // Code unchanged and in place; relocations unchanged, moved past the
    // grown resources, and the data directory follows them.
    const PeSection& text = rewritten.sections[0];
    EXPECT_TRUE(std::equal(input.begin() + 0x400, input.begin() + 0x600, bytes.begin() + text.rawOffset));
    const PeSection& reloc = rewritten.sections[2];
    const PeSection& rsrc = rewritten.sections[1];
    EXPECT_GE(reloc.virtualAddress, rsrc.virtualAddress + rsrc.virtualSize);
    EXPECT_EQ(reloc.virtualAddress % 0x1000, 0u);
    EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize);
    EXPECT_EQ(rsrc.rawSize % 0x200, 0u);
    // The resources start on a page of the file, so that a loader can map
    // them instead of copying them.
    EXPECT_EQ(rsrc.rawOffset % 0x1000, 0u);
    EXPECT_EQ(dataDirectoryRva(rewritten, relocationDirectory), reloc.virtualAddress);
    EXPECT_EQ(dataDirectorySize(rewritten, relocationDirectory), 0x40u);
    EXPECT_EQ(dataDirectorySize(rewritten, resourceDirectory), rsrc.virtualSize);
    EXPECT_EQ(bytes[reloc.rawOffset], 0x5A);

    size_t optional = rewritten.optionalHeader;
    EXPECT_EQ(readU32(&bytes[optional + 56]), reloc.virtualAddress + 0x1000) << "SizeOfImage";
    EXPECT_EQ(readU32(&bytes[optional + 8]), 0x1234u + rsrc.rawSize - image.sections[1].rawSize) << "initialized data";
    EXPECT_EQ(readU32(&bytes[optional + 64]), referenceChecksum(bytes, optional + 64));
    EXPECT_EQ(readU32(&bytes[0x80 + 8]), 0x5F5E100u) << "link time kept";
    EXPECT_TRUE(std::equal(bytes.end() - 4, bytes.end(), options.overlay.begin())) << "overlay kept at the end";
}

INSTANTIATE_TEST_SUITE_P(BothArchitectures, PeRewrite, ::testing::Values(false, true));

TEST(PeRewriteSignature, ASignatureIsDroppedSinceItNoLongerMatches) {
    PeFixtureOptions options;
    options.overlay = std::vector<unsigned char>(64, 0x30);
    options.overlayIsSignature = true;
    PeImage image;
    ASSERT_TRUE(parsePeImage(makePeFixture(launcherResources(), options), "signed.exe", &image));
    ResourceList resources = image.resources;
    PeOutput output;
    ASSERT_TRUE(buildPeOutput(image, resources, &output));
    std::vector<unsigned char> bytes = flatten(output);
    PeImage rewritten;
    ASSERT_TRUE(parsePeImage(bytes, "out.exe", &rewritten));
    EXPECT_EQ(dataDirectoryRva(rewritten, securityDirectory), 0u);
    const PeSection& last = rewritten.sections.back();
    EXPECT_EQ(bytes.size(), last.rawOffset + last.rawSize);
}

// Found by tests/fuzz (corpus/pe_image/regression-signature-past-end): a
// signature entry that points past the end of the file made the output read
// past the input. What follows the last section is kept up to the file's end.
TEST(PeRewriteSignature, ASignatureEntryPastTheEndReadsNothingPastTheFile) {
    PeFixtureOptions options;
    options.overlay = std::vector<unsigned char>(64, 0x30);
    options.overlayIsSignature = true;
    std::vector<unsigned char> file = makePeFixture(launcherResources(), options);
    const size_t securityEntry = 0x80 + 24 + 96 + 4 * 8;
    putAt(file, securityEntry, 0xFFF9FFF6u, 4);
    PeImage image;
    ASSERT_TRUE(parsePeImage(file, "signed.exe", &image));
    ResourceList resources = image.resources;
    PeOutput output;
    ASSERT_TRUE(buildPeOutput(image, resources, &output));
    std::vector<unsigned char> bytes = flatten(output);
    ASSERT_EQ(bytes.size(), output.size);
    EXPECT_TRUE(std::equal(bytes.end() - 64, bytes.end(), options.overlay.begin())) << "the bytes after the sections kept";
    PeImage rewritten;
    ASSERT_TRUE(parsePeImage(bytes, "out.exe", &rewritten));
    EXPECT_EQ(dataDirectoryRva(rewritten, securityDirectory), 0u);
}

TEST(PeChecksum, PiecesOfOddLengthSumLikeOneBuffer) {
    std::vector<unsigned char> file(1001);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<unsigned char>(i * 7 + 3);
    for (size_t split : {size_t{1}, size_t{215}, size_t{216}, size_t{217}, size_t{218}, size_t{500}}) {
        std::vector<std::pair<const unsigned char*, size_t>> pieces = {{file.data(), split},
                                                                        {file.data() + split, file.size() - split}};
        EXPECT_EQ(peChecksum(pieces, 216), referenceChecksum(file, 216)) << split;
    }
}

struct BadImage {
    const char* what;
    void (*damage)(std::vector<unsigned char>&);
    const char* message;
};

const BadImage badImages[] = {
    {"not MZ", [](std::vector<unsigned char>& f) { f[0] = 'X'; }, "no MZ header"},
    {"no PE signature", [](std::vector<unsigned char>& f) { f[0x80] = 'X'; }, "no PE header"},
    {"header past the end", [](std::vector<unsigned char>& f) { putAt(f, 60, 0xFFFFFF, 4); }, "no PE header"},
    {"unknown optional header", [](std::vector<unsigned char>& f) { putAt(f, 0x98, 0x999, 2); }, "unknown optional header"},
    {"too many sections", [](std::vector<unsigned char>& f) { putAt(f, 0x86, 0xFFFF, 2); }, "section"},
    {"section past the end", [](std::vector<unsigned char>& f) { putAt(f, 0x178 + 40 + 16, 0x7FFFFFFF, 4); }, "past the end"},
    {"section over the headers", [](std::vector<unsigned char>& f) { putAt(f, 0x178 + 20, 0x100, 4); }, "overlaps the headers"},
    {"resources sharing their bytes",
     [](std::vector<unsigned char>& f) {
         // The last section grows to 4 KiB, and every data entry names all of it.
         f.resize(0x800 + 0x1000, 0);
         putAt(f, 0x178 + 2 * 40 + 8, 0x1000, 4);
         putAt(f, 0x178 + 2 * 40 + 16, 0x1000, 4);
         size_t leaf = 0x600 + 16 + 3 * 8 + 3 * (16 + 8) + 3 * (16 + 8);
         for (int i = 0; i < 3; ++i) {
             putAt(f, leaf + 16 * i, 0x3000, 4);
             putAt(f, leaf + 16 * i + 4, 0x1000, 4);
         }
     },
     "damaged"},
    // Found by tests/fuzz: a file alignment of 4 GB asked for 4 GB of zeros.
    {"file alignment of 4 GB", [](std::vector<unsigned char>& f) { putAt(f, 0xBC, 0xFFFFFE00, 4); }, "alignment"},
    {"file alignment not a power of two", [](std::vector<unsigned char>& f) { putAt(f, 0xBC, 0x300, 4); }, "alignment"},
    {"file alignment below 512", [](std::vector<unsigned char>& f) { putAt(f, 0xBC, 0x100, 4); }, "alignment"},
    {"section alignment below the file's", [](std::vector<unsigned char>& f) { putAt(f, 0xB8, 0x100, 4); }, "alignment"},
    {"section alignment of 2 GB", [](std::vector<unsigned char>& f) { putAt(f, 0xB8, 0x80000000, 4); }, "alignment"},
    // Found by tests/fuzz: the code section's bytes ran into the resources'.
    {"sections overlap in the file", [](std::vector<unsigned char>& f) { putAt(f, 0x178 + 16, 0x300, 4); }, "overlap"},
    // Found by tests/fuzz: a first section whose addresses covered the others
    // took the new resources' data, and the rewritten image could not be read.
    {"sections overlap in memory", [](std::vector<unsigned char>& f) { putAt(f, 0x178 + 8, 0x1800, 4); }, "overlap in memory"},
    {"no resource directory", [](std::vector<unsigned char>& f) { putAt(f, 0x98 + 96 + 16, 0, 4); }, "no resource section"},
    {"resource entry count too large", [](std::vector<unsigned char>& f) { putAt(f, 0x600 + 14, 0xFFFF, 2); }, "damaged"},
    {"subdirectory out of the section",
     [](std::vector<unsigned char>& f) { putAt(f, 0x600 + 20, 0x8FFFFFF0, 4); }, "damaged"},
    {"data outside the image",
     [](std::vector<unsigned char>& f) {
         // The first data entry follows the three directory levels of three resources.
         size_t leaf = 0x600 + 16 + 3 * 8 + 3 * (16 + 8) + 3 * (16 + 8);
         putAt(f, leaf, 0x7FFF0000, 4);
     },
     "damaged"},
};

TEST(PeParse, DamagedImagesAreRefusedWithAReason) {
    for (const BadImage& bad : badImages) {
        std::vector<unsigned char> file = makePeFixture(launcherResources());
        bad.damage(file);
        clearWrapError();
        PeImage image;
        EXPECT_FALSE(parsePeImage(file, "bad.exe", &image)) << bad.what;
        EXPECT_NE(wrapErrorText().find("bad.exe"), std::string::npos) << bad.what;
        EXPECT_NE(wrapErrorText().find(bad.message), std::string::npos) << bad.what << ": " << wrapErrorText();
    }
}

TEST(PeParse, ResourcesThatCannotGrowAreRefused) {
    PeFixtureOptions options;
    options.relocationsLast = false;
    clearWrapError();
    PeImage image;
    EXPECT_FALSE(parsePeImage(makePeFixture(launcherResources(), options), "odd.exe", &image));
    EXPECT_NE(wrapErrorText().find("not at the end"), std::string::npos) << wrapErrorText();
}

TEST(PeParse, TruncatedFilesNeverReadPastTheEnd) {
    std::vector<unsigned char> file = makePeFixture(launcherResources());
    for (size_t length = 0; length < file.size(); length += 37) {
        PeImage image;
        clearWrapError();
        parsePeImage(std::vector<unsigned char>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)),
                     "cut.exe", &image);
    }
}

} // namespace
