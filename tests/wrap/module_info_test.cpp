#include <gtest/gtest.h>

#include "tests/wrap/zip_fixture.h"
#include "tools/wrap/module_info.h"

namespace {

// javac 17's module-info.class of "module app { requires java.logging; exports org.example; }".
const unsigned char javacModuleInfo[] = {
    0xca, 0xfe, 0xba, 0xbe, 0x00, 0x00, 0x00, 0x3d, 0x00, 0x0f, 0x07, 0x00, 0x02, 0x01, 0x00, 0x0b, 0x6d, 0x6f,
    0x64, 0x75, 0x6c, 0x65, 0x2d, 0x69, 0x6e, 0x66, 0x6f, 0x01, 0x00, 0x0a, 0x53, 0x6f, 0x75, 0x72, 0x63, 0x65,
    0x46, 0x69, 0x6c, 0x65, 0x01, 0x00, 0x10, 0x6d, 0x6f, 0x64, 0x75, 0x6c, 0x65, 0x2d, 0x69, 0x6e, 0x66, 0x6f,
    0x2e, 0x6a, 0x61, 0x76, 0x61, 0x01, 0x00, 0x06, 0x4d, 0x6f, 0x64, 0x75, 0x6c, 0x65, 0x13, 0x00, 0x07, 0x01,
    0x00, 0x03, 0x61, 0x70, 0x70, 0x13, 0x00, 0x09, 0x01, 0x00, 0x09, 0x6a, 0x61, 0x76, 0x61, 0x2e, 0x62, 0x61,
    0x73, 0x65, 0x01, 0x00, 0x07, 0x31, 0x37, 0x2e, 0x30, 0x2e, 0x31, 0x35, 0x13, 0x00, 0x0c, 0x01, 0x00, 0x0c,
    0x6a, 0x61, 0x76, 0x61, 0x2e, 0x6c, 0x6f, 0x67, 0x67, 0x69, 0x6e, 0x67, 0x14, 0x00, 0x0e, 0x01, 0x00, 0x0b,
    0x6f, 0x72, 0x67, 0x2f, 0x65, 0x78, 0x61, 0x6d, 0x70, 0x6c, 0x65, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0x05, 0x00,
    0x00, 0x00, 0x22, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x08, 0x80, 0x00, 0x00, 0x0a, 0x00,
    0x0b, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x01, 0x00, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

std::string nameOf(const std::string& classFile, std::string* error) {
    std::string name;
    return moduleInfoName(classFile, &name, error) ? name : "";
}

TEST(ModuleInfo, TheModuleAttributeNamesTheModule) {
    std::string error;
    EXPECT_EQ(nameOf(std::string(std::begin(javacModuleInfo), std::end(javacModuleInfo)), &error), "app") << error;
    EXPECT_EQ(nameOf(moduleInfoClass("org.example.app"), &error), "org.example.app") << error;
}

TEST(ModuleInfo, BytesThatDeclareNoModuleAreRefusedWithTheirReason) {
    const std::string good = moduleInfoClass("app");
    std::string plainClass = good;
    plainClass[good.find('\x80', 40)] = 0x00;  // no ACC_MODULE
    std::string otherAttribute = good;
    otherAttribute.replace(otherAttribute.find("Module"), 6, "Modula");
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "is no class file"},
        {"another magic", "\xCA\xFE\xD0\x0D" + good.substr(4), "is no class file"},
        {"cut in the constant pool", good.substr(0, 30), "has a damaged constant pool"},
        {"an unknown constant", good.substr(0, 10) + "\x02" + good.substr(11), "has a damaged constant pool"},
        {"a class, no module", plainClass, "declares no module"},
        {"no Module attribute", otherAttribute, "has no Module attribute"},
        {"cut in the attributes", good.substr(0, good.size() - 20), "is cut short"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(nameOf(c.bytes, &error), "") << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(ModuleInfo, AJarIsItsDeclaredModuleOrAnAutomaticOne) {
    const struct {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* fileName;
        const char* module;
        bool declared;
    } cases[] = {
        {"at the root, deflated", {{"a/A.class", "x", false}, {"module-info.class", moduleInfoClass("app"), true}},
         "app.jar", "app", true},
        {"of a release", {{"META-INF/versions/11/module-info.class", moduleInfoClass("mr.app"), false}}, "mr.jar",
         "mr.app", true},
        {"Automatic-Module-Name", {{"META-INF/MANIFEST.MF", "Automatic-Module-Name: org.named\n", false}}, "x-1.jar",
         "org.named", false},
        {"named after the file", {{"a/A.class", "x", false}}, "commons-lang3-3.12.0.jar", "commons.lang3", false},
    };
    for (const auto& c : cases) {
        std::string name;
        std::string error;
        bool declared = !c.declared;
        ASSERT_TRUE(jarModuleName(zipOf(c.entries), c.fileName, &name, &declared, &error)) << c.what << ": " << error;
        EXPECT_EQ(name, c.module) << c.what;
        EXPECT_EQ(declared, c.declared) << c.what;
    }
    std::string name;
    std::string error;
    bool declared = false;
    EXPECT_FALSE(jarModuleName(zipOf({{"META-INF/versions/9/module-info.class", "\xCA\xFE", false}}), "a.jar", &name,
                               &declared, &error));
    EXPECT_EQ(error, "META-INF/versions/9/module-info.class is no class file");
    EXPECT_FALSE(jarModuleName(std::vector<unsigned char>(300, 'a'), "a.jar", &name, &declared, &error));
    EXPECT_EQ(error, "the JAR's directory is damaged");
}

// As java's ModuleFinder derives them.
TEST(ModuleInfo, AutomaticNamesComeFromTheFileNameAsJavaDerivesThem) {
    const char* const cases[][2] = {
        {"foo-bar.jar", "foo.bar"},     {"foo-1.2.3-SNAPSHOT.jar", "foo"}, {"foo-bar-2.jar", "foo.bar"},
        {"foo_-_bar.jar", "foo.bar"},   {"-.x.-.jar", "x"},               {"jdk-11.0.2-x.jar", "jdk"},
        {"foo-bar1.0.jar", "foo.bar1.0"}, {"guava-33.2.1-jre.jar", "guava"},
    };
    for (const auto& c : cases) EXPECT_EQ(automaticModuleName(c[0]), c[1]) << c[0];
}

} // namespace
