#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "archive/extraction_paths.h"

namespace {

std::string directoryFor(int location, const char* own, const char* temp, const char* name) {
    char output[maxExtractDirLength + 1];
    if (!extractionDirectory(location, own, temp, name, output, sizeof output)) return "<refused>";
    return output;
}

TEST(ExtractionDirectory, FollowsTheLocation) {
    const char* temp = "C:\\users\\root\\Temp\\";
    EXPECT_EQ(directoryFor(0, ".", temp, "4A5B"), ".");
    EXPECT_EQ(directoryFor(1, ".", temp, "4A5B"), ".\\4A5B");
    EXPECT_EQ(directoryFor(1, "C:\\apps", temp, "4A5B"), "C:\\apps\\4A5B");
    for (int location : {2, 3, -1, 1000}) {
        EXPECT_EQ(directoryFor(location, ".", temp, "4A5B"), "C:\\users\\root\\Temp\\4A5B") << location;
    }
    EXPECT_FALSE(usesTempDirectory(0));
    EXPECT_FALSE(usesTempDirectory(1));
    EXPECT_TRUE(usesTempDirectory(2));
    EXPECT_TRUE(usesTempDirectory(-1));
}

TEST(ExtractionDirectory, RefusesMoreThan260Characters) {
    std::string temp = "C:\\" + std::string(250, 't') + "\\";   // 254 characters
    EXPECT_EQ(directoryFor(2, ".", temp.c_str(), "ABCDEF"), temp + "ABCDEF");
    EXPECT_EQ(directoryFor(2, ".", temp.c_str(), "ABCDEFG"), "<refused>");
    char small[8];
    EXPECT_FALSE(extractionDirectory(1, ".", "", "ABCDEF", small, sizeof small));
    EXPECT_TRUE(extractionDirectory(1, ".", "", "ABCDE", small, sizeof small));
    EXPECT_STREQ(small, ".\\ABCDE");
}

// Applications that share a main class extract into folders of their own;
// one prepared without an application id uses the folder it always had.
TEST(ExtractionFolderName, IsTheScrambledMainClassAndTheApplicationId) {
    char name[maxExtractDirLength + 1];
    ASSERT_TRUE(extractionFolderName("4A5B", "1f2e3d4c", name, sizeof name));
    EXPECT_STREQ(name, "4A5B-1f2e3d4c");
    ASSERT_TRUE(extractionFolderName("4A5B", "", name, sizeof name));
    EXPECT_STREQ(name, "4A5B");
    std::string longest(maxExtractDirLength - 9, 'h');
    ASSERT_TRUE(extractionFolderName(longest.c_str(), "1f2e3d4c", name, sizeof name));
    EXPECT_EQ(std::string(name), longest + "-1f2e3d4c");
    longest += "h";
    EXPECT_FALSE(extractionFolderName(longest.c_str(), "1f2e3d4c", name, sizeof name));
}

// The folder name comes from the configuration: one that would climb out of
// the per-machine folder, or name a drive, a stream or a device, is refused.
TEST(MachineExtractionFolder, IsOnePlainNameBelowJars) {
    struct Case {
        const char* folderName;
        const char* relative;   // null: refused
    };
    const Case cases[] = {
        {"4A5B-1f2e3d4c", "jars\\4A5B-1f2e3d4c"},
        {"4A5B", "jars\\4A5B"},
        {"", nullptr},
        {"..", nullptr},
        {".", nullptr},
        {"4A5B-..\\..\\x", nullptr},
        {"4A5B-a/b", nullptr},
        {"4A5B-C:x", nullptr},
        {"NUL", nullptr},
        {"4A5B-x.", nullptr},
    };
    for (const Case& c : cases) {
        char relative[maxExtractDirLength + 1] = "unchanged";
        bool made = machineExtractionFolder(c.folderName, relative, sizeof relative);
        EXPECT_EQ(made, c.relative != nullptr) << c.folderName;
        EXPECT_STREQ(relative, c.relative != nullptr ? c.relative : "") << c.folderName;
    }
    char small[8];
    EXPECT_FALSE(machineExtractionFolder("4A5", small, sizeof small));
    EXPECT_TRUE(machineExtractionFolder("4A", small, sizeof small));
}

// Where the system says an open file is, against where it was opened: only
// the same place, whatever the letter case and doubled backslashes, matches.
TEST(SameFinalPath, MatchesOnlyTheSamePlace) {
    struct Case {
        const char* finalPath;
        const char* path;
        bool same;
    };
    const Case cases[] = {
        {"\\\\?\\C:\\ProgramData\\Kestrel\\jars\\4A5B\\app.jar", "C:\\ProgramData\\Kestrel\\jars\\4A5B\\\\app.jar", true},
        {"\\\\?\\C:\\ProgramData\\Kestrel\\JARS\\4a5b\\App.jar", "c:\\programdata\\kestrel\\jars\\4A5B\\app.jar", true},
        {"C:\\apps\\4A5B\\KLV.jar", "C:\\apps\\4A5B\\KLV.jar", true},
        {"\\\\?\\C:\\apps\\4A5B\\KLV.jar", "\\\\?\\C:\\apps\\4A5B\\\\KLV.jar", true},
        {"\\\\?\\UNC\\server\\share\\a.jar", "\\\\?\\UNC\\server\\share\\a.jar", true},
        {"\\\\?\\UNC\\server\\share\\4A5B\\a.jar", "\\\\server\\share\\4A5B\\\\a.jar", true},
        // Reached through a link: the target's place.
        {"\\\\?\\C:\\Users\\eve\\app.jar", "C:\\ProgramData\\Kestrel\\jars\\4A5B\\app.jar", false},
        {"\\\\?\\C:\\ProgramData\\Kestrel\\jars\\4A5B\\app.jar.old", "C:\\ProgramData\\Kestrel\\jars\\4A5B\\app.jar", false},
        {"\\\\?\\C:\\ProgramData\\Kestrel\\jars\\4A5B\\app.jar", "C:\\ProgramData\\Kestrel\\jars\\4A5B\\app.ja", false},
        {"\\\\?\\C:\\a\\b.jar", "C:\\ab.jar", false},
        {"\\\\?\\UNC\\server\\share\\a.jar", "C:\\server\\share\\a.jar", false},
        {"\\\\?\\D:\\a.jar", "C:\\a.jar", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sameFinalPath(c.finalPath, c.path), c.same) << c.finalPath << " / " << c.path;
}

TEST(EntryPath, PutsTwoBackslashesBeforeTheName) {
    char path[entryPathSize];
    ASSERT_TRUE(entryPath(".", "\\KLV.jar", path, sizeof path));
    EXPECT_STREQ(path, ".\\\\KLV.jar");
    ASSERT_TRUE(entryPath("C:\\Temp\\4A5B", "\\derby.jar", path, sizeof path));
    EXPECT_STREQ(path, "C:\\Temp\\4A5B\\\\derby.jar");
    // The longest directory with the longest safe name still fits.
    std::string directory(maxExtractDirLength, 'd');
    std::string name = "\\" + std::string(255, 'n');
    ASSERT_TRUE(entryPath(directory.c_str(), name.c_str(), path, sizeof path));
    EXPECT_EQ(std::string(path), directory + "\\" + name);
    char small[10];
    EXPECT_FALSE(entryPath(".", "\\abcdefg", small, sizeof small));
    EXPECT_TRUE(entryPath(".", "\\abcdef", small, sizeof small));
}

TEST(ComposeClassPath, AppendsTheExtractedPaths) {
    struct Case {
        const char* configured;
        const char* extracted;
        const char* expected;
    };
    const Case cases[] = {
        {"KLV.jar;derby.jar", ".\\\\a.jar;.\\\\b.jar;", "KLV.jar;derby.jar;.\\\\a.jar;.\\\\b.jar"},
        {"KLV.jar;derby.jar;", ".\\\\a.jar;", "KLV.jar;derby.jar;.\\\\a.jar"},
        {"", ".\\\\a.jar;.\\\\b.jar;", ".\\\\a.jar;.\\\\b.jar"},
        {";", ".\\\\a.jar;", ";.\\\\a.jar"},
        // Nothing extracted: the configured list, one trailing separator gone.
        {"KLV.jar;derby.jar", "", "KLV.jar;derby.jar"},
        {"KLV.jar;", "", "KLV.jar"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char* composed = composeClassPath(c.configured, c.extracted);
        ASSERT_NE(composed, nullptr);
        EXPECT_STREQ(composed, c.expected) << "configured \"" << c.configured << "\"";
        free(composed);
    }
}

} // namespace
