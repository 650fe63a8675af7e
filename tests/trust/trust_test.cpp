#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "tests/probe/window_probe.h"
#include "trust/protected_folder_win.h"
#include "trust/start_kind_win.h"
#include "ui/report.h"
#include "util/handle_win.h"
#include "util/local_app_data_win.h"

namespace {

// The limited half of this process's token, as a primary token.
HeldHandle limitedToken() {
    HeldHandle own;
    HeldHandle limited;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.receive())) return limited;
    TOKEN_LINKED_TOKEN linked = {};
    DWORD size = 0;
    if (!GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof linked, &size)) return limited;
    DuplicateTokenEx(linked.LinkedToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary,
                     limited.receive());
    CloseHandle(linked.LinkedToken);
    return limited;
}

// The probe's exit code, started with token (or this process's own when null).
DWORD probeWith(HANDLE token) {
    std::string line = std::string("\"") + KESTREL_TRUST_PROBE + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    BOOL started = token != nullptr ? CreateProcessAsUserA(token, nullptr, &line[0], nullptr, nullptr, FALSE, 0,
                                                           nullptr, nullptr, &startup, &process)
                                    : CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                                     &startup, &process);
    if (!started) return 99;
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(StartKind, TheElevatedTokenIsAPrivilegedStartAndItsLimitedHalfAnOrdinaryOne) {
    EXPECT_TRUE(privilegedStart());
    EXPECT_EQ(probeWith(nullptr), 1u);
    HeldHandle limited = limitedToken();
    ASSERT_TRUE(limited.held()) << "no limited token: " << GetLastError();
    EXPECT_FALSE(isPrivilegedToken(limited.get()));
    EXPECT_EQ(probeWith(limited.get()), 0u);
}

std::string kestrelFolder() {
    char programData[MAX_PATH];
    DWORD error = 0;
    EXPECT_TRUE(programDataFolder(programData, sizeof programData, &error)) << error;
    return std::string(programData) + "\\Kestrel";
}

// Where a path on Wine's C: drive lives in the Linux file system.
std::string unixPath(const std::string& windowsPath) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    WCHAR wide[MAX_PATH];
    if (unixName == nullptr || MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH) == 0) return "";
    char* name = unixName(wide);
    if (name == nullptr) return "";
    std::string path = name;
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

std::string uniqueName(const char* stem) { return std::string(stem) + "-" + std::to_string(GetCurrentProcessId()); }

TEST(MachineFolder, IsMadeLevelByLevelAndHeldAsARealFolder) {
    std::string name = uniqueName("made");
    char path[MAX_PATH];
    HeldFile folder;
    ASSERT_TRUE(openMachineFolder((name + "\\inner").c_str(), path, sizeof path, &folder));
    EXPECT_EQ(std::string(path), kestrelFolder() + "\\" + name + "\\inner");
    EXPECT_TRUE(folder.held());
    EXPECT_TRUE(isPlainFolder(folder.get()));
    DWORD attributes = GetFileAttributesA(path);
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

    // A second start finds it and takes it as it is.
    HeldFile again;
    char pathAgain[MAX_PATH];
    EXPECT_TRUE(openMachineFolder((name + "\\inner").c_str(), pathAgain, sizeof pathAgain, &again));
    EXPECT_EQ(std::string(pathAgain), std::string(path));
}

// Wine shows a link in its drive as a junction would be shown: a folder that
// is a reparse point. Nothing is made or used through it.
TEST(MachineFolder, ALinkInPlaceOfALevelIsRefusedAndNothingIsMadeThroughIt) {
    std::string name = uniqueName("linked");
    char path[MAX_PATH];
    HeldFile folder;
    ASSERT_TRUE(openMachineFolder("", path, sizeof path, &folder));
    std::string target = kestrelFolder() + "\\" + name + "-target";
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    std::string link = unixPath(kestrelFolder()) + "/" + name;
    ASSERT_EQ(probe::runLinuxCommand("ln -s '" + unixPath(target) + "' '" + link + "'", 10000), 0);

    setErrorsEnabled(false);
    bool opened = openMachineFolder((name + "\\inner").c_str(), path, sizeof path, &folder);
    setErrorsEnabled(true);
    EXPECT_FALSE(opened);
    EXPECT_EQ(GetFileAttributesA((target + "\\inner").c_str()), INVALID_FILE_ATTRIBUTES);
    probe::runLinuxCommand("rm -f '" + link + "'", 10000);
}

// A level whose access list lets others write (here: a folder that others
// may write in Unix terms, which Wine shows as Everyone with write access) is
// given the protected list again.
TEST(MachineFolder, ALevelOthersMayChangeIsProtectedAgain) {
    std::string name = uniqueName("opened");
    std::string full = kestrelFolder() + "\\" + name;
    char path[MAX_PATH];
    HeldFile folder;
    ASSERT_TRUE(openMachineFolder(name.c_str(), path, sizeof path, &folder));
    folder.reset();
    ASSERT_EQ(probe::runLinuxCommand("chmod 0777 '" + unixPath(full) + "'", 10000), 0);
    HeldFile before(CreateFileA(full.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(before.held());
    // Wine makes every file the user's own: the user is allowed here, Everyone is what counts.
    HeldHandle token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()));
    unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size));
    char* userSid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &userSid));
    EXPECT_FALSE(onlyAdministratorsMayChange(before.get(), userSid));
    before.reset();

    ASSERT_TRUE(openMachineFolder(name.c_str(), path, sizeof path, &folder));
    EXPECT_TRUE(onlyAdministratorsMayChange(folder.get(), userSid));
    LocalFree(userSid);
}

} // namespace
