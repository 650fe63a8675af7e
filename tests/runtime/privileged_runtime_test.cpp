// The carried runtime in privileged starts: this program runs with the
// elevated token, and so does every launcher it starts. Their cache is the
// per-machine one, which every case shares (the cases hold one lock); each
// case makes sure of the fixture's entry itself. The user's folder is each
// case's own (LOCALAPPDATA), to show that nothing of it is used.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {

using e2e::Process;

constexpr DWORD firstStartTimeoutMs = 60000;

std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string machineRuntimes() {
    char folder[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::string(folder) + "\\Kestrel\\runtimes";
}

// The digest that names the cache entry, read from the executable's resource.
std::string digestNameOf(const std::string& executable) {
    HMODULE image = LoadLibraryExA(executable.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = image == nullptr ? nullptr : FindResourceA(image, MAKEINTRESOURCEA(16100), MAKEINTRESOURCEA(10));
    std::string name;
    if (found != nullptr) {
        const unsigned char* data = static_cast<const unsigned char*>(LockResource(LoadResource(image, found)));
        char hex[17];
        for (int i = 0; i < 8; ++i) snprintf(hex + 2 * i, 3, "%02x", data[31 - i]);
        name = hex;
    }
    if (image != nullptr) FreeLibrary(image);
    return name;
}

std::string appEntry() { return machineRuntimes() + "\\" + digestNameOf(e2e::fixturePath("app")); }

bool sameAsImage(const std::string& entry, const char* file) {
    return readWhole(entry + file) == readWhole(std::string(KESTREL_RUNTIME_IMAGE) + file);
}

// The options the stand-in VM received, in their order.
std::vector<std::string> vmOptionsOf(const std::string& trace) {
    std::vector<std::string> options;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 7, "option ") != 0) continue;
        options.push_back(line.substr(line.find(' ', 7) + 1));
    }
    return options;
}

// Overwrites every occurrence of what in the file with by, of the same
// length; false when there is none.
bool overwriteInFile(const std::string& path, const std::string& what, const std::string& by) {
    std::string bytes = readWhole(path);
    size_t at = bytes.find(what);
    if (at == std::string::npos || by.size() != what.size()) return false;
    for (; at != std::string::npos; at = bytes.find(what, at + 1)) bytes.replace(at, by.size(), by);
    return e2e::writeFile(path, bytes);
}

class PrivilegedRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string scratch = e2e::scratchDirectory(std::string("privileged-") + test->name());
        local_ = scratch + "\\local";
        trace_ = scratch + "\\trace.txt";
        CreateDirectoryA(local_.c_str(), nullptr);
        SetEnvironmentVariableA("LOCALAPPDATA", local_.c_str());
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", trace_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("LOCALAPPDATA", nullptr);
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
    }

    // Runs a fixture to its end; its trace.
    std::string run(const char* fixture, const std::string& arguments = "") {
        DeleteFileA(trace_.c_str());
        Process launcher(e2e::fixturePath(fixture), arguments);
        EXPECT_EQ(launcher.exitCode(firstStartTimeoutMs), 0u) << fixture << " " << arguments;
        return readWhole(trace_);
    }

    std::string local_;
    std::string trace_;
};

// The runtime goes to the per-machine cache; nothing goes to the user's
// folder, which the user's unelevated programs can write.
TEST_F(PrivilegedRuntime, UnpacksIntoTheMachineCacheAndNothingIntoTheUsersFolder) {
    std::string trace = run("app");
    EXPECT_NE(trace.find("created result=0"), std::string::npos) << trace;
    std::string entry = appEntry();
    EXPECT_TRUE(exists(entry + "\\kestrel-ready")) << entry;
    for (const char* file : {"\\bin\\server\\jvm.dll", "\\lib\\modules", "\\release"}) {
        EXPECT_TRUE(sameAsImage(entry, file)) << file;
    }
    EXPECT_FALSE(exists(local_ + "\\Kestrel")) << "the user's folder was used";
}

