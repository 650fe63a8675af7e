/*
 * Checks how a jar's manifest is read and turned into VM options, and how single entries are found
 * in a zip built in memory. readManifestMainSection splits the text into attributes or returns an
 * error that starts with 'line '. manifestVmOptions maps those attributes to --add-opens,
 * --add-exports and --enable-native-access options, and writes notes for entries it skips.
 * readJarEntry and findJarEntry return a JarLookup that tells found, absent and damaged apart.
 */
#include <gtest/gtest.h>

#include "tests/wrap/zip_fixture.h"
#include "tools/wrap/jar_entries.h"
#include "tools/wrap/jar_manifest.h"

namespace {

// One manifest text with either the attributes expected in order, or false in ok when reading must
// fail.
struct SectionCase {
    const char* what;
    std::string text;
    bool ok;
    std::vector<ManifestAttribute> attributes;
};

// LF, CR LF and a lone CR all end a line. On a continuation line exactly one leading space is
// removed, so the second space in front of java.desktop stays in the joined value. Reading stops
// at the first empty line, so the Name: section is ignored. Names over 70 characters, lines longer
// than the reader's buffer (here 603 bytes) and NUL bytes are refused.
TEST(JarManifest, MainSectionAsJavaReadsIt) {
    std::string longValue(600, 'x');
    const SectionCase cases[] = {
        {"LF", "Manifest-Version: 1.0\nMain-Class: a.B\n", true, {{"Manifest-Version", "1.0"}, {"Main-Class", "a.B"}}},
        {"CR LF", "Manifest-Version: 1.0\r\nAdd-Opens: java.base/java.lang\r\n\r\n", true,
         {{"Manifest-Version", "1.0"}, {"Add-Opens", "java.base/java.lang"}}},
        {"lone CR", "A: 1\rB: 2\r", true, {{"A", "1"}, {"B", "2"}}},
        {"continuation lines, one space taken away",
         "Add-Opens: java.base/java.l\r\n ang java.base/java.util \r\n  java.desktop/sun.awt\r\nB: 2\r\n", true,
         {{"Add-Opens", "java.base/java.lang java.base/java.util  java.desktop/sun.awt"}, {"B", "2"}}},
        {"the main section ends at the first empty line",
         "A: 1\n\nName: x/\nAdd-Opens: java.base/java.io\n", true, {{"A", "1"}}},
        {"no newline after the last line", "A: 1\nB: 2", true, {{"A", "1"}, {"B", "2"}}},
        {"empty text", "", true, {}},
        {"empty value", "A: \n", true, {{"A", ""}}},
        {"no space after the colon", "A:1\n", false, {}},
        {"no colon", "just text\n", false, {}},
        {"continuation without a header", " A: 1\n", false, {}},
        {"bad name character", "A B: 1\n", false, {}},
        {"name longer than 70", std::string(71, 'N') + ": 1\n", false, {}},
        {"line longer than java's buffer", "A: " + longValue + "\n", false, {}},
        {"NUL byte", std::string("A: 1\0x\n", 7), false, {}},
    };
    for (const SectionCase& c : cases) {
        std::vector<ManifestAttribute> attributes;
        std::string error;
        EXPECT_EQ(readManifestMainSection(c.text, &attributes, &error), c.ok) << c.what << ": " << error;
        if (!c.ok) {
            // Only the prefix is checked: each error must begin with 'line ', whatever number and
            // reason follow.
            EXPECT_EQ(error.rfind("line ", 0), 0u) << c.what;
            continue;
        }
        ASSERT_EQ(attributes.size(), c.attributes.size()) << c.what;
        for (size_t i = 0; i < attributes.size(); ++i) {
            EXPECT_EQ(attributes[i].name, c.attributes[i].name) << c.what;
            EXPECT_EQ(attributes[i].value, c.attributes[i].value) << c.what;
        }
    }
}

// Reads the text and builds its options, expecting both steps to succeed. nativeAccessTaken says
// whether Enable-Native-Access may become an option.
ManifestOptions optionsOf(const std::string& text, bool nativeAccessTaken = true) {
    std::vector<ManifestAttribute> attributes;
    std::string error;
    EXPECT_TRUE(readManifestMainSection(text, &attributes, &error)) << error;
    ManifestOptions options;
    EXPECT_TRUE(manifestVmOptions(attributes, nativeAccessTaken, &options, &error)) << error;
    return options;
}

// The attribute name is matched without regard to case. Values are split on runs of whitespace, so
// the two-space gap yields two --add-opens options. Each package gets '=ALL-UNNAMED', and a
// manifest with no such attributes gives no options.
TEST(JarManifest, OptionsJavaJarWouldTake) {
    ManifestOptions options = optionsOf("Manifest-Version: 1.0\r\n"
                                        "add-opens: java.base/java.lang  java.base/java.util\r\n"
                                        "Add-Exports: java.desktop/sun.awt\r\n"
                                        "Enable-Native-Access:  ALL-UNNAMED \r\n");
    EXPECT_EQ(options.vmOptions, (std::vector<std::string>{"--add-opens=java.base/java.lang=ALL-UNNAMED",
                                                          "--add-opens=java.base/java.util=ALL-UNNAMED",
                                                          "--add-exports=java.desktop/sun.awt=ALL-UNNAMED",
                                                          "--enable-native-access=ALL-UNNAMED"}));
    EXPECT_TRUE(options.notes.empty());
    EXPECT_TRUE(optionsOf("Manifest-Version: 1.0\nMain-Class: a.B\n").vmOptions.empty());
}

// Only java.base/java.net has the form module/package. The other eight tokens each leave a note
// and no option: a value already carrying '=', a bare module, a quoted option, three parts, a
// comma, an empty module, an empty package and a flag.
TEST(JarManifest, EntriesThatAreNoModuleAndPackageBecomeNoOption) {
    ManifestOptions options = optionsOf("Add-Opens: java.base/java.lang=ALL-SYSTEM java.base \"-Xmx1g\" "
                                        "java.base/java.io/x a/b,c /java.io java.base/ --x=y java.base/java.net\n");
    EXPECT_EQ(options.vmOptions, std::vector<std::string>{"--add-opens=java.base/java.net=ALL-UNNAMED"});
    EXPECT_EQ(options.notes.size(), 8u);
}

// When native access may not be taken, ALL-UNNAMED gives no option but a note that points at
// min-java-version. A value other than ALL-UNNAMED is an error that names ALL-UNNAMED, not a note.
TEST(JarManifest, NativeAccessOnlyWhereEveryRuntimeTakesIt) {
    ManifestOptions options = optionsOf("Enable-Native-Access: ALL-UNNAMED\n", false);
    EXPECT_TRUE(options.vmOptions.empty());
    ASSERT_EQ(options.notes.size(), 1u);
    EXPECT_NE(options.notes[0].find("min-java-version"), std::string::npos);

    std::vector<ManifestAttribute> attributes{{"Enable-Native-Access", "java.base"}};
    std::string error;
    EXPECT_FALSE(manifestVmOptions(attributes, true, &options, &error));
    EXPECT_NE(error.find("ALL-UNNAMED"), std::string::npos);
}

// SplashScreen-Image gives no VM option, only a note that points to the splash key.
TEST(JarManifest, SplashScreenImageNamesTheSplashKey) {
    ManifestOptions options = optionsOf("SplashScreen-Image: images/splash.png\n");
    EXPECT_TRUE(options.vmOptions.empty());
    ASSERT_EQ(options.notes.size(), 1u);
    EXPECT_NE(options.notes[0].find("splash key"), std::string::npos);
}

const char manifestName[] = "META-INF/MANIFEST.MF";

// The jar starts with a directory entry and ends with an archive comment, so the entry must be
// found through the central directory in both the stored and the deflated layout. The manifest
// must then read back byte for byte.
TEST(JarEntries, StoredAndDeflatedEntriesBehindAComment) {
    std::string manifest = "Manifest-Version: 1.0\r\nAdd-Opens: java.base/java.lang\r\n\r\n";
    for (bool deflated : {false, true}) {
        std::vector<unsigned char> jar = zipOf({{"META-INF/", "", false},
                                                {manifestName, manifest, deflated},
                                                {"org/example/Main.class", "\xCA\xFE\xBA\xBE", deflated}},
                                               "a comment");
        std::string content;
        std::string error;
        EXPECT_EQ(readJarEntry(jar, manifestName, 1 << 20, &content, &error), JarLookup::found) << error;
        EXPECT_EQ(content, manifest);
        EXPECT_EQ(findJarEntry(jar, "org/example/Main.class"), JarLookup::found);
        EXPECT_EQ(findJarEntry(jar, "org/example/Other.class"), JarLookup::absent);
    }
    std::string content;
    std::string error;
    // A valid zip that lacks the manifest is absent, not damaged.
    EXPECT_EQ(readJarEntry(zipOf({{"a.txt", "x", false}}), manifestName, 1 << 20, &content, &error), JarLookup::absent);
}

// Each broken copy of one valid jar must be reported as damaged with a non-empty error: empty
// input, bytes that are not a zip, a jar cut in half, a bad directory offset, bad compressed data
// and a wrong size.
TEST(JarEntries, DamagedOrHostileJars) {
    std::vector<unsigned char> good = zipOf({{manifestName, std::string(4000, 'A'), true}});
    std::vector<std::vector<unsigned char>> bad;
    bad.push_back({});
    bad.push_back(std::vector<unsigned char>(300, 'a'));
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    bad.push_back(cut);
    std::vector<unsigned char> offsetBeyond = good;
    // With no archive comment the end record is the last 22 bytes, so size-6 is the low byte of
    // the central directory's start offset.
    offsetBeyond[offsetBeyond.size() - 6] = 0xFF;
    bad.push_back(offsetBeyond);
    std::vector<unsigned char> garbledData = good;
    // After the 30-byte local header and the 20-byte name, bytes 60 to 79 fall inside the deflated
    // data.
    for (size_t i = 60; i < 80; ++i) garbledData[i] = 0xFF;
    bad.push_back(garbledData);
    std::vector<unsigned char> sizeLies = good;
    // The central directory's uncompressed size, said to be one byte more.
    size_t central = sizeLies.size() - 22 - 46 - sizeof manifestName + 1;
    sizeLies[central + 24] = static_cast<unsigned char>(sizeLies[central + 24] + 1);
    bad.push_back(sizeLies);
    for (size_t i = 0; i < bad.size(); ++i) {
        std::string content;
        std::string error;
        EXPECT_EQ(readJarEntry(bad[i], manifestName, 1 << 20, &content, &error), JarLookup::damaged) << i;
        EXPECT_FALSE(error.empty()) << i;
    }
    std::string content;
    std::string error;
    // The 4000-byte manifest exceeds the 1000-byte limit, so the intact jar is also damaged, with
    // an error that mentions 'larger'.
    EXPECT_EQ(readJarEntry(good, manifestName, 1000, &content, &error), JarLookup::damaged);
    EXPECT_NE(error.find("larger"), std::string::npos);
}

} // namespace
