// Class data sharing as a launcher sets it up, on the stand-in VM in Java
// homes whose release files name a version and VM: which options each
// runtime gets, the archive's folder in %LOCALAPPDATA%, its names as the
// class path changes, the seal of an archive written at the VM's exit, and
// what a folder that cannot be written leaves out.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

namespace {

// Each test's own %LOCALAPPDATA%, trace and diagnostics file; the class
// path's JAR written afresh.
class ClassDataSharing : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = e2e::scratchDirectory(std::string("cds-") + test->name());
        local_ = scratch_ + "\\local";
        CreateDirectoryA(local_.c_str(), nullptr);
        folder_ = local_ + "\\Kestrel\\cds";
        tracePath_ = scratch_ + "\\trace.txt";
        diagnosticsPath_ = scratch_ + "\\diagnostics.txt";
        SetEnvironmentVariableA("LOCALAPPDATA", local_.c_str());
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", tracePath_.c_str());
        SetEnvironmentVariableA("KESTREL_DIAGNOSE", diagnosticsPath_.c_str());
        writeJar("first JAR");
    }
    void TearDown() override {
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
        SetEnvironmentVariableA("KESTREL_DIAGNOSE", nullptr);
    }

    static void writeJar(const std::string& content) {
        std::string jar = std::string(KESTREL_VM_BINARY) + "\\cds-app.jar";
        HANDLE file = CreateFileA(jar.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
    }

    // Runs a fixture to its end; the options the VM received.
    std::vector<std::string> run(const char* fixture, DWORD expectedExit = 0) {
        DeleteFileA(tracePath_.c_str());
        e2e::Process launcher(e2e::fixturePath(fixture), "");
        EXPECT_EQ(launcher.exitCode(), expectedExit) << fixture;
        std::vector<std::string> options;
        std::string trace = probe::readFile(tracePath_);
        for (size_t line = trace.find("option "); line != std::string::npos; line = trace.find("\noption ", line + 1)) {
            size_t start = trace.find(' ', trace.find(' ', line + 1) + 1) + 1;
            size_t end = trace.find_first_of("\r\n", start);
            options.push_back(trace.substr(start, end - start));
        }
        return options;
    }

    // The options about class data sharing, with the folder shown as "<cds>".
    std::vector<std::string> sharingOptions(const std::vector<std::string>& options) const {
        std::vector<std::string> sharing;
        for (std::string option : options) {
            bool about = false;
            for (const char* word : {"Share", "share", "Archive", "AOT"}) about |= option.find(word) != std::string::npos;
            if (!about) continue;
            size_t at = option.find(folder_);
            if (at != std::string::npos) option.replace(at, folder_.size(), "<cds>");
            sharing.push_back(option);
        }
        return sharing;
    }

    std::vector<std::string> archives() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder_ + "\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
        } while (FindNextFileA(find, &found));
        FindClose(find);
        return names;
    }

    std::string diagnostics() const { return probe::readFile(diagnosticsPath_); }

    std::string scratch_;
    std::string local_;
    std::string folder_;
    std::string tracePath_;
    std::string diagnosticsPath_;
};

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

TEST_F(ClassDataSharing, Java17WritesTheArchiveAtExitSealsItAndUsesItNextTime) {
    std::vector<std::string> first = sharingOptions(run("cds_hotspot17"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(startsWith(first[0], "-XX:ArchiveClassesAtExit=<cds>\\org.kestrel.vm.")) << first[0];
    EXPECT_HAS(first[0], ".jsa.");
    EXPECT_HAS(first[0], ".tmp");
    EXPECT_HAS(diagnostics(), "class data sharing: creating the archive ");
    std::vector<std::string> made = archives();
    ASSERT_EQ(made.size(), 1u);
    // <name>.<size, 16 hex digits>.jsa: the stand-in writes 36 bytes.
    EXPECT_HAS(made[0], ".0000000000000024.jsa");

    std::vector<std::string> second = sharingOptions(run("cds_hotspot17"));
    EXPECT_EQ(second, (std::vector<std::string>{"-XX:SharedArchiveFile=<cds>\\" + made[0], "-XX:+VerifySharedSpaces"}));
    EXPECT_HAS(diagnostics(), "class data sharing: using the archive ");
    EXPECT_EQ(archives(), made);
}

TEST_F(ClassDataSharing, AChangedJarGetsANewArchiveAndTheOldOneGoes) {
    run("cds_hotspot17");
    std::vector<std::string> old = archives();
    ASSERT_EQ(old.size(), 1u);
    writeJar("second JAR, longer");
    std::vector<std::string> options = sharingOptions(run("cds_hotspot17"));
    ASSERT_EQ(options.size(), 1u);
    EXPECT_TRUE(startsWith(options[0], "-XX:ArchiveClassesAtExit=")) << options[0];
    std::vector<std::string> now = archives();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], old[0]);
    EXPECT_EQ(now[0].substr(0, now[0].size() - 39), old[0].substr(0, old[0].size() - 39))
        << "the same application's prefix";
}

