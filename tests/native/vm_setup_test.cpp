/*
 * Checks the helpers that prepare a VM start. appendRuntimeFolders and runtimeOwnBinFolder extend
 * a library search path with a runtime library's own folders. splitArguments,
 * splitManifestAndConfiguredOptions and buildVmOptions turn option text into the JavaVMOption
 * records handed to the VM. The option tests feed the splitters' output to buildVmOptions, then
 * free each string, the string array and the record array, so all three belong to the caller.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jvm/library_path.h"
#include "jvm/vm_options.h"
#include "util/split_arguments.h"

namespace {

// Copies path into a NUL-filled buffer of size bytes and lets appendRuntimeFolders extend it in
// place. A refusal is reported with whatever the buffer then holds, so the tests also see that a
// refused call leaves path untouched. The result ends at the first NUL.
std::string extended(const char* path, const char* library, size_t size = 32767) {
    std::string buffer(size, '\0');
    strcpy(&buffer[0], path);
    if (!appendRuntimeFolders(&buffer[0], size, library)) return "<refused:" + std::string(buffer.c_str()) + ">";
    return buffer.c_str();
}

// Only the library's folder and the runtime's bin folder above it: an
// ancestor (the runtime's home, C:\Program Files, a user's profile, the
// drive) would let a DLL planted there answer every later load by name.
TEST(LibraryPath, AppendsOnlyTheRuntimesOwnFolders) {
    // The cases show the rules. A ';' goes between the old path and the new folders unless the old
    // path is empty or already ends in one, and each folder is followed by ';'. Forward slashes
    // become backslashes. bin must be the whole folder name, in any case: BIN passes, binary and
    // xbin do not.
    const struct {
        const char* path;
        const char* library;
        const char* expected;
    } cases[] = {
        {"", "C:\\Java\\jre6\\bin\\client\\jvm.dll", "C:\\Java\\jre6\\bin\\client;C:\\Java\\jre6\\bin;"},
        {"C:\\windows", "C:\\Program Files\\Java\\jdk-21\\bin\\server\\jvm.dll",
         "C:\\windows;C:\\Program Files\\Java\\jdk-21\\bin\\server;C:\\Program Files\\Java\\jdk-21\\bin;"},
        {"C:\\windows;", "C:\\Users\\u\\AppData\\Local\\jdk\\BIN\\server\\jvm.dll",
         "C:\\windows;C:\\Users\\u\\AppData\\Local\\jdk\\BIN\\server;C:\\Users\\u\\AppData\\Local\\jdk\\BIN;"},
        {"", "C:/Java/jdk/bin/server/jvm.dll", "C:\\Java\\jdk\\bin\\server;C:\\Java\\jdk\\bin;"},
        // The folder above is no bin folder: the library's own alone.
        {"", "C:\\Users\\u\\vm\\jvm.dll", "C:\\Users\\u\\vm;"},
        {"", "C:\\Java\\bin\\jvm.dll", "C:\\Java\\bin;"},
        {"", "C:\\Java\\binary\\server\\jvm.dll", "C:\\Java\\binary\\server;"},
        {"", "C:\\Java\\xbin\\server\\jvm.dll", "C:\\Java\\xbin\\server;"},
        {"", "\\\\host\\share\\jdk\\bin\\server\\jvm.dll", "\\\\host\\share\\jdk\\bin\\server;\\\\host\\share\\jdk\\bin;"},
        // No folder of its own: nothing, not even the separator.
        {"x", "jvm.dll", "x"},
        {"x", "C:\\jvm.dll", "x"},
        {"x", "", "x"},
        {"x;", "\\", "x;"},
        {"", "j", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(extended(c.path, c.library), c.expected) << c.library;
}

TEST(LibraryPath, OwnBinFolderIsTheBinAboveTheLibrarysFolder) {
    const struct {
        const char* library;
        const char* bin; // null: none
    } cases[] = {
        {"C:\\jdk\\bin\\server\\jvm.dll", "C:\\jdk\\bin"},
        {"C:\\jdk\\Bin\\j9vm\\jvm.dll", "C:\\jdk\\Bin"},
        {"bin\\server\\jvm.dll", "bin"},
        {"C:\\jdk\\lib\\server\\jvm.dll", nullptr},
        {"C:\\bin\\jvm.dll", nullptr},
        {"server\\jvm.dll", nullptr},
        {"jvm.dll", nullptr},
    };
    for (const auto& c : cases) {
        char folder[64];
        // The 64-byte folder is room for every bin folder here. The bin folder keeps its case
        // (Bin) and may be relative. A library lying straight in bin, or with no folder above its
        // own, gets none.
        EXPECT_EQ(runtimeOwnBinFolder(c.library, folder, sizeof folder), c.bin != nullptr) << c.library;
        if (c.bin != nullptr) {
            EXPECT_STREQ(folder, c.bin) << c.library;
        }
    }
}

TEST(LibraryPath, RefusesWhatDoesNotFit) {
    std::string deep = "C:";
    // The drive, 3300 times ten characters and the file name make a 33010-character path, longer
    // than the 32767-byte buffer, so not even the library's own folder fits.
    for (int i = 0; i < 3300; ++i) deep += "\\directory";
    deep += "\\jvm.dll";
    EXPECT_EQ(extended("C:\\windows", deep.c_str()), "<refused:C:\\windows>");
    // The full result C:\w;C:\a\bin\s;C:\a\bin; has 25 characters, so it needs 26 bytes with its
    // NUL. size counts the NUL, and one byte short refuses the whole extension rather than adding
    // part of it.
    EXPECT_EQ(extended("C:\\w", "C:\\a\\bin\\s\\jvm.dll", 25), "<refused:C:\\w>");
    EXPECT_EQ(extended("C:\\w", "C:\\a\\bin\\s\\jvm.dll", 26), "C:\\w;C:\\a\\bin\\s;C:\\a\\bin;");
}

TEST(VmOptions, HooksComeBeforeTheConfiguredOptions) {
    int count = 0;
    char** options = nullptr;
    splitArguments("-Xmx64m \"-Dname=a b\" -Djava.class.path=x", &count, &options, false);
    int hooks[3];
    int records = 0;
    // The three hook records come first, in vfprintf, abort, exit order, each with extraInfo set
    // to the pointer passed for it. The configured options follow with a null extraInfo, so
    // records is 3 plus count.
    JavaVMOption* array = buildVmOptions(count, options, &hooks[0], &hooks[1], &hooks[2], &records);
    ASSERT_EQ(records, 6);
    EXPECT_STREQ(array[0].optionString, "vfprintf");
    EXPECT_EQ(array[0].extraInfo, &hooks[0]);
    EXPECT_STREQ(array[1].optionString, "abort");
    EXPECT_EQ(array[1].extraInfo, &hooks[1]);
    EXPECT_STREQ(array[2].optionString, "exit");
    EXPECT_EQ(array[2].extraInfo, &hooks[2]);
    EXPECT_STREQ(array[3].optionString, "-Xmx64m");
    EXPECT_EQ(array[3].extraInfo, nullptr);
    EXPECT_STREQ(array[4].optionString, "-Dname=a b");
    EXPECT_STREQ(array[5].optionString, "-Djava.class.path=x");
    for (int i = 0; i < count; ++i) free(options[i]);
    free(options);
    free(array);

    // With no configured options and a null array, the result still holds the three hooks.
    JavaVMOption* onlyHooks = buildVmOptions(0, nullptr, &hooks[0], &hooks[1], &hooks[2], &records);
    EXPECT_EQ(records, 3);
    EXPECT_STREQ(onlyHooks[0].optionString, "vfprintf");
    EXPECT_STREQ(onlyHooks[2].optionString, "exit");
    free(onlyHooks);
}

TEST(VmOptions, ManifestOptionsComeBeforeTheConfiguredOnes) {
    struct Case {
        const char* manifest;
        const char* configured;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"--add-opens=java.base/java.lang=ALL-UNNAMED --enable-native-access=ALL-UNNAMED", "-Xmx64m \"-Dname=a b\"",
         {"--add-opens=java.base/java.lang=ALL-UNNAMED", "--enable-native-access=ALL-UNNAMED", "-Xmx64m", "-Dname=a b"}},
        {"", "-Xmx64m", {"-Xmx64m"}},
        {nullptr, "-Xmx64m", {"-Xmx64m"}},
        {"--add-exports=java.desktop/sun.awt=ALL-UNNAMED", "", {"--add-exports=java.desktop/sun.awt=ALL-UNNAMED"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        // Starts at -1 so the test shows that the call sets the count, to 0 as well when both
        // texts are empty.
        int count = -1;
        char** options = nullptr;
        splitManifestAndConfiguredOptions(c.manifest, c.configured, &count, &options);
        ASSERT_NE(options, nullptr);
        std::vector<std::string> given(options, options + count);
        EXPECT_EQ(given, c.options) << c.configured;
        for (int i = 0; i < count; ++i) free(options[i]);
        free(options);
    }
}

// Two blanks in a row, or a quoted empty text, split into an empty option,
// which a VM refuses ("Unrecognized option: "): the VM never sees one.
TEST(VmOptions, EmptyOptionsAreLeftOut) {
    struct Case {
        const char* text;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"-Da=1  -Db=2", {"-Da=1", "-Db=2"}},
        {"-Da=1 \"\" -Db=2 ", {"-Da=1", "-Db=2"}},
        {"   ", {}},
        {"\"\"", {}},
    };
    int hooks[3];
    for (const Case& c : cases) {
        int count = 0;
        char** options = nullptr;
        splitArguments(c.text, &count, &options, false);
        int records = 0;
        JavaVMOption* array = buildVmOptions(count, options, &hooks[0], &hooks[1], &hooks[2], &records);
        ASSERT_NE(array, nullptr);
        std::vector<std::string> given;
        // Records from index 3 on are the configured options. The check follows both calls, so it
        // holds whichever of them drops the empty ones. array[2] shows the hooks stay even when
        // nothing else does.
        for (int i = 3; i < records; ++i) given.push_back(array[i].optionString);
        EXPECT_EQ(given, c.options) << c.text;
        EXPECT_STREQ(array[2].optionString, "exit");
        for (int i = 0; i < count; ++i) free(options[i]);
        free(options);
        free(array);
    }
}

} // namespace
