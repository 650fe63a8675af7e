#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/cleanup_list.h"

namespace {

std::vector<unsigned char> archiveOf(const std::vector<std::string>& names, int32_t count) {
    size_t size = 4;
    for (const std::string& name : names) size += archiveEntrySize(name.c_str(), 2);
    std::vector<unsigned char> data(size);
    unsigned char* out = writeArchiveCount(data.data(), count);
    for (const std::string& name : names) {
        out = writeArchiveEntry(out, name.c_str(), 7, reinterpret_cast<const unsigned char*>("PK"), 2);
    }
    return data;
}

std::vector<std::string> removable(const std::vector<unsigned char>& data, const char* keepName) {
    std::vector<std::string> names;
    forEachRemovableEntry(data.data(), data.size(), keepName,
                          [](const char* name, void* context) {
                              static_cast<std::vector<std::string>*>(context)->push_back(name);
                          },
                          &names);
    return names;
}

TEST(CleanupList, ListsSafeEntriesInArchiveOrder) {
    auto data = archiveOf({"\\KLV.jar", "\\derby.jar"}, 2);
    EXPECT_EQ(removable(data, nullptr), (std::vector<std::string>{"KLV.jar", "derby.jar"}));
}

TEST(CleanupList, SkipsUnsafeNames) {
    auto data = archiveOf({"\\..\\boot.ini", "\\a.jar", "\\sub\\b.jar", "\\C:x", "\\CON", "/c.jar", "\\d.jar"}, 7);
    EXPECT_EQ(removable(data, nullptr), (std::vector<std::string>{"a.jar", "d.jar"}));
}

TEST(CleanupList, KeepsTheNamedFileWhateverItsCase) {
    auto data = archiveOf({"\\App.EXE", "\\a.jar", "\\app.exe.jar"}, 3);
    EXPECT_EQ(removable(data, "app.exe"),
              (std::vector<std::string>{"a.jar", "app.exe.jar"}));
    EXPECT_EQ(removable(data, nullptr).size(), 3u);
}

TEST(CleanupList, StopsAtDamage) {
    // The count promises a third entry that is not there.
    auto data = archiveOf({"\\a.jar", "\\b.jar"}, 3);
    EXPECT_EQ(removable(data, nullptr).size(), 2u);
    // A cut inside the second entry leaves only the first.
    data.resize(data.size() - 1);
    EXPECT_EQ(removable(data, nullptr), (std::vector<std::string>{"a.jar"}));
    // Too short for a count, or no entries: nothing.
    EXPECT_TRUE(removable(std::vector<unsigned char>(3, 0), nullptr).empty());
    EXPECT_TRUE(removable(archiveOf({"\\a.jar"}, -1), nullptr).empty());
}

} // namespace
