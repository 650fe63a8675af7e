#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace {

struct Item {
    std::string name;
    uint64_t time;
    std::string content;
};

std::vector<unsigned char> build(const std::vector<Item>& items) {
    size_t size = 4;
    for (const Item& item : items) size += archiveEntrySize(item.name.c_str(), static_cast<int32_t>(item.content.size()));
    std::vector<unsigned char> data(size);
    unsigned char* out = writeArchiveCount(data.data(), static_cast<int32_t>(items.size()));
    for (const Item& item : items) {
        out = writeArchiveEntry(out, item.name.c_str(), item.time,
                                reinterpret_cast<const unsigned char*>(item.content.data()),
                                static_cast<int32_t>(item.content.size()));
    }
    EXPECT_EQ(out, data.data() + data.size());
    return data;
}

TEST(ArchiveFormat, RoundTrip) {
    std::vector<Item> items = {{"\\a.jar", 0x01D2C3B4A5968778ull, "PK\x03\x04 content"}, {"\\empty.jar", 1, ""}};
    std::vector<unsigned char> data = build(items);
    ArchiveReader reader;
    ASSERT_TRUE(openArchive(data.data(), data.size(), &reader));
    EXPECT_EQ(reader.count, 2);
    ArchiveEntry entry;
    for (const Item& item : items) {
        ASSERT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::entry);
        EXPECT_EQ(entry.name, item.name);
        EXPECT_EQ(entry.lastWriteTime, item.time);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.content), static_cast<size_t>(entry.size)), item.content);
    }
    EXPECT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::end);
}

TEST(ArchiveFormat, DamagedArchivesAreRefused) {
    std::vector<unsigned char> good = build({{"\\a.jar", 5, "abcdef"}});
    ArchiveEntry entry;
    ArchiveReader reader;
    // Every truncation of the single entry is damage, never a read past the end.
    for (size_t cut = 4; cut < good.size(); ++cut) {
        std::vector<unsigned char> data(good.begin(), good.begin() + static_cast<long>(cut));
        ASSERT_TRUE(openArchive(data.data(), data.size(), &reader));
        EXPECT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::damaged) << cut;
    }
    // A count larger than the entries present.
    std::vector<unsigned char> more = good;
    more[0] = 2;
    ASSERT_TRUE(openArchive(more.data(), more.size(), &reader));
    EXPECT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::entry);
    EXPECT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::damaged);
    // A negative size, and a size past the end.
    for (unsigned char high : {0x80, 0x7F}) {
        std::vector<unsigned char> bad = good;
        bad[good.size() - 6 - 1] = high;
        ASSERT_TRUE(openArchive(bad.data(), bad.size(), &reader));
        EXPECT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::damaged);
    }
    std::vector<unsigned char> tiny = {1, 0, 0};
    EXPECT_FALSE(openArchive(tiny.data(), tiny.size(), &reader));
    std::vector<unsigned char> negative = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(openArchive(negative.data(), negative.size(), &reader));
    EXPECT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::end);
}

// A copy of the archive's next bytes gives the entry when it holds the name
// and fields; shorter, it is cut (the reader stays put), unless it is all
// that is left, which is damage.
TEST(ArchiveFormat, EntryFromACopyOfItsHeader) {
    std::vector<unsigned char> data = build({{"\\a.jar", 7, "abcdef"}, {"\\b.jar", 9, "xyz"}});
    const size_t header = 7 + 12;  // \a.jar, its terminator, time and size
    struct Case {
        size_t window;
        size_t archiveSize;
        ArchiveStep step;
    } cases[] = {{header, data.size(), ArchiveStep::entry},
                 {data.size() - 4, data.size(), ArchiveStep::entry},
                 {header - 1, data.size(), ArchiveStep::cut},
                 {3, data.size(), ArchiveStep::cut},
                 {header - 1, 4 + header - 1, ArchiveStep::damaged}};
    for (const Case& c : cases) {
        ArchiveReader reader;
        ASSERT_TRUE(openArchive(data.data(), c.archiveSize, &reader));
        std::vector<unsigned char> window(data.begin() + 4, data.begin() + 4 + static_cast<long>(c.window));
        ArchiveEntry entry{};
        EXPECT_EQ(nextArchiveEntryIn(&reader, window.data(), window.size(), &entry), c.step) << c.window;
        if (c.step != ArchiveStep::entry) {
            EXPECT_EQ(reader.offset, 4u);
            EXPECT_EQ(reader.read, 0);
            continue;
        }
        EXPECT_STREQ(entry.name, "\\a.jar");
        EXPECT_EQ(entry.name, reinterpret_cast<const char*>(window.data()));
        EXPECT_EQ(entry.lastWriteTime, 7u);
        EXPECT_EQ(entry.content, data.data() + 4 + header);
        EXPECT_EQ(entry.size, 6);
        ASSERT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::entry);
        EXPECT_STREQ(entry.name, "\\b.jar");
    }
}

TEST(ArchiveFormat, EntryNames) {
    for (const char* name : {"\\KLV.jar", "\\mysql-connector-java-5.1.11-bin.jar", "\\a b.zip", "\\icon.jar",
                             "\\COM10", "\\console.jar"}) {
        EXPECT_TRUE(isSafeEntryName(name)) << name;
    }
    for (const char* name : {"KLV.jar", "\\", "\\..", "\\.", "\\..\\x.jar", "\\a\\b.jar", "\\a/b.jar", "\\C:x.jar",
                             "\\a.jar:stream", "\\tab\there", "\\CON", "\\con.jar", "\\Nul.txt", "\\COM1", "\\lpt9.jar",
                             "\\aux", "\\trailing.", "\\trailing ", "\\a?.jar", "\\a..b"}) {
        EXPECT_FALSE(isSafeEntryName(name)) << name;
    }
}

} // namespace
