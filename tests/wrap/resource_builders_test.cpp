#include <gtest/gtest.h>

#include <algorithm>

#include "tests/wrap/pe_fixture.h"
#include "tools/wrap/resource_builders.h"
#include "tools/wrap/wrap_error.h"

namespace {

TEST(StringTables, AValueReplacesItsSlotAndKeepsTheOthersOfTheBlock) {
    ResourceList list = launcherResources();
    putStringTableText(list, 1030, u"neighbour", 0x407);
    putStringTableText(list, 1024, u"0x00010008", 0x407);
    std::u16string text;
    ASSERT_TRUE(readStringTableText(list, 1024, &text));
    EXPECT_EQ(text, u"0x00010008");
    ASSERT_TRUE(readStringTableText(list, 1030, &text));
    EXPECT_EQ(text, u"neighbour");
    // The block keeps the language it had.
    EXPECT_EQ(findResource(list, stringType, 65)->language, 0x409);

    putStringTableText(list, 1920, u"Nur als Dienst.", 0x407);
    const Resource* block = findResource(list, stringType, 121);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->language, 0x407);
    EXPECT_FALSE(readStringTableText(list, 1900, &text));
}

std::vector<unsigned char> icoFile(const std::vector<int>& sizes) {
    std::vector<unsigned char> ico;
    appendU16(ico, 0);
    appendU16(ico, 1);
    appendU16(ico, static_cast<uint16_t>(sizes.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * sizes.size());
    for (int size : sizes) {
        ico.push_back(static_cast<unsigned char>(size));
        ico.push_back(static_cast<unsigned char>(size));
        ico.push_back(0);
        ico.push_back(0);
        appendU16(ico, 1);
        appendU16(ico, 32);
        appendU32(ico, static_cast<uint32_t>(size));
        appendU32(ico, offset);
        offset += static_cast<uint32_t>(size);
    }
    for (int size : sizes) ico.insert(ico.end(), static_cast<size_t>(size), static_cast<unsigned char>(size));
    return ico;
}

TEST(Icons, TheGroupReplacesTheOldImagesAndNamesItsOwn) {
    ResourceList list;
    ASSERT_TRUE(putIconGroup(list, icoFile({16, 32}), 1, 0x409, "old.ico"));
    list.push_back(makeResource(iconType, 9, {1}));  // another group's image stays
    ASSERT_TRUE(putIconGroup(list, icoFile({16, 32, 48}), 1, 0x409, "new.ico"));
    const Resource* group = findResource(list, groupIconType, 1);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->data.size(), 6u + 3 * 14);
    EXPECT_EQ(readU16(&group->data[4]), 3);
    for (int i = 0; i < 3; ++i) {
        uint16_t id = readU16(&group->data[6 + 14 * i + 12]);
        const Resource* image = findResource(list, iconType, id);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->data.size(), readU32(&group->data[6 + 14 * i + 8]));
        EXPECT_EQ(image->data[0], group->data[6 + 14 * i]);
    }
    size_t images = 0;
    for (const Resource& r : list) images += r.type.id == iconType ? 1 : 0;
    EXPECT_EQ(images, 4u);
}

TEST(Icons, DamagedFilesAreRefused) {
    std::vector<unsigned char> pastTheEnd = icoFile({16});
    putAt(pastTheEnd, 6 + 12, 5000, 4);
    for (const auto& bad : {std::vector<unsigned char>{1, 2, 3}, icoFile({}), pastTheEnd}) {
        ResourceList list;
        clearWrapError();
        EXPECT_FALSE(putIconGroup(list, bad, 1, 0x409, "bad.ico"));
        EXPECT_EQ(wrapErrorText(), "bad.ico: not a valid .ico file");
    }
}

// A .bmp file: file header, info header of headerSize bytes, colourCount
// table entries, gap bytes, then pixelBytes bytes of pixels (all 7).
struct BmpShape {
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t colourCount = 0;
    size_t gap = 0;
    long pixelBytes = -1;  // -1: exactly what the rows need
};

