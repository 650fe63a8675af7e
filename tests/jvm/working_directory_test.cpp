#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "jvm/working_directory.h"
#include "tests/jvm/discovery_fixtures.h"

namespace {

std::string systemText(DWORD error) {
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    return text;
}

// A current directory too long for the launcher's buffer: the call that reads
// it sets no error then, so the report names the real reason.
TEST(LaunchDirectory, OneTooLongToHoldIsReportedAsTooLong) {
    // The ANSI calls stop at MAX_PATH: the directory is made and entered
    // with the wide ones.
    fixtures::TempTree tree;
    std::string root = tree.root();
    std::wstring deep(root.begin(), root.end());
    while (deep.size() < 300) {
        deep += L"\\" + std::wstring(40, L'd');
        // Left by an earlier program whose process id this one has: the
        // tree's cleanup walks with the ANSI calls, which cannot reach it.
        bool made = CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
        ASSERT_TRUE(made) << GetLastError();
    }
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str())) << GetLastError();
    char* savedMessage = launcherConfig.messages[(fileAccessMessage - firstMessageId) / 16];
    launcherConfig.messages[(fileAccessMessage - firstMessageId) / 16] = _strdup("Error accessing file/directory: %s");
    SetLastError(ERROR_SUCCESS);
    bool captured = true;
    std::vector<std::string> boxes = fixtures::captureBoxes([&] { captured = captureLaunchDirectory(); });
    SetCurrentDirectoryA(saved);
    launcherConfig.messages[(fileAccessMessage - firstMessageId) / 16] = savedMessage;
    EXPECT_FALSE(captured);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error accessing file/directory: CURRENT_DIR\n\nReason: " +
                            systemText(ERROR_FILENAME_EXCED_RANGE));
}

} // namespace
