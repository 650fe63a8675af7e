/*
 * Checks that createParentDirectories makes each missing backslash-separated folder above a file
 * name and leaves the file name alone. prepareLogPath expands environment references first and
 * returns a heap string. Each test runs inside a fresh temporary directory named after the
 * process, made current so relative names land there. TearDown removes the folders deepest first,
 * because RemoveDirectoryA removes only empty ones.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "invoke/log_path_win.h"

namespace {

bool isDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class LogPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // The process id in the name keeps concurrent test processes from sharing a root.
        root = std::string(temp) + "kestrel-log-path-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
        GetCurrentDirectoryA(sizeof previous, previous);
        ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryA(previous);
        for (const char* directory : {"\\logs\\app", "\\logs", "\\a\\b\\c", "\\a\\b", "\\a", ""})
            RemoveDirectoryA((root + directory).c_str());
    }
    std::string root;
    char previous[MAX_PATH];
};

TEST_F(LogPathTest, CreatesMissingDirectoriesOfARelativeName) {
    // Both folders are made, but the last component is taken as the file and is not created.
    createParentDirectories("logs\\app\\out.log");
    EXPECT_TRUE(isDirectory(root + "\\logs"));
    EXPECT_TRUE(isDirectory(root + "\\logs\\app"));
    EXPECT_FALSE(isDirectory(root + "\\logs\\app\\out.log"));
}

TEST_F(LogPathTest, WalksPastExistingDirectoriesOfAFullName) {
    ASSERT_TRUE(CreateDirectoryA((root + "\\a").c_str(), nullptr));
    // The existing folder a is passed over, and b and c are created below it.
    createParentDirectories((root + "\\a\\b\\c\\err.log").c_str());
    EXPECT_TRUE(isDirectory(root + "\\a\\b\\c"));
}

TEST_F(LogPathTest, ExpandsReferencesBeforeCreating) {
    ASSERT_EQ(_putenv(("KESTREL_LOG_ROOT=" + root).c_str()), 0);
    // An undefined reference expands to nothing, so %KESTREL_LOG_ROOT_MISSING% drops out of the
    // expected path.
    char* path = prepareLogPath("%KESTREL_LOG_ROOT%\\logs\\app\\%KESTREL_LOG_ROOT_MISSING%out.log");
    // Setting the name to nothing removes the variable from this process.
    _putenv("KESTREL_LOG_ROOT=");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), root + "\\logs\\app\\out.log");
    EXPECT_TRUE(isDirectory(root + "\\logs\\app"));
    free(path);
}

TEST_F(LogPathTest, ForwardSlashesDoNotSeparate) {
    // Only a backslash separates folders, so this name creates nothing.
    createParentDirectories("logs/app/out.log");
    EXPECT_FALSE(isDirectory(root + "\\logs"));
}

} // namespace