std::vector<unsigned char> makeBmp(const BmpShape& shape) {
    size_t table = shape.colourCount * 4 + (shape.compression == 3 ? 12 : 0);
    size_t rowBytes = (static_cast<size_t>(shape.width > 0 ? shape.width : 0) * shape.bitCount + 31) / 32 * 4;
    size_t pixels = shape.pixelBytes >= 0 ? static_cast<size_t>(shape.pixelBytes)
                                          : rowBytes * static_cast<size_t>(shape.height < 0 ? -shape.height : shape.height);
    std::vector<unsigned char> bmp = {'B', 'M'};
    appendU32(bmp, 0);
    appendU32(bmp, 0);
    appendU32(bmp, static_cast<uint32_t>(14 + shape.headerSize + table + shape.gap));
    appendU32(bmp, shape.headerSize);
    appendU32(bmp, static_cast<uint32_t>(shape.width));
    appendU32(bmp, static_cast<uint32_t>(shape.height));
    appendU16(bmp, 1);
    appendU16(bmp, shape.bitCount);
    appendU32(bmp, shape.compression);
    appendU32(bmp, shape.compression == 1 || shape.compression == 2 ? static_cast<uint32_t>(pixels) : 0);
    bmp.resize(14 + 32, 0);
    appendU32(bmp, shape.colourCount);
    bmp.resize(14 + shape.headerSize + table, 0);
    bmp.resize(bmp.size() + shape.gap, 0xEE);
    bmp.resize(bmp.size() + pixels, 7);
    return bmp;
}

TEST(Bitmaps, StoredAsTheLauncherLoadsThemOrRefused) {
    struct Case {
        const char* name;
        BmpShape shape;
        size_t storedSize;  // 0: refused
        const char* error;
    };
    const Case cases[] = {
        {"24-bit", {2, 2, 24}, 40 + 16, ""},
        {"8-bit with its table", {3, 1, 8, 0, 40, 256}, 40 + 1024 + 4, ""},
        {"8-bit with a short table", {3, 1, 8, 0, 40, 16}, 40 + 64 + 4, ""},
        {"top-down", {2, -2, 24}, 40 + 16, ""},
        {"32-bit with alpha", {2, 2, 32}, 40 + 16, ""},
        {"32-bit bit fields", {2, 2, 32, 3}, 40 + 12 + 16, ""},
        {"a gap before the pixels", {2, 2, 24, 0, 40, 0, 16}, 40 + 16, ""},
        {"version 5 header", {2, 2, 24, 0, 124}, 124 + 16, ""},
        {"run-length 8-bit", {4, 4, 8, 1, 40, 256, 0, 10}, 40 + 1024 + 10, ""},
        {"PNG inside", {2, 2, 0, 5}, 0, "splash.bmp: holds a compressed (JPEG or PNG) image; save it as an uncompressed .bmp"},
        {"7 bits per pixel", {2, 2, 7}, 0, "splash.bmp: 7 bits per pixel in this layout cannot be shown; save it as a 24-bit .bmp"},
        {"top-down run-length", {4, -4, 8, 1, 40, 256, 0, 10}, 0,
         "splash.bmp: 8 bits per pixel in this layout cannot be shown; save it as a 24-bit .bmp"},
        {"no width", {0, 2, 24}, 0, "splash.bmp: the image is empty"},
        {"huge", {9000, 2, 24}, 0, "splash.bmp: 9000 x 2 pixels is too large for a splash (at most 8192 per side)"},
        {"pixels cut short", {2, 2, 24, 0, 40, 0, 0, 15}, 0, "splash.bmp: the file is cut short or damaged"},
        {"unknown header", {2, 2, 24, 0, 20}, 0, "splash.bmp: not a .bmp file"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<unsigned char> bmp = makeBmp(test.shape);
        ResourceList list;
        clearWrapError();
        bool stored = putBitmap(list, bmp, 8000, 0x409, "splash.bmp");
        EXPECT_EQ(stored, test.storedSize != 0) << wrapErrorText();
        if (!stored) {
            EXPECT_EQ(wrapErrorText(), test.error);
            continue;
        }
        const std::vector<unsigned char>& data = findResource(list, bitmapType, 8000)->data;
        ASSERT_EQ(data.size(), test.storedSize);
        // The header comes first (rows stored bottom up), the pixels last,
        // and nothing of a gap.
        std::vector<unsigned char> header(bmp.begin() + 14, bmp.begin() + 14 + 40);
        if (test.shape.height < 0) putU32(&header[8], static_cast<uint32_t>(-test.shape.height));
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + 40, header.begin()));
        EXPECT_EQ(data.back(), 7);
        EXPECT_EQ(std::count(data.begin(), data.end(), 0xEE), 0);
    }

    std::vector<unsigned char> pixelsOffsetInHeader = makeBmp({2, 2, 24});
    putU32(&pixelsOffsetInHeader[10], 20);
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G'};
    png.resize(80);
    // Top-down rows are stored bottom up.
    std::vector<unsigned char> topDown = makeBmp({1, -2, 24});
    topDown[14 + 40] = 1;
    topDown[14 + 40 + 4] = 2;
    ResourceList flipped;
    ASSERT_TRUE(putBitmap(flipped, topDown, 8000, 0x409, "splash.bmp"));
    const std::vector<unsigned char>& rows = findResource(flipped, bitmapType, 8000)->data;
    EXPECT_EQ(rows[40], 2);
    EXPECT_EQ(rows[44], 1);

    const std::pair<std::vector<unsigned char>, const char*> damaged[] = {
        {pixelsOffsetInHeader, "splash.bmp: the file is cut short or damaged"},
        {png, "splash.bmp: not a .bmp file"},
        {{'B', 'M', 0}, "splash.bmp: not a .bmp file"},
    };
    for (const auto& test : damaged) {
        ResourceList list;
        clearWrapError();
        EXPECT_FALSE(putBitmap(list, test.first, 8000, 0x409, "splash.bmp"));
        EXPECT_EQ(wrapErrorText(), test.second);
    }
}