TEST_F(ClassDataSharing, AnArchiveWrittenBeforeSystemExitIsSealedToo) {
    run("cds_exit", 7);
    std::vector<std::string> made = archives();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_HAS(made[0], ".0000000000000024.jsa");
}

TEST_F(ClassDataSharing, AFolderThatCannotBeMadeLeavesTheOptionsOut) {
    // LOCALAPPDATA names a file: no folder can be made below it.
    std::string file = scratch_ + "\\not-a-folder";
    CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    SetEnvironmentVariableA("LOCALAPPDATA", file.c_str());
    EXPECT_EQ(sharingOptions(run("cds_hotspot17")), std::vector<std::string>{});
    EXPECT_HAS(diagnostics(), "class data sharing: left out: no folder for it in %LOCALAPPDATA%\\Kestrel\\cds");
}

TEST_F(ClassDataSharing, EachRuntimeGetsItsOwnMechanismOrNone) {
    std::vector<std::string> auto21 = sharingOptions(run("cds_hotspot21"));
    ASSERT_EQ(auto21.size(), 3u);
    EXPECT_EQ(auto21[2], "-XX:+VerifySharedSpaces");
    EXPECT_EQ(auto21[0], "-XX:+AutoCreateSharedArchive");
    EXPECT_TRUE(startsWith(auto21[1], "-XX:SharedArchiveFile=<cds>\\org.kestrel.vm.")) << auto21[1];
    EXPECT_HAS(diagnostics(), "class data sharing: creating the archive ");
    std::vector<std::string> made = archives();
    ASSERT_EQ(made.size(), 1u) << "the VM made it";
    EXPECT_EQ(made[0].substr(made[0].size() - 4), ".jsa");
    EXPECT_EQ("-XX:SharedArchiveFile=<cds>\\" + made[0], auto21[1]);
    sharingOptions(run("cds_hotspot21"));
    EXPECT_HAS(diagnostics(), "class data sharing: using the archive ");

    std::vector<std::string> aot = sharingOptions(run("cds_hotspot25"));
    ASSERT_EQ(aot.size(), 1u);
    EXPECT_TRUE(startsWith(aot[0], "-XX:AOTCacheOutput=<cds>\\org.kestrel.vm.")) << aot[0];
    EXPECT_HAS(aot[0], ".aot.");
    EXPECT_HAS(diagnostics(), "class data sharing: creating the AOT cache ");
    std::string cache;
    for (const std::string& file : archives()) {
        if (file.find(".aot") != std::string::npos) cache = file;
    }
    EXPECT_HAS(cache, ".0000000000000024.aot");
    EXPECT_EQ(sharingOptions(run("cds_hotspot25")),
              (std::vector<std::string>{"-XX:AOTCache=<cds>\\" + cache, "-XX:+VerifySharedSpaces"}));
    EXPECT_HAS(diagnostics(), "class data sharing: using the AOT cache ");

    std::vector<std::string> openj9 = sharingOptions(run("cds_openj9"));
    ASSERT_EQ(openj9.size(), 1u);
    EXPECT_TRUE(startsWith(openj9[0], "-Xshareclasses:name=org.kestrel.vm.")) << openj9[0];
    EXPECT_HAS(openj9[0], ",cacheDir=<cds>,nonfatal");

    struct Case {
        const char* fixture;
        const char* diagnostic;
    } none[] = {
        {"cds_hotspot11", "class data sharing: left out: the runtime is older than Java 13"},
        {"cds_off", "class data sharing: off"},
        {"cds_own_option", "class data sharing: left out: the VM options choose class data sharing themselves"},
    };
    for (const Case& c : none) {
        std::vector<std::string> options = sharingOptions(run(c.fixture));
        if (std::string(c.fixture) == "cds_own_option") {
            EXPECT_EQ(options, std::vector<std::string>{"-Xshare:off"});
        } else {
            EXPECT_EQ(options, std::vector<std::string>{}) << c.fixture;
        }
        EXPECT_HAS(diagnostics(), c.diagnostic);
    }
}

} // namespace
