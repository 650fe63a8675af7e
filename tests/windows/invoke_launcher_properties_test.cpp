/*
 * Checks which system-property rows collectLauncherProperties writes into a caller's table and
 * checks codePageToUtf16. The global serviceMode and launcherConfig choose the rows. Outside
 * service mode there are five fixed rows, then an optional extract path, then three service rows
 * when serviceMode is set. The table's room limits what is written, and too little room makes the
 * call return -1 without writing past the end. The fixture gives the configuration heap copies of
 * the service texts and clears serviceMode afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>

#include "config/launcher_config.h"
#include "invoke/code_page.h"
#include "invoke/launcher_properties_win.h"
#include "state/service_state.h"
#include "ui/report.h"

namespace {

struct Collected {
    int count;
    std::map<std::string, std::string> values;
    std::map<std::string, bool> optional;
};

// One texts object is reused by every call to collect.
Collected collect(const char* extractDir) {
    static LauncherPropertyTexts texts;
    SystemProperty rows[launcherPropertyLimit];
    // A count of -1 on failure makes the loop skip, and the result stays empty.
    Collected result{collectLauncherProperties(extractDir, &texts, rows, launcherPropertyLimit), {}, {}};
    for (int i = 0; i < result.count; ++i) {
        result.values[rows[i].key] = rows[i].value;
        result.optional[rows[i].key] = rows[i].optional;
    }
    return result;
}

class LauncherPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Heap copies, as the configuration keeps them.
        launcherConfig.serviceName = _strdup("KestrelUnit");
        launcherConfig.serviceDescription = _strdup("Kestrel unit service");
    }
    // serviceMode is global, so tests that set it must not leak it into later tests.
    void TearDown() override { serviceMode = false; }
};

TEST_F(LauncherPropertiesTest, DescribesTheLaunchOutsideAService) {
    Collected collected = collect(nullptr);
    // With no extract directory and no service there are five rows: the working directory, the
    // executable path and three CSIDL folders.
    ASSERT_EQ(collected.count, 5);
    char directory[MAX_PATH];
    GetCurrentDirectoryA(sizeof directory, directory);
    char executable[MAX_PATH];
    GetModuleFileNameA(nullptr, executable, sizeof executable);
    EXPECT_EQ(collected.values["user.dir"], directory);
    EXPECT_EQ(collected.values["kestrel.exe.path"], executable);
    EXPECT_NE(collected.values["kestrel.csidl.appdata"], "");
    EXPECT_NE(collected.values["kestrel.csidl.local.appdata"], "");
    EXPECT_NE(collected.values["kestrel.csidl.personal"], "");
    EXPECT_EQ(collected.values.count("kestrel.extract.path"), 0u);
    EXPECT_EQ(collected.values.count("kestrel.service.name"), 0u);
}

TEST_F(LauncherPropertiesTest, FollowsTheCurrentDirectory) {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\windows"));
    // user.dir is read when collecting, so it follows a directory change made just before.
    std::string seen = collect(nullptr).values["user.dir"];
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(seen, "C:\\windows");
}

TEST_F(LauncherPropertiesTest, ExtractPathIsOptional) {
    Collected collected = collect("C:\\temp\\jars");
    EXPECT_EQ(collected.values["kestrel.extract.path"], "C:\\temp\\jars");
    // Only the extract path is marked optional, and user.dir is not.
    EXPECT_TRUE(collected.optional["kestrel.extract.path"]);
    EXPECT_FALSE(collected.optional["user.dir"]);
}

TEST_F(LauncherPropertiesTest, ServiceRowsComeLastInServiceMode) {
    serviceMode = true;
    for (bool manual : {true, false}) {
        launcherConfig.serviceManualStart = manual;
        static LauncherPropertyTexts texts;
        SystemProperty rows[launcherPropertyLimit];
        int count = collectLauncherProperties("C:\\x", &texts, rows, launcherPropertyLimit);
        // There are nine rows: the five fixed ones, the extract path at index 5, and the service
        // name, description and start type at indexes 6 to 8.
        ASSERT_EQ(count, 9);
        EXPECT_STREQ(rows[5].key, "kestrel.extract.path");
        EXPECT_STREQ(rows[6].key, "kestrel.service.name");
        EXPECT_STREQ(rows[6].value, "KestrelUnit");
        EXPECT_STREQ(rows[7].value, "Kestrel unit service");
        EXPECT_STREQ(rows[8].key, "kestrel.service.starttype");
        // The start type is "0" for a manual start and "1" otherwise.
        EXPECT_STREQ(rows[8].value, manual ? "0" : "1");
    }
}

// Every row fits the limit, and a table with less room is never written
// past its end: the call fails instead (in service mode the report goes to
// an event log that is not open here).
TEST_F(LauncherPropertiesTest, NeverWritesPastItsRoom) {
    serviceMode = true;
    static LauncherPropertyTexts texts;
    const SystemProperty untouched = {"untouched", "untouched", true};
    // Each room from 0 to the limit is tried; only the full room succeeds, since all nine rows in
    // service mode with an extract path fill exactly launcherPropertyLimit.
    for (int room = 0; room <= launcherPropertyLimit; ++room) {
        SystemProperty rows[launcherPropertyLimit + 1];
        for (SystemProperty& row : rows) row = untouched;
        int count = collectLauncherProperties("C:\\x", &texts, rows, room);
        EXPECT_EQ(count, room == launcherPropertyLimit ? launcherPropertyLimit : -1) << "room " << room;
        // rows has one spare slot, so rows[room] is always the first slot past the room and must
        // keep its marker.
        EXPECT_STREQ(rows[room].key, "untouched") << "room " << room;
    }
}

TEST(CodePage, ConvertsThroughTheAnsiCodePage) {
    // The expected units hold only for ANSI code page 1252, so other code pages skip the test.
    if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
    const char text[] = "a\xE9\x80";
    // A null buffer asks for the count of UTF-16 units, terminator included: 4 for three
    // characters.
    ASSERT_EQ(codePageToUtf16(text, nullptr, 0), 4);
    jchar units[4];
    ASSERT_EQ(codePageToUtf16(text, units, 4), 4);
    EXPECT_EQ(units[0], 0x61);
    EXPECT_EQ(units[1], 0xE9);
    EXPECT_EQ(units[2], 0x20AC);
    EXPECT_EQ(units[3], 0);
    // A buffer of 2 units is too small for 4, so the call gives 0.
    EXPECT_EQ(codePageToUtf16(text, units, 2), 0);
}

} // namespace
