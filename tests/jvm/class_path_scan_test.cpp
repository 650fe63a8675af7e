#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "jvm/class_path.h"
#include "jvm/class_path_search.h"
#include "jvm/runtime_discovery.h"
#include "tests/jvm/discovery_fixtures.h"
#include "util/split_arguments.h"

namespace {

using fixtures::ConfigText;

std::vector<std::string>* seenPatterns;

HANDLE WINAPI recordingFindFirst(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
    seenPatterns->push_back(pattern);
    return FindFirstFileA(pattern, found);
}

DWORD findFirstError;

HANDLE WINAPI failingFindFirst(LPCSTR, LPWIN32_FIND_DATAA) {
    SetLastError(findFirstError);
    return INVALID_HANDLE_VALUE;
}

// A folder named "locked" can't be read, as one without rights for this user.
HANDLE WINAPI lockedFindFirst(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
    if (strstr(pattern, "locked\\*.*") != nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return FindFirstFileA(pattern, found);
}

BOOL WINAPI deniedFindNext(HANDLE, LPWIN32_FIND_DATAA) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

HANDLE WINAPI emptyFindFirst(LPCSTR, LPWIN32_FIND_DATAA) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

std::vector<std::string> attributeQueries;

DWORD WINAPI countedFileAttributes(LPCSTR path) {
    attributeQueries.push_back(path);
    return GetFileAttributesA(path);
}
using fixtures::TempTree;

// Runs with the tree as the current directory, so relative entries resolve in it.
class ClassPath : public testing::Test {
protected:
    ClassPath() : classPath_(&launcherConfig.classPath, ""), jvmOptions_(&launcherConfig.jvmOptions, "") {
        GetCurrentDirectoryA(sizeof savedDirectory_, savedDirectory_);
        SetCurrentDirectoryA(tree_.root().c_str());
        chosenJavaHome[0] = '\0';
    }
    ~ClassPath() override {
        SetCurrentDirectoryA(savedDirectory_);
        directorySearchCalls = {FindFirstFileA, FindNextFileA};
        readFileAttributes = GetFileAttributesA;
        launcherConfig.classPathExtractedFiles = 0;
    }

    // The option string that buildClassPathOption leaves, or "(failed)".
    // extractedFiles: the entries at the end that extraction vouches for.
    std::string build(const std::string& options, const std::string& classPath, int extractedFiles = 0,
                      bool absoluteEntries = false) {
        jvmOptions_.set(options);
        classPath_.set(classPath);
        launcherConfig.classPathExtractedFiles = extractedFiles;
        if (!buildClassPathOption(absoluteEntries)) return "(failed)";
        return launcherConfig.jvmOptions;
    }

    static std::string option(const std::string& list) { return " \"-Djava.class.path=" + list + "\""; }

    TempTree tree_;
    ConfigText classPath_;
    ConfigText jvmOptions_;
    char savedDirectory_[MAX_PATH];
};

TEST_F(ClassPath, DirectoryEntriesAddTheirArchivesDepthFirst) {
    tree_.file("lib\\a.jar");
    tree_.file("lib\\ext\\b.ZIP");
    tree_.file("lib\\ext\\readme.txt");
    tree_.file("lib\\ext\\deeper\\c.Jar");
    tree_.file("lib\\z.zip");
    tree_.file("lib\\jar");
    tree_.file("lib\\.jar");
    tree_.file("lib\\x.jar.txt");
    EXPECT_EQ(build("-Xmx256m", "lib\\;app.jar"),
              "-Xmx256m" + option("lib\\;lib\\.jar;lib\\a.jar;lib\\ext\\b.ZIP;lib\\ext\\deeper\\c.Jar;lib\\z.zip;app.jar"));
}

TEST_F(ClassPath, EntriesAreKeptAsWrittenWithoutScanningFiles) {
    tree_.file("app.jar");
    tree_.file("notes.txt");
    EXPECT_EQ(build("-Xmx256m", "a.jar;b.jar"), "-Xmx256m" + option("a.jar;b.jar"));
    EXPECT_EQ(build("", ";;app.jar;;notes.txt;missing;"), option("app.jar;notes.txt;missing"));
    EXPECT_EQ(build("-Da=1", ""), "-Da=1");
    EXPECT_EQ(build("-Da=1", ";;;"), "-Da=1");
    EXPECT_EQ(build("", ""), "");
    // The full path of a directory is scanned with the full path.
    tree_.file("full\\f.jar");
    EXPECT_EQ(build("", tree_.path("full")), option(tree_.path("full") + ";" + tree_.path("full\\f.jar")));
}

// For a VM created in another directory, relative entries are given in full,
// scanned or not, as they resolve here; full paths and references stay.
TEST_F(ClassPath, RelativeEntriesAreGivenInFullForAVmCreatedElsewhere) {
    tree_.file("lib\\a.jar");
    tree_.file("app.jar");
    fixtures::setEnvironment("APPDIR", "C:\\app");
    std::string root = tree_.root();
    EXPECT_EQ(build("-Xmx1m", "lib;app.jar;missing.jar;C:\\full\\b.jar;\\rooted.jar;%APPDIR%\\c.jar", 0, true),
              "-Xmx1m" + option(root + "\\lib;" + root + "\\lib\\a.jar;" + root + "\\app.jar;" + root +
                                "\\missing.jar;C:\\full\\b.jar;\\rooted.jar;C:\\app\\c.jar"));
    // The carried files that extraction vouches for, too.
    EXPECT_EQ(build("", "x.jar", 1, true), option(root + "\\x.jar"));
    fixtures::setEnvironment("APPDIR", "");
}

TEST_F(ClassPath, OptionSplitsIntoOneClassPathOption) {
    std::string options = build("-Xmx256m \"-Dtitle=a b\"", "a.jar;C:\\Program Files\\b.jar");
    int count = 0;
    char** vector = nullptr;
    splitArguments(options.c_str(), &count, &vector, false);
    std::vector<std::string> split(vector, vector + count);
    EXPECT_EQ(split, (std::vector<std::string>{"-Xmx256m", "-Dtitle=a b",
                                               "-Djava.class.path=a.jar;C:\\Program Files\\b.jar"}));
    for (int index = 0; index < count; ++index) free(vector[index]);
    free(vector);
}

TEST_F(ClassPath, CurrentDirectoryIsScannedWithStarDotStar) {
    tree_.file("a.jar");
    tree_.file("sub\\b.zip");
    std::vector<std::string> patterns;
    seenPatterns = &patterns;
    directorySearchCalls.findFirst = recordingFindFirst;
    EXPECT_EQ(build("", "."), option(".;.\\a.jar;.\\sub\\b.zip"));
    EXPECT_EQ(patterns, (std::vector<std::string>{"*.*", ".\\sub\\*.*"}));
    patterns.clear();
    EXPECT_EQ(build("", ".\\"), option(".\\;.\\a.jar;.\\sub\\b.zip"));
    EXPECT_EQ(patterns, (std::vector<std::string>{"*.*", ".\\sub\\*.*"}));
}

TEST_F(ClassPath, TrailingSlashIsDroppedOnlyForTheScan) {
    tree_.file("lib\\a.jar");
    EXPECT_EQ(build("", "lib/"), option("lib/;lib\\a.jar"));
    EXPECT_EQ(build("", "lib\\\\"), option("lib\\\\;lib\\\\a.jar"));
}

TEST_F(ClassPath, DirectoryNamedLikeAnArchiveIsDescendedIntoNotAdded) {
    tree_.file("lib\\x.jar\\inner.zip");
    tree_.directory("lib\\y.zip");
    EXPECT_EQ(build("", "lib"), option("lib;lib\\x.jar\\inner.zip"));
}

TEST_F(ClassPath, EmptyDirectoryAddsOnlyItself) {
    tree_.directory("empty");
    tree_.directory("nested\\empty\\too");
    EXPECT_EQ(build("", "empty;nested"), option("empty;nested"));
}

TEST_F(ClassPath, ReferencesAreExpandedNotScanned) {
    tree_.file("lib\\a.jar");
    fixtures::setEnvironment("APPDIR", "\"" + tree_.root() + "\"");
    snprintf(chosenJavaHome, sizeof chosenJavaHome, "%s", "C:\\Java\\jre6");
    fixtures::setEnvironment("JAVA_HOME", "C:\\elsewhere");
    EXPECT_EQ(build("-Dapp=%APPDIR%", "%APPDIR%\\lib;%JAVA_HOME%\\lib\\tools.jar"),
              "-Dapp=" + tree_.root() + option(tree_.root() + "\\lib;C:\\Java\\jre6\\lib\\tools.jar"));
    // The whole option string is expanded as one text: a lone % pairs with
    // the first % of the class path option.
    EXPECT_EQ(build("-Dpct=50%", "a.jar"), "-Dpct=50" + option("a.jar"));
    EXPECT_EQ(build("-Dpct=50%", "%APPDIR%\\a.jar"), "-Dpct=50APPDIR\\a.jar\"");
    fixtures::setEnvironment("APPDIR", "");
    fixtures::setEnvironment("JAVA_HOME", "");
    chosenJavaHome[0] = '\0';
}

// Each entry costs one query of the file system, whose answer decides
// whether it is scanned; none for the files that extraction has just checked
// or written, which it names at the end of the class path.
TEST_F(ClassPath, ExtractedFilesAtTheEndAreNotLookedUpAgain) {
    tree_.file("lib\\a.jar");
    tree_.file("x\\one.jar");
    tree_.file("x\\two.jar");
    readFileAttributes = countedFileAttributes;
    attributeQueries.clear();
    EXPECT_EQ(build("", "lib;;app.jar;x\\one.jar;;x\\two.jar;", 2), option("lib;lib\\a.jar;app.jar;x\\one.jar;x\\two.jar"));
    EXPECT_EQ(attributeQueries, (std::vector<std::string>{"lib", "app.jar"}));
    // The count is taken once: the next assembly looks at every entry.
    EXPECT_EQ(launcherConfig.classPathExtractedFiles, 0);
    attributeQueries.clear();
    EXPECT_EQ(build("", "lib;x\\one.jar"), option("lib;lib\\a.jar;x\\one.jar"));
    EXPECT_EQ(attributeQueries, (std::vector<std::string>{"lib", "x\\one.jar"}));
    // A count beyond the entries covers them all.
    attributeQueries.clear();
    EXPECT_EQ(build("", "x\\one.jar;x\\two.jar", 5), option("x\\one.jar;x\\two.jar"));
    EXPECT_TRUE(attributeQueries.empty());
}

TEST(ClassPathEntries, AreCountedWithoutEmptyOnes) {
    EXPECT_EQ(countClassPathEntries(""), 0);
    EXPECT_EQ(countClassPathEntries(";;;"), 0);
    EXPECT_EQ(countClassPathEntries("a"), 1);
    EXPECT_EQ(countClassPathEntries(";a;;b c;"), 2);
    EXPECT_EQ(countClassPathEntries("a;b;c"), 3);
}

TEST_F(ClassPath, ClassPathIsCutInPlace) {
    tree_.file("a.jar");
    build("", "a.jar;b.jar");
    EXPECT_STREQ(launcherConfig.classPath, "a.jar");
}

TEST_F(ClassPath, LinksThatLoopAreNotFollowedBack) {
    // lib holds a.jar, a link "self" to itself and sub, which holds b.zip, a
    // link "up" back to lib and deep\mid, a link back to sub.
    std::string lib = KESTREL_LOOP_TREE "\\lib";
    std::string expected = lib + ";" + lib + "\\a.jar;" + lib + "\\sub\\b.zip";
    EXPECT_EQ(build("", lib), option(expected));
    // Each class path entry has a scan of its own.
    EXPECT_EQ(build("", lib + ";" + lib), option(expected + ";" + expected));
    // An entry reached through a link: the link up is followed once, and
    // nothing below it loops further.
    std::string viaLink = lib + "\\self\\sub";
    EXPECT_EQ(build("", viaLink),
              option(viaLink + ";" + viaLink + "\\b.zip;" + viaLink + "\\up\\a.jar;" + viaLink + "\\up\\sub\\b.zip"));
}

TEST_F(ClassPath, LinksToOtherTreesAreFollowed) {
    // lib2 holds own.jar and "other", a link to lib\sub.
    std::string lib2 = KESTREL_LOOP_TREE "\\lib2";
    EXPECT_EQ(build("", lib2), option(lib2 + ";" + lib2 + "\\other\\b.zip;" + lib2 + "\\other\\up\\a.jar;" + lib2 +
                                      "\\other\\up\\sub\\b.zip;" + lib2 + "\\own.jar"));
}

TEST_F(ClassPath, FailedSearchIsReportedAndLeavesTheOptionsAlone) {
    tree_.file("lib\\a.jar");
    tree_.file("lib\\sub\\b.jar");
    tree_.file("later\\c.jar");
    struct Case {
        DirectorySearchCalls calls;
        DWORD error;
        const char* message;
    };
    const Case cases[] = {
        {{failingFindFirst, FindNextFileA}, ERROR_BAD_NETPATH, "Internal error RC000001"},
        {{FindFirstFileA, deniedFindNext}, ERROR_ACCESS_DENIED, "Internal error RC000002"},
    };
    for (const Case& c : cases) {
        char reason[512] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.error,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reason, sizeof reason, nullptr);
        findFirstError = c.error;
        directorySearchCalls = c.calls;
        std::string result;
        auto boxes = fixtures::captureBoxes([&] { result = build("-Xmx1m %APPDIR%", "lib;later"); });
        EXPECT_EQ(result, "(failed)");
        EXPECT_STREQ(launcherConfig.jvmOptions, "-Xmx1m %APPDIR%");
        EXPECT_EQ(boxes, std::vector<std::string>{std::string(c.message) + "\n\nReason: " + reason});
    }
}

// A folder this user may not read is passed over, wherever it stands: the
// VM could not read it either.
TEST_F(ClassPath, UnreadableFoldersArePassedOver) {
    tree_.file("lib\\a.jar");
    tree_.file("lib\\locked\\b.jar");
    tree_.file("lib\\z\\c.jar");
    tree_.file("locked\\d.jar");
    directorySearchCalls.findFirst = lockedFindFirst;
    std::string result;
    auto boxes = fixtures::captureBoxes([&] { result = build("", "lib;locked;e.jar"); });
    EXPECT_EQ(result, option("lib;lib\\a.jar;lib\\z\\c.jar;locked;e.jar"));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(ClassPath, MissingDirectoryAndEmptySearchAreNoErrors) {
    directorySearchCalls.findFirst = emptyFindFirst;
    tree_.directory("lib");
    EXPECT_EQ(build("", "lib;gone"), option("lib;gone"));
}

TEST_F(ClassPath, HugeClassPathsAndOptions) {
    std::string entries;
    for (int i = 0; i < 10000; ++i) entries += "e" + std::to_string(i % 10) + ".jar;";
    entries += std::string(40000, 'x');
    ASSERT_GT(entries.size(), 100000u);
    std::string percents(100001, '%');
    std::string result = build(percents, entries);
    EXPECT_EQ(result, option(entries));
    EXPECT_EQ(build("", std::string(100000, 'd')), option(std::string(100000, 'd')));
}

BOOL WINAPI failingFileInformation(HANDLE, LPBY_HANDLE_FILE_INFORMATION) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL WINAPI emptyFileInformation(HANDLE, LPBY_HANDLE_FILE_INFORMATION information) {
    *information = {};
    return TRUE;
}

bool operator==(const DirectoryIdentity& a, const DirectoryIdentity& b) {
    return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

// A call that fails fills nothing: nothing of its record may be taken.
TEST(DirectoryIdentity, IsWrittenOnlyWhenItWasRead) {
    TempTree tree;
    std::string directory = tree.directory("dir");
    DirectoryIdentity real = {};
    ASSERT_TRUE(readDirectoryIdentity(directory.c_str(), &real));
    DirectoryIdentity again = {};
    ASSERT_TRUE(readDirectoryIdentity((directory + "\\.").c_str(), &again));
    EXPECT_TRUE(again == real);

    const DirectoryIdentity mark = {0x5eed1, 0x5eed2, 0x5eed3};
    for (auto call : {failingFileInformation, emptyFileInformation}) {
        readFileInformation = call;
        DirectoryIdentity identity = mark;
        EXPECT_FALSE(readDirectoryIdentity(directory.c_str(), &identity));
        EXPECT_TRUE(identity == mark) << "volume " << identity.volume << ", index " << identity.indexHigh << ":"
                                      << identity.indexLow;
    }
    readFileInformation = GetFileInformationByHandle;
    DirectoryIdentity missing = mark;
    EXPECT_FALSE(readDirectoryIdentity(tree.path("missing").c_str(), &missing));
    EXPECT_TRUE(missing == mark);
}

TEST(ClassifyPath, Kinds) {
    TempTree tree;
    EXPECT_EQ(classifyPath(tree.directory("dir").c_str()), 1);
    EXPECT_EQ(classifyPath(tree.file("a.jar").c_str()), 0);
    EXPECT_EQ(classifyPath(tree.path("missing").c_str()), -1);
    EXPECT_EQ(classifyPath((tree.path("dir") + "%").c_str()), 0);
    EXPECT_EQ(classifyPath(std::string(100000, 'x').c_str()), -1);
}

} // namespace
