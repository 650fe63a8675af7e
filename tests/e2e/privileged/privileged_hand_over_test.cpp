// The hand-over of a privileged instance. This program runs with the
// elevated token (kestrel_privileged_tests), so the instance and the later
// starts it begins itself are privileged starts; an ordinary later start
// goes through the rig's wrapper, which runs it with the limited token.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <string>

#include "handover/pipe_security_win.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/hand_over_support.h"
#include "tests/probe/window_probe.h"

namespace {

using e2e::FirstInstance;
using e2e::WideProcess;

// The rig's wrapper that starts a program as an ordinary start.
std::string ordinaryStart() {
    std::string path = std::string("Z:") + KESTREL_E2E_RIG_DIR + "/ordinary-start.exe";
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// The process that parent started, once there is one.
DWORD childOf(DWORD parent) {
    for (int tries = 0; tries < 100; ++tries) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        DWORD child = 0;
        for (BOOL more = Process32First(snapshot, &entry); more && child == 0; more = Process32Next(snapshot, &entry)) {
            if (entry.th32ParentProcessID == parent) child = entry.th32ProcessID;
        }
        CloseHandle(snapshot);
        if (child != 0) return child;
        Sleep(50);
    }
    return 0;
}

// An ordinary later start is refused: it says an instance is running, as it
// would without the method, and its arguments never reach the method; a
// privileged later start hands over as before.
TEST(PrivilegedHandOver, OnlyPrivilegedLaterStartsHandOver) {
    std::string diagnostics = e2e::scratchDirectory("privileged-hand-over") + "\\diagnose.txt";
    FirstInstance first("hand_over", diagnostics);
    ASSERT_NE(first.window(), nullptr);
    {
        WideProcess ordinary(ordinaryStart(), "\"" + e2e::fixturePath("hand_over") + "\" from-an-ordinary-start",
                             first.scratch());
        DWORD launcher = childOf(ordinary.processId());
        ASSERT_NE(launcher, 0u) << "the wrapper started no launcher";
        ordinary.expectAlreadyRunning(launcher);
    }
    WideProcess privileged(e2e::fixturePath("hand_over"), "from-a-privileged-start", first.scratch());
    EXPECT_EQ(privileged.exitCode(), 0u);
    // Served in the order received: the refused start came first.
    auto calls = first.waitForCalls(1);
    ASSERT_EQ(calls.size(), 1u) << first.trace();
    EXPECT_EQ(calls[0].back(), "from-a-privileged-start");
    EXPECT_EQ(first.trace().find("from-an-ordinary-start"), std::string::npos) << first.trace();
    std::string notes = probe::readFile(diagnostics);
    EXPECT_NE(notes.find("second start: refused a hand-over from a start that is not privileged"), std::string::npos)
        << notes;
    EXPECT_TRUE(first.running());
}

// The descriptor a privileged instance makes its pipe with carries a
// mandatory label at the instance's level (high, elevated) that keeps lower
// levels from writing. Wine keeps no label on a pipe, nor writes one into
// SDDL, so the descriptor is read as made.
TEST(PrivilegedHandOver, ThePipeDescriptorCarriesTheIntegrityLabel) {
    OwnerOnlySecurity security;
    ASSERT_TRUE(makeOwnerOnlySecurity(&security));
    BOOL present = FALSE, defaulted = FALSE;
    PACL sacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorSacl(&security.descriptor, &present, &sacl, &defaulted));
    ASSERT_TRUE(present && sacl != nullptr);
    ASSERT_EQ(sacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(sacl, 0, &ace));
    auto* label = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace);
    EXPECT_EQ(label->Header.AceType, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
    EXPECT_EQ(label->Mask, static_cast<DWORD>(SYSTEM_MANDATORY_LABEL_NO_WRITE_UP));
    char* level = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidA(&label->SidStart, &level));
    EXPECT_STREQ(level, "S-1-16-12288");
    LocalFree(level);
}

} // namespace
