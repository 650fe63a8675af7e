#include <gtest/gtest.h>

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

TEST(Bitmaps, TheFileHeaderIsDroppedAndOthersRefused) {
    std::vector<unsigned char> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    appendU32(bmp, 40);
    bmp.resize(14 + 40 + 4, 7);
    ResourceList list;
    ASSERT_TRUE(putBitmap(list, bmp, 8000, 0x409, "splash.bmp"));
    EXPECT_EQ(findResource(list, bitmapType, 8000)->data, std::vector<unsigned char>(bmp.begin() + 14, bmp.end()));
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G'};
    png.resize(80);
    clearWrapError();
    EXPECT_FALSE(putBitmap(list, png, 8000, 0x409, "splash.png"));
    EXPECT_EQ(wrapErrorText(), "splash.png: not a .bmp file");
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
