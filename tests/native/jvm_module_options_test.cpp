/*
 * Tests the two helpers that build module options. mainModuleOption keeps only the module name of
 * a "module/class" text. takeModulePath moves the JARs named in a module path out of a writable
 * class path and returns them as one --module-path option. Both return text the caller frees.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "jvm/module_options.h"

namespace {

TEST(MainModuleOption, NamesTheModuleAlone) {
    for (const char* given : {"app", "app/org.example.Main"}) {
        char* option = mainModuleOption(given);
        ASSERT_NE(option, nullptr);
        EXPECT_STREQ(option, "-Djdk.module.main=app") << given;
        free(option);
    }
}

struct ModulePathCase {
    const char* classPath;
    const char* modulePath;
    const char* option;  // null: none taken
    const char* classPathAfter;
};

class ModulePathTest : public ::testing::TestWithParam<ModulePathCase> {};

// The named JARs leave the class path in their order, relative ones in full;
// names are compared without case; "*" takes every JAR file.
TEST_P(ModulePathTest, TakesTheNamedEntriesOffTheClassPath) {
    const ModulePathCase& c = GetParam();
    std::string classPath = c.classPath;
    // The class path is edited in place, so a writable std::string copy is passed. "C:\app" is the
    // base for relative entries, as mods\lib.jar becoming C:\app\mods\lib.jar shows.
    char* option = takeModulePath(&classPath[0], c.modulePath, "C:\\app");
    // When nothing matches, no option is returned and the class path is left as it was, as the
    // "lib.jar" and empty rows show.
    if (c.option == nullptr) {
        EXPECT_EQ(option, nullptr);
    } else {
        ASSERT_NE(option, nullptr);
        EXPECT_STREQ(option, c.option);
    }
    EXPECT_STREQ(classPath.c_str(), c.classPathAfter);
    free(option);
}

// In the first row the option keeps class-path order and the class path's spelling C:\t\lib.jar,
// even though the name was given as LIB.JAR.
INSTANTIATE_TEST_SUITE_P(
    Table, ModulePathTest,
    ::testing::Values(
        ModulePathCase{"lib\\x.jar;C:\\t\\app.jar;C:\\t\\lib.jar", "app.jar;LIB.JAR",
                       "--module-path=C:\\t\\app.jar;C:\\t\\lib.jar", "lib\\x.jar"},
        ModulePathCase{"classes;C:\\t\\app.jar;mods\\lib.jar", "*", "--module-path=C:\\t\\app.jar;C:\\app\\mods\\lib.jar",
                       "classes"},
        ModulePathCase{"C:\\t\\app.jar;C:\\t\\other.jar", "lib.jar", nullptr, "C:\\t\\app.jar;C:\\t\\other.jar"},
        ModulePathCase{"C:\\t\\app.jar", "app.jar", "--module-path=C:\\t\\app.jar", ""},
        ModulePathCase{"", "*", nullptr, ""}));

} // namespace
