#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jvm/library_path.h"
#include "jvm/vm_options.h"
#include "util/split_arguments.h"

namespace {

std::string extended(const char* path, const char* library, size_t size = 32767) {
    std::string buffer(size, '\0');
    strcpy(&buffer[0], path);
    if (!appendLibraryDirectories(&buffer[0], size, library)) return "<refused:" + std::string(buffer.c_str()) + ">";
    return buffer.c_str();
}

TEST(LibraryPath, AppendsEveryAncestorDeepestFirst) {
    const char* library = "C:\\Java\\jre6\\bin\\client\\jvm.dll";
    const char* ancestors = "C:\\Java\\jre6\\bin\\client;C:\\Java\\jre6\\bin;C:\\Java\\jre6;C:\\Java;C:;";
    EXPECT_EQ(extended("", library), ancestors);
    EXPECT_EQ(extended("C:\\windows", library), std::string("C:\\windows;") + ancestors);
    EXPECT_EQ(extended("C:\\windows;", library), std::string("C:\\windows;") + ancestors);
    EXPECT_EQ(extended("", "C:/Java/bin/jvm.dll"), "C:\\Java\\bin;C:\\Java;C:;");
    EXPECT_EQ(extended("x", "jvm.dll"), "x;");
}

// An empty library path has no ancestors: nothing before its text is read
// (AddressSanitizer caught the read before the buffer that this once made).
TEST(LibraryPath, AnEmptyOrOneCharacterLibraryAddsNoDirectory) {
    EXPECT_EQ(extended("", ""), "");
    EXPECT_EQ(extended("x", ""), "x;");
    EXPECT_EQ(extended("x;", "\\"), "x;");
    EXPECT_EQ(extended("", "j"), "");
}

TEST(LibraryPath, RefusesWhatDoesNotFit) {
    std::string deep = "C:";
    for (int i = 0; i < 200; ++i) deep += "\\directory";
    deep += "\\jvm.dll";
    EXPECT_EQ(extended("C:\\windows", deep.c_str()), "<refused:C:\\windows>");
    EXPECT_EQ(extended("C:\\w", "C:\\a\\jvm.dll", 13), "<refused:C:\\w>");
    EXPECT_EQ(extended("C:\\w", "C:\\a\\jvm.dll", 14), "C:\\w;C:\\a;C:;");
}

TEST(VmOptions, HooksComeBeforeTheConfiguredOptions) {
    int count = 0;
    char** options = nullptr;
    splitArguments("-Xmx64m \"-Dname=a b\" -Djava.class.path=x", &count, &options, false);
    int hooks[3];
    int records = 0;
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
        for (int i = 3; i < records; ++i) given.push_back(array[i].optionString);
        EXPECT_EQ(given, c.options) << c.text;
        EXPECT_STREQ(array[2].optionString, "exit");
        for (int i = 0; i < count; ++i) free(options[i]);
        free(options);
        free(array);
    }
}

} // namespace