// Class data sharing would map an archive of the user's folder into the VM:
// no option names one, and no archive is asked for.
TEST_F(PrivilegedRuntime, TakesNoClassDataSharingArchive) {
    std::vector<std::string> options = vmOptionsOf(run("app"));
    ASSERT_FALSE(options.empty());
    for (const std::string& option : options) {
        for (const char* word : {"Share", "share", "Archive", "AOT"}) {
            EXPECT_EQ(option.find(word), std::string::npos) << option;
        }
    }
    EXPECT_FALSE(exists(local_ + "\\Kestrel\\cds"));
}

// A file of the entry changed in place, keeping its size (as any program of
// the user could where the cache is the user's), or one added: the start
// never loads it, but unpacks the entry again and runs on the carried bytes.
TEST_F(PrivilegedRuntime, AFileOfOtherBytesInTheCacheIsNeverUsed) {
    run("app");
    std::string entry = appEntry();
    struct Change {
        const char* file;
        const char* from;
        const char* to;
    };
    // The stand-in VM writes "created result=" to its trace: the planted copy
    // would write "planted result=".
    for (const Change& change : {Change{"\\bin\\server\\jvm.dll", "created result=", "planted result="},
                                 Change{"\\conf\\security\\java.security", "SUN", "EVL"}}) {
        ASSERT_TRUE(overwriteInFile(entry + change.file, change.from, change.to)) << change.file;
        std::string trace = run("app");
        EXPECT_EQ(trace.find("planted result="), std::string::npos) << "the planted VM ran";
        EXPECT_NE(trace.find("created result=0"), std::string::npos) << trace;
        EXPECT_TRUE(sameAsImage(entry, change.file)) << change.file;
    }
    // A DLL added beside the VM, which it would load before the system's.
    std::string planted = entry + "\\bin\\server\\version.dll";
    ASSERT_TRUE(CopyFileA((entry + "\\bin\\server\\jvm.dll").c_str(), planted.c_str(), FALSE));
    EXPECT_NE(run("app").find("created result=0"), std::string::npos);
    EXPECT_FALSE(exists(planted));
}

// While the application runs, no file of its runtime can be written,
// renamed or deleted: what the VM loads later is what was checked.
TEST_F(PrivilegedRuntime, TheFilesStayHeldWhileTheApplicationRuns) {
    run("app");
    std::string entry = appEntry();
    DeleteFileA(trace_.c_str());
    Process running(e2e::fixturePath("waiting"), "");
    for (int tries = 0; tries < 1000 && readWhole(trace_).find("main-begin") == std::string::npos; ++tries) Sleep(20);
    ASSERT_NE(readWhole(trace_).find("main-begin"), std::string::npos) << readWhole(trace_);
    for (const char* file : {"\\bin\\server\\jvm.dll", "\\lib\\modules", "\\legal\\java.base\\LICENSE"}) {
        std::string path = entry + file;
        ASSERT_TRUE(exists(path)) << path;
        HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << file << " opened for writing";
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
        EXPECT_FALSE(MoveFileA(path.c_str(), (path + ".moved").c_str())) << file << " renamed";
        EXPECT_FALSE(DeleteFileA(path.c_str())) << file << " deleted";
    }
    TerminateProcess(running.handle(), 0);
    WaitForSingleObject(running.handle(), 5000);
}

// An uninstaller's removal, run elevated, empties the per-machine cache and
// leaves the user's own cache alone.
TEST_F(PrivilegedRuntime, RemovingUnusedRuntimesWorksOnTheMachineCache) {
    run("app");
    std::string unused = "\\00000000000000fe";
    std::string userCache = local_ + "\\Kestrel\\runtimes";
    for (const std::string& cache : {machineRuntimes(), userCache}) {
        SHCreateDirectoryExA(nullptr, (cache + unused + "\\bin").c_str(), nullptr);
        ASSERT_TRUE(e2e::writeFile(cache + unused + "\\kestrel-ready", "") &&
                    e2e::writeFile(cache + unused + "\\bin\\jvm.dll", "x"))
            << cache;
    }
    run("app", "--kestrel-remove-unused-runtimes");
    EXPECT_FALSE(exists(machineRuntimes() + unused));
    EXPECT_FALSE(exists(appEntry())) << "unused once the start ended";
    EXPECT_TRUE(exists(userCache + unused + "\\bin\\jvm.dll"));
}

} // namespace