TEST(VersionNumbers, UpToFourNumbersOfSixteenBits) {
    struct Case { const char* text; bool ok; uint16_t number[4]; };
    const Case cases[] = {
        {"1", true, {1, 0, 0, 0}},        {"1.2.3", true, {1, 2, 3, 0}},  {"65535.0.0.1", true, {65535, 0, 0, 1}},
        {"65536", false, {}},             {"1.2.3.4.5", false, {}},      {"1..2", false, {}},
        {"", false, {}},                  {"1.2-beta", false, {}},       {"v1", false, {}},
    };
    for (const Case& c : cases) {
        uint16_t number[4];
        EXPECT_EQ(parseVersionNumber(c.text, number), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(std::equal(number, number + 4, c.number)) << c.text;
        }
    }
}

TEST(VersionNumbers, AProjectVersionGivesItsNumbers) {
    struct Case { const char* text; bool ok; uint16_t number[4]; };
    const Case cases[] = {
        {"3", true, {3, 0, 0, 0}},                 {"1.2.0-SNAPSHOT", true, {1, 2, 0, 0}},
        {"2.0-rc1", true, {2, 0, 0, 0}},           {"1.0.Final", true, {1, 0, 0, 0}},
        {"1.0RC1", true, {1, 0, 0, 0}},            {"1.2.3.4+build.5", true, {1, 2, 3, 4}},
        {"1.2.3.4.5-SNAPSHOT", false, {}},         {"1.0-", false, {}},
        {"1.0.", false, {}},                       {"1.0 beta", false, {}},
        {"SNAPSHOT", false, {}},                   {"70000.0-rc1", false, {}},
        {"1.0.-x", false, {}},                     {"", false, {}},
    };
    for (const Case& c : cases) {
        uint16_t number[4];
        EXPECT_EQ(parseProjectVersion(c.text, number), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(std::equal(number, number + 4, c.number)) << c.text;
        }
    }
}

TEST(VersionResource, StringsReadBackInOrder) {
    VersionInfo info;
    parseVersionNumber("1.2.3.4", info.fileVersion);
    info.strings = {{"ProductName", "Wrap ÜTest"}, {"CompanyName", ""}, {"ProductVersion", "1.2"}};
    std::vector<unsigned char> resource = buildVersionResource(info, 0x409);
    EXPECT_EQ(readU16(resource.data()), resource.size());
    EXPECT_EQ(readU32(&resource[40]), 0xFEEF04BDu);  // after the 16-bit header and the padded key
    EXPECT_EQ(readU32(&resource[48]), 0x00010002u);
    EXPECT_EQ(versionStrings(resource), info.strings);
}

} // namespace
