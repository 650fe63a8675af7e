/*
 * Tests the wrapping tool in-process. Each test gets a fresh temporary folder holding a fixture
 * launcher and two JARs with set times. The fixture's wrap() writes the text as app.ini, reads it
 * into a Description, applies the test's flags in order, and calls wrapExecutable, which writes
 * the output named in the description. The tests then parse the output as a PE image to check its
 * string tables, version, manifest, JAR archive and carried runtime, or read it back through
 * printConfiguration. Refusals are checked by their exact wrapErrorText() and by a folder listing
 * with no output left. The error text is shared state between calls, so it is cleared before each
 * case that expects one. WrapRuntime adds a runtime folder laid out like jlink output and reads
 * the runtime resource back file by file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "archive/archive_format.h"
#include "config/config_values.h"
#include "runtime/runtime_format.h"
#include "runtime/runtime_inflate.h"
#include "tests/wrap/pe_fixture.h"
#include "tests/wrap/zip_fixture.h"
#include "tools/wrap/byte_order.h"
#include "tools/wrap/file_io.h"
#include "tools/wrap/pe_image.h"
#include "tools/wrap/resource_builders.h"
#include "tools/wrap/source_date.h"
#include "tools/wrap/wrap_error.h"
#include "tools/wrap/wrap_tool.h"
#include "util/sha256.h"

namespace {

// The folder is made in SetUp and removed in TearDown, so files and errors from one test never
// reach another.
class WrapTool : public ::testing::Test {
protected:
    std::string dir;
    // Zero means no fixed time. wrap() passes any other value into the description as the time
    // every JAR gets.
    uint64_t fixedTime = 0;  // a FILETIME, as --source-date-epoch gives it

    // a.jar is 300 bytes of 'a' timed 1700000000.123456 seconds, so it has a fraction of a second.
    // b.jar is 17 bytes of 'b' timed at a whole second, 1600000000. Clearing the error keeps a
    // failure from an earlier test out of this test's checks.
    void SetUp() override {
        // mkdtemp fills in the six X characters in place, so pattern then holds the new folder's
        // path.
        char pattern[] = "/tmp/kestrel-wrap-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        writeFile("launcher.exe", makePeFixture(launcherResources()));
        writeFile("a.jar", std::vector<unsigned char>(300, 'a'));
        writeFile("b.jar", std::vector<unsigned char>(17, 'b'));
        setTime("a.jar", 1700000000, 123456);
        setTime("b.jar", 1600000000, 0);
        clearWrapError();
    }

    // The path is single-quoted for the shell. mkdtemp's name holds no quote.
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    void writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
        FILE* file = std::fopen(path(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    void writeText(const std::string& name, const std::string& text) {
        writeFile(name, std::vector<unsigned char>(text.begin(), text.end()));
    }

    // utimes sets both the access time and the modification time to seconds plus microseconds.
    void setTime(const std::string& name, long seconds, long microseconds) {
        struct timeval times[2] = {{seconds, microseconds}, {seconds, microseconds}};
        utimes(path(name).c_str(), times);
    }

    // Names starting with '.' are left out, which also drops "." and "..". The sort lets tests
    // compare against a literal list in alphabetical order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        DIR* listing = opendir(dir.c_str());
        while (dirent* entry = readdir(listing)) {
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        }
        closedir(listing);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Flags are applied after the description file, so a flag overrides what the file set.
    // firstJar is true only until the first "jar" flag has been applied. summary is reset before
    // every call, so its notes come from the last wrap alone.
    bool wrap(const std::string& descriptionText, std::vector<std::pair<std::string, std::string>> flags = {}) {
        writeText("app.ini", descriptionText);
        Description description;
        if (!readDescriptionFile(path("app.ini"), &description)) return false;
        description.fixedTime = fixedTime != 0;
        description.fixedFiletime = fixedTime;
        bool firstJar = true;
        for (const auto& [key, value] : flags) {
            if (!applyFlag(key, value, firstJar, &description)) return false;
            if (key == "jar") firstJar = false;
        }
        summary = WrapSummary();
        return wrapExecutable(description, &summary);
    }

    WrapSummary summary;

    // The result of readWholeFile is not checked. Callers compare or parse whatever bytes come
    // back.
    std::vector<unsigned char> read(const std::string& name) {
        std::vector<unsigned char> bytes;
        readWholeFile(path(name), &bytes, name);
        return bytes;
    }
};

const char* const basics = "input = launcher.exe\noutput = app.exe\nmain-class = org.example.Main\n";

TEST_F(WrapTool, WrapsConfigurationArchiveAndResources) {
    ASSERT_TRUE(wrap(std::string(basics) + "jar = a.jar\njar = b.jar\npriority = 1\nmessage-no-java = Kein Java.\n"))
        << wrapErrorText();
    PeImage image;
    ASSERT_TRUE(parsePeImage(read("app.exe"), "app.exe", &image));
    std::u16string text;
    ASSERT_TRUE(readStringTableText(image.resources, 1200, &text));
    EXPECT_STREQ(unscrambleHexText(std::string(text.begin(), text.end()).c_str()), "org.example.Main");
    ASSERT_TRUE(readStringTableText(image.resources, 1520, &text));
    EXPECT_EQ(text, u"1");
    ASSERT_TRUE(readStringTableText(image.resources, 1648, &text));
    EXPECT_EQ(text, u"Kein Java.");
    ASSERT_TRUE(readStringTableText(image.resources, 1024, &text));
    EXPECT_EQ(text, u"0x00010006") << "a value not given keeps the input's";

    // The untouched resources of the input stay byte for byte.
    for (const Resource& original : launcherResources()) {
        // String tables are rewritten by the wrap, so only the other resource types must match the
        // input byte for byte.
        if (original.type.id == stringType) continue;
        const Resource* kept = findResource(image.resources, original.type.id, original.name.id);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->data, original.data);
    }
    EXPECT_NE(findResource(image.resources, versionType, 1), nullptr);
    EXPECT_NE(findResource(image.resources, manifestType, 1), nullptr);

    const Resource* archive = findResource(image.resources, rcdataType, 16000);
    ASSERT_NE(archive, nullptr);
    ArchiveReader reader;
    ASSERT_TRUE(openArchive(archive->data.data(), archive->data.size(), &reader));
    EXPECT_EQ(reader.count, 2);
    ArchiveEntry entry;
    ASSERT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::entry);
    EXPECT_STREQ(entry.name, "\\a.jar");
    EXPECT_EQ(entry.size, 300);
    // 116444736000000000 is the number of 100-nanosecond intervals from 1601 to 1970. Adding
    // 1700000000 seconds times 10,000,000 gives a.jar's time as a FILETIME, and dividing by
    // 10,000,000 drops a.jar's .123456 second fraction.
    EXPECT_EQ(entry.lastWriteTime / 10000000, (116444736000000000ull + 1700000000ull * 10000000) / 10000000)
        << "the file's own time, to the second";
    ASSERT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::entry);
    EXPECT_STREQ(entry.name, "\\b.jar");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.content), 17), std::string(17, 'b'));
    EXPECT_EQ(nextArchiveEntry(&reader, &entry), ArchiveStep::end);
    // reader.offset has reached the resource's size, so no bytes trail the second entry.
    EXPECT_EQ(reader.offset, archive->data.size()) << "the archive ends after its last entry";
    // Only the input files and app.exe remain, so no temporary file is left behind.
    EXPECT_EQ(files(), (std::vector<std::string>{"a.jar", "app.exe", "app.ini", "b.jar", "launcher.exe"}));
}

// The first output is removed, so the second wrap writes a new file and does not find an earlier
// one in its place.
TEST_F(WrapTool, SameInputsGiveTheSameBytes) {
    ASSERT_TRUE(wrap(std::string(basics) + "jar = a.jar\n"));
    std::vector<unsigned char> first = read("app.exe");
    std::remove(path("app.exe").c_str());
    ASSERT_TRUE(wrap(std::string(basics) + "jar = a.jar\n"));
    EXPECT_EQ(read("app.exe"), first);
}

// The stored last-write time of a JAR, as the launcher's up-to-date test reads it.
uint64_t storedTime(const PeImage& image) {
    const Resource* archive = findResource(image.resources, rcdataType, 16000);
    ArchiveReader reader;
    ArchiveEntry entry;
    if (archive == nullptr || !openArchive(archive->data.data(), archive->data.size(), &reader) ||
        nextArchiveEntry(&reader, &entry) != ArchiveStep::entry) {
        return 0;
    }
    return entry.lastWriteTime;
}

// Reproducible builds give every rebuilt JAR the same time: the stored time
// still changes with the content, within the same second, and only with it.
TEST_F(WrapTool, StoredTimeChangesWithTheContentAlone) {
    // The FILETIME of 1700000000 seconds after 1970, at a whole second.
    const uint64_t second = 116444736000000000ull + 1700000000ull * 10000000;
    std::vector<uint64_t> times;
    // "first build." and "second build" are both 12 bytes, so only the content differs between
    // them. The third build repeats the first build's content and must get the first build's time.
    for (const char* content : {"first build.", "second build", "first build."}) {
        writeText("a.jar", content);
        setTime("a.jar", 1700000000, 0);
        ASSERT_TRUE(wrap(std::string(basics) + "jar = a.jar\n")) << wrapErrorText();
        PeImage image;
        ASSERT_TRUE(parsePeImage(read("app.exe"), "app.exe", &image));
        times.push_back(storedTime(image));
        EXPECT_EQ(times.back() / 10000000, second / 10000000) << content;
    }
    EXPECT_NE(times[0], times[1]);
    EXPECT_EQ(times[0], times[2]);
    // The file's own fraction of a second does not count.
    setTime("a.jar", 1700000000, 654321);
    ASSERT_TRUE(wrap(std::string(basics) + "jar = a.jar\n")) << wrapErrorText();
    PeImage image;
    ASSERT_TRUE(parsePeImage(read("app.exe"), "app.exe", &image));
    EXPECT_EQ(storedTime(image), times[0]);
}

// With a source date every JAR is stored at that second whatever its own
// time, so rebuilt JARs give the same bytes; a changed one still gets a
// time of its own.
TEST_F(WrapTool, ASourceDateReplacesEveryJarTime) {
    uint64_t epoch = 0;
    // 1234567890 seconds since 1970 becomes 116444736000000000 + 1234567890 × 10,000,000 as a
    // FILETIME.
    ASSERT_TRUE(parseSourceDateEpoch("1234567890", "--source-date-epoch", &epoch));
    const uint64_t second = 116444736000000000ull + 1234567890ull * 10000000;
    EXPECT_EQ(epoch, second);
    fixedTime = epoch;
    ASSERT_TRUE(wrap(std::string(basics) + "jar = a.jar\njar = b.jar\n")) << wrapErrorText();
    std::vector<unsigned char> first = read("app.exe");
    PeImage image;
    ASSERT_TRUE(parsePeImage(first, "app.exe", &image));
    EXPECT_EQ(storedTime(image) / 10000000, second / 10000000);

    // Both files get other times. With a source date in force, the output must not change.
    setTime("a.jar", 1800000000, 5);
    setTime("b.jar", 1500000000, 0);
    ASSERT_TRUE(wrap(std::string(basics) + "jar = a.jar\njar = b.jar\n")) << wrapErrorText();
    EXPECT_EQ(read("app.exe"), first) << "other file times, the same bytes";

    // The content changes while the size stays at 300 bytes, so only a content-based fraction can
    // tell this build from the first.
    writeFile("a.jar", std::vector<unsigned char>(300, 'c'));
    ASSERT_TRUE(wrap(std::string(basics) + "jar = a.jar\njar = b.jar\n")) << wrapErrorText();
    ASSERT_TRUE(parsePeImage(read("app.exe"), "app.exe", &image));
    uint64_t changed = storedTime(image);
    EXPECT_EQ(changed / 10000000, second / 10000000);
    PeImage before;
    ASSERT_TRUE(parsePeImage(first, "app.exe", &before));
    EXPECT_NE(changed, storedTime(before)) << "a changed JAR of the same size gets another time";
}

// 253402300799 is accepted and one second more is refused, which marks the upper end. Signs,
// fractions, blanks, hex, an empty text and overflowing digits are each refused with the same
// message.
TEST(SourceDate, OnlyWholeSecondsUpToTheYear9999) {
    const std::pair<const char*, bool> cases[] = {
        {"0", true}, {"1700000000", true}, {"253402300799", true}, {"253402300800", false}, {"", false},
        {"-1", false}, {"1.5", false}, {" 1", false}, {"0x10", false}, {"99999999999999999999", false},
    };
    for (const auto& [text, ok] : cases) {
        clearWrapError();
        uint64_t filetime = 0;
        EXPECT_EQ(parseSourceDateEpoch(text, "SOURCE_DATE_EPOCH", &filetime), ok) << text;
        if (!ok) {
            EXPECT_EQ(wrapErrorText(),
                      "SOURCE_DATE_EPOCH: '" + std::string(text) + "' is not a number of seconds since 1970-01-01 UTC");
        }
    }
}

// A Maven project's version keeps its whole text in the version strings;
// the fixed fields, which hold numbers only, get its numbers.
TEST_F(WrapTool, AProjectVersionKeepsItsTextAndGivesItsNumbers) {
    ASSERT_TRUE(wrap(std::string(basics) + "product-version = 1.2.0-SNAPSHOT\n")) << wrapErrorText();
    PeImage image;
    ASSERT_TRUE(parsePeImage(read("app.exe"), "app.exe", &image));
    const Resource* version = findResource(image.resources, versionType, 1);
    ASSERT_NE(version, nullptr);
    // In VS_VERSIONINFO the fixed info starts at byte 40, after the 6-byte header and the padded
    // key. Its signature and struct version come first, so the file version's two DWORDs sit at 48
    // and 52 and the product version's high DWORD sits at 56. "1.2.0-SNAPSHOT" gives 1 and 2 in
    // the high DWORD, and 0 and a missing fourth number, read as 0, in the low DWORD.
    EXPECT_EQ(readU32(&version->data[48]), 0x00010002u);  // file version, from the product version
    EXPECT_EQ(readU32(&version->data[52]), 0x00000000u);
    EXPECT_EQ(readU32(&version->data[56]), 0x00010002u);  // product version
    std::map<std::string, std::string> strings;
    for (const auto& [name, value] : versionStrings(version->data)) strings[name] = value;
    EXPECT_EQ(strings["ProductVersion"], "1.2.0-SNAPSHOT");
    EXPECT_EQ(strings["FileVersion"], "1.2.0-SNAPSHOT");
}

// Applications that share a main class get ids of their own, drawn from the
// product name unless one is given; an empty one keeps the main class alone.
TEST_F(WrapTool, ApplicationIdComesFromTheProductNameUnlessGiven) {
    // "(none)" marks a missing string 2032, so it can't be mistaken for an empty id.
    auto applicationId = [&](const std::string& settings) {
        EXPECT_TRUE(wrap(std::string(basics) + settings)) << wrapErrorText();
        PeImage image;
        std::u16string text;
        EXPECT_TRUE(parsePeImage(read("app.exe"), "app.exe", &image));
        if (!readStringTableText(image.resources, 2032, &text)) return std::string("(none)");
        return std::string(text.begin(), text.end());
    };
    std::string orders = applicationId("product-name = Orders\n");
    std::string billing = applicationId("product-name = Billing\n");
    EXPECT_EQ(orders.size(), 8u);
    EXPECT_EQ(orders.find_first_not_of("0123456789abcdef"), std::string::npos) << orders;
    EXPECT_NE(orders, billing);
    EXPECT_EQ(applicationId("product-name = Orders\n"), orders);
    // With no product name, the id is the one that "app", the output's base name, would give.
    EXPECT_EQ(applicationId(""), applicationId("product-name = app\n")) << "the output's name by default";
    EXPECT_EQ(applicationId("product-name = Orders\napplication-id = orders-eu\n"), "orders-eu");
    // An empty application-id is still stored, as an empty string, and it is printed as a key with
    // no value.
    EXPECT_EQ(applicationId("application-id =\n"), "");
    std::string text;
    ASSERT_TRUE(printConfiguration(path("app.exe"), &text)) << wrapErrorText();
    EXPECT_NE(text.find("application-id = \n"), std::string::npos) << text;
}

TEST_F(WrapTool, PrintConfigShowsWhatWasPutIn) {
    writeFile("app.jar", zipOf({{"module-info.class", moduleInfoClass("app"), false}}));
    ASSERT_TRUE(wrap(std::string(basics) + "jar = a.jar\njar = b.jar\njar = app.jar\nproduct-name = Demo\nproduct-version = 3.1\n"
                                           "main-module = app/org.example.Main\nmodule-path = app.jar\n",
                     {{"jvm-options", "-Xmx1g"}}));
    std::string text;
    ASSERT_TRUE(printConfiguration(path("app.exe"), &text)) << wrapErrorText();
    // The dates are the set file times: 1700000000 is 2023-11-14 22:13:20 UTC and 1600000000 is
    // 2020-09-13 12:26:40 UTC. The lines stop at the "." because the fraction that follows comes
    // from the content. min-java-version shows the input's value, since none was given.
    for (const char* line : {"main-class = org.example.Main\n", "jvm-options = -Xmx1g\n", "min-java-version = 0x00010006\n",
                             "main-module = app/org.example.Main\n", "module-path = app.jar\n",
                             "product-name = Demo\n", "product-version = 3.1\n", "# JAR files carried (3):\n",
                             "#   \\a.jar  300 bytes  2023-11-14 22:13:20.", "#   \\b.jar  17 bytes  2020-09-13 12:26:40.",
                             "# manifest: present\n", "# architecture: "}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
}

TEST_F(WrapTool, MainJarManifestOptionsAreStoredAndPrinted) {
    const char* name = "META-INF/MANIFEST.MF";
    // app.jar's manifest uses CRLF line ends and a continuation line that starts with a blank,
    // which joins "java.ut" and "il" into java.util. lib.jar's manifest uses bare LF line ends.
    // bad.jar's header lacks the colon.
    std::vector<unsigned char> app = zipOf({{name,
                                             "Manifest-Version: 1.0\r\nMain-Class: org.example.Main\r\n"
                                             "Add-Opens: java.base/java.lang java.base/java.ut\r\n il\r\n"
                                             "Add-Exports: java.desktop/sun.awt\r\nEnable-Native-Access: ALL-UNNAMED\r\n"
                                             "SplashScreen-Image: splash.png\r\nLauncher-Agent-Class: org.example.Agent\r\n\r\n",
                                             true},
                                            {"org/example/Main.class", "\xCA\xFE\xBA\xBE", false}});
    writeFile("app.jar", app);
    writeFile("lib.jar", zipOf({{name, "Add-Opens: java.base/java.io\n", false}, {"lib/L.class", "x", false}}));
    writeFile("bad.jar", zipOf({{name, "Add-Opens java.base/java.io\n", false}}));
    const std::string jars = "jar = a.jar\njar = lib.jar\njar = app.jar\njar = bad.jar\n";
    auto printed = [&]() {
        std::string text;
        EXPECT_TRUE(printConfiguration(path("app.exe"), &text)) << wrapErrorText();
        return text;
    };

    ASSERT_TRUE(wrap(std::string(basics) + jars + "min-java-version = 17\n")) << wrapErrorText();
    EXPECT_NE(printed().find("# VM options from the main JAR's manifest (before jvm-options):\n"
                             "#   --add-opens=java.base/java.lang=ALL-UNNAMED\n"
                             "#   --add-opens=java.base/java.util=ALL-UNNAMED\n"
                             "#   --add-exports=java.desktop/sun.awt=ALL-UNNAMED\n"
                             "#   --enable-native-access=ALL-UNNAMED\n"),
              std::string::npos)
        << printed();
    EXPECT_NE(printed().find("# Launcher-Agent-Class of the main JAR's manifest, started before main from: app.jar\n"),
              std::string::npos);
    // SplashScreen-Image isn't turned into an option. A single note names the JAR, the header and
    // the splash key.
    ASSERT_EQ(summary.notes.size(), 1u);
    EXPECT_NE(summary.notes[0].find("'app.jar': META-INF/MANIFEST.MF: SplashScreen-Image:"), std::string::npos);
    EXPECT_NE(summary.notes[0].find("splash key"), std::string::npos);

    // Runtimes older than 17 may be chosen: no native access option, and a word why.
    ASSERT_TRUE(wrap(std::string(basics) + jars)) << wrapErrorText();
    EXPECT_EQ(printed().find("--enable-native-access"), std::string::npos);
    EXPECT_NE(printed().find("--add-exports=java.desktop/sun.awt=ALL-UNNAMED"), std::string::npos);
    ASSERT_EQ(summary.notes.size(), 2u);
    EXPECT_NE(summary.notes[0].find("min-java-version"), std::string::npos);

    // "LIB.jar" matches lib.jar in spite of the case, so that JAR's manifest replaces app.jar's
    // manifest and app.jar's agent.
    ASSERT_TRUE(wrap(std::string(basics) + jars + "main-jar = LIB.jar\n")) << wrapErrorText();
    EXPECT_NE(printed().find("#   --add-opens=java.base/java.io=ALL-UNNAMED\n"), std::string::npos);
    EXPECT_EQ(printed().find("java.lang"), std::string::npos);
    EXPECT_EQ(printed().find("Launcher-Agent-Class"), std::string::npos);

    // Wrapped again with other JARs, the options go with the JARs they came from.
    ASSERT_TRUE(wrap("input = app.exe\noutput = again.exe\nmain-class = org.example.Main\njar = a.jar\n"));
    std::string text;
    ASSERT_TRUE(printConfiguration(path("again.exe"), &text));
    EXPECT_EQ(text.find("from the main JAR's manifest"), std::string::npos) << text;
    EXPECT_EQ(text.find("Launcher-Agent-Class"), std::string::npos) << text;

    // java -m takes nothing from a manifest.
    ASSERT_TRUE(wrap(std::string(basics) + jars + "main-module = app/org.example.Main\nmodule-path = app.jar\n"));
    EXPECT_EQ(printed().find("from the main JAR's manifest"), std::string::npos);
    EXPECT_EQ(printed().find("Launcher-Agent-Class"), std::string::npos);

    EXPECT_FALSE(wrap(std::string(basics) + jars + "main-jar = none.jar\n"));
    EXPECT_EQ(wrapErrorText(), path("app.ini") + ":8: main-jar: 'none.jar' is none of the carried JAR files");
    clearWrapError();
    // bad.jar's broken manifest is refused only now that it is the main JAR. The error points at
    // its jar line, 7.
    EXPECT_FALSE(wrap(std::string(basics) + jars + "main-jar = bad.jar\n"));
    EXPECT_EQ(wrapErrorText(), path("app.ini") + ":7: jar: 'bad.jar': META-INF/MANIFEST.MF: line 1: not a 'Name: value' header");
}

// Returns "" when the image has no manifest.
std::string manifestOf(const PeImage& image) {
    const Resource* manifest = findResource(image.resources, manifestType, 1);
    return manifest == nullptr ? std::string() : std::string(manifest->data.begin(), manifest->data.end());
}

TEST_F(WrapTool, UnicodeAsksForTheUtf8CodePageAndCarriesAnyJarName) {
    // Three file names outside ASCII, written as UTF-8 bytes.
    const std::string names[] = {"caf\xC3\xA9.jar", "\xE6\x97\xA5\xE6\x9C\xAC.jar", "\xF0\x9F\x98\x80.jar"};
    std::string description = std::string(basics) + "unicode = true\n";
    for (const std::string& name : names) {
        writeFile(name, std::vector<unsigned char>(5, 'u'));
        description += "jar = " + name + "\n";
    }
    ASSERT_TRUE(wrap(description)) << wrapErrorText();
    PeImage image;
    ASSERT_TRUE(parsePeImage(read("app.exe"), "app.exe", &image));
    // The UTF-8 code page request goes inside the existing windowsSettings element, after
    // dpiAware.
    EXPECT_NE(manifestOf(image).find("    <windowsSettings>\n      <dpiAware"), std::string::npos);
    EXPECT_NE(manifestOf(image).find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
                                     "UTF-8</activeCodePage>\n    </windowsSettings>"),
              std::string::npos)
        << manifestOf(image);
    std::string text;
    ASSERT_TRUE(printConfiguration(path("app.exe"), &text)) << wrapErrorText();
    for (const std::string& line : {std::string("unicode = 1\n"), "#   \\" + names[0] + "  5 bytes",
                                    "#   \\" + names[1] + "  5 bytes", "#   \\" + names[2] + "  5 bytes",
                                    std::string("# manifest: present, UTF-8 code page\n")}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }

    // Off, the manifest and the listing are those of a description without the key.
    ASSERT_TRUE(wrap(std::string(basics) + "unicode = false\n")) << wrapErrorText();
    ASSERT_TRUE(parsePeImage(read("app.exe"), "app.exe", &image));
    EXPECT_EQ(manifestOf(image), applicationManifest(false));
    EXPECT_EQ(manifestOf(image).find("activeCodePage"), std::string::npos);
    ASSERT_TRUE(printConfiguration(path("app.exe"), &text)) << wrapErrorText();
    EXPECT_NE(text.find("# manifest: present\n"), std::string::npos) << text;
}

// One refused wrap: its description text, its flags in order, and the exact error expected.
struct BadWrap {
    const char* what;
    std::string description;
    std::vector<std::pair<std::string, std::string>> flags;
    std::string error;  // "DIR" stands for the test directory
};

// notpe.exe is plain text, so it has no MZ header. foreign.exe is a valid PE image whose only
// resource is one RCDATA item, so it has no launcher configuration.
TEST_F(WrapTool, BadInputLeavesNoOutputAndNamesTheCause) {
    writeText("notpe.exe", "just text, no image");
    writeFile("foreign.exe", makePeFixture({makeResource(rcdataType, 1, {1})}));
    const std::vector<BadWrap> cases = {
        {"missing main class", "input = launcher.exe\noutput = app.exe\n", {},
         "DIR/app.ini: main-class: missing (set it in the description or with --main-class)"},
        {"missing JAR", std::string(basics) + "jar = a.jar\njar = gone.jar\n", {},
         "DIR/app.ini:5: jar: cannot read 'DIR/gone.jar': No such file or directory"},
        {"missing JAR flag", basics, {{"jar", "gone.jar"}}, "--jar: cannot read 'gone.jar': No such file or directory"},
        {"same file name twice", std::string(basics) + "jar = a.jar\njar = sub/A.JAR\n", {},
         "DIR/app.ini:5: jar: 'A.JAR' has the same file name as the JAR of DIR/app.ini:4: jar"},
        {"reserved file name", std::string(basics) + "jar = con\n", {},
         "DIR/app.ini:4: jar: 'con' can't be used as a file name on Windows"},
        {"non-ASCII file name", std::string(basics) + "jar = caf\xC3\xA9.jar\n", {},
         "DIR/app.ini:4: jar: 'caf\xC3\xA9.jar': JAR file names must be plain ASCII (or set unicode = true)"},
        {"file name not UTF-8", std::string(basics) + "unicode = true\njar = caf\xE9.jar\n", {},
         "DIR/app.ini:5: jar: 'caf\xE9.jar': the JAR file name is not valid UTF-8"},
        {"unicode not a boolean", std::string(basics) + "unicode = utf8\n", {},
         "DIR/app.ini:4: unicode: 'utf8' is not a boolean (use true or false)"},
        {"not a number", std::string(basics) + "splash-seconds = ten\n", {},
         "DIR/app.ini:4: splash-seconds: 'ten' is not a number"},
        {"location out of range", basics, {{"extract-location", "7"}}, "--extract-location: 7 is out of range (0 to 2)"},
        {"priority out of range", std::string(basics) + "priority = -1\n", {},
         "DIR/app.ini:4: priority: -1 is out of range (0 to 5)"},
        {"bad version", std::string(basics) + "product-version = 1.2.3.4.5\n", {},
         "DIR/app.ini:4: product-version: '1.2.3.4.5' is not a version (up to four numbers 0-65535 and maybe a "
         "qualifier, e.g. 1.2.0 or 1.2.0-SNAPSHOT)"},
        {"input not a PE image", basics, {{"input", path("notpe.exe")}},
         "--input: '" + path("notpe.exe") + "': not a Windows executable that can be wrapped (no MZ header)"},
        {"input not a launcher", basics, {{"input", path("foreign.exe")}},
         "--input: '" + path("foreign.exe") + "' is not a Kestrel launcher executable (no launcher configuration)"},
        {"missing icon", std::string(basics) + "icon = app.ico\n", {},
         "DIR/app.ini:4: icon: cannot read 'DIR/app.ico': No such file or directory"},
        {"output not writable", basics, {{"output", path("no/such/dir/app.exe")}},
         "--output: cannot write '" + path("no/such/dir/app.exe") + "': No such file or directory"},
    };
    for (const BadWrap& c : cases) {
        clearWrapError();
        EXPECT_FALSE(wrap(c.description, c.flags)) << c.what;
        std::string expected = c.error;
        // Each "DIR" in the expected text becomes this test's folder.
        for (size_t at; (at = expected.find("DIR")) != std::string::npos;) expected.replace(at, 3, dir);
        EXPECT_EQ(wrapErrorText(), expected) << c.what;
        // After each refusal the listing must be unchanged, with no app.exe and no temporary file.
        EXPECT_EQ(files(), (std::vector<std::string>{"a.jar", "app.ini", "b.jar", "foreign.exe", "launcher.exe",
                                                     "notpe.exe"}))
            << c.what;
    }
}

// Without stop arguments a stop would call main again with the default
// arguments, starting a second copy of the application: such a service stops
// through System.exit unless the description says otherwise, and saying
// otherwise is refused.
TEST_F(WrapTool, AServiceWithoutStopArgumentsStopsThroughSystemExit) {
    struct Case {
        const char* what;
        std::string settings;
        // u"" means the key is stored empty. That is the case with stop arguments and no explicit
        // choice.
        const char16_t* stored;  // stop-service-by-system-exit as stored; null: refused
    } cases[] = {
        {"a service name alone", "service-name = App\n", u"1"},
        {"stop arguments of blanks", "service-name = App\nservice-stop-arguments =   \n", u"1"},
        {"System.exit asked for", "service-name = App\nstop-service-by-system-exit = yes\n", u"1"},
        {"stop arguments", "service-name = App\nservice-stop-arguments = stop\n", u""},
        {"stop arguments and no System.exit",
         "service-name = App\nservice-stop-arguments = stop\nstop-service-by-system-exit = no\n", u"0"},
        {"no service", "stop-service-by-system-exit = no\n", u"0"},
        {"System.exit refused", "service-name = App\nstop-service-by-system-exit = no\n", nullptr},
    };
    for (const Case& c : cases) {
        clearWrapError();
        // The earlier case's output is removed, so the refused case's listing can prove that
        // nothing was written.
        std::remove(path("app.exe").c_str());
        bool wrapped = wrap(std::string(basics) + c.settings);
        if (c.stored == nullptr) {
            EXPECT_FALSE(wrapped) << c.what;
            EXPECT_EQ(wrapErrorText(), dir + "/app.ini:5: stop-service-by-system-exit: false needs "
                                             "service-stop-arguments; without them a stop would call main again, "
                                             "starting a second copy of the application")
                << c.what;
            EXPECT_EQ(files(), (std::vector<std::string>{"a.jar", "app.ini", "b.jar", "launcher.exe"})) << c.what;
            continue;
        }
        ASSERT_TRUE(wrapped) << c.what << ": " << wrapErrorText();
        PeImage image;
        ASSERT_TRUE(parsePeImage(read("app.exe"), "app.exe", &image));
        std::u16string text;
        readStringTableText(image.resources, 1344, &text);
        EXPECT_EQ(text, c.stored) << c.what;
    }
}

// A later start hands its arguments to a running instance only where the
// single-instance guard holds and a user, not the service manager, starts it.
TEST_F(WrapTool, SecondStartMethodNeedsOneInstanceOutsideServiceMode) {
    struct Case {
        const char* what;
        std::string settings;
        const char* refusal;  // null: wrapped
    } cases[] = {
        {"single instance", "second-start-method = org.example.Main.open\n", nullptr},
        {"a service that may also run as an application",
         "second-start-method = org.example.Main.open\nservice-name = App\n", nullptr},
        {"service only", "second-start-method = org.example.Main.open\nservice-name = App\nservice-only = yes\n",
         "app.ini:4: second-start-method: can't be used with service-only: a later start finds no running instance "
         "to hand its arguments to"},
        {"several instances", "allow-multiple-instances = 1\nsecond-start-method = org.example.Main.open\n",
         "app.ini:5: second-start-method: can't be used with allow-multiple-instances: a later start finds no "
         "running instance to hand its arguments to"},
        {"no method", "second-start-method = open\n",
         "app.ini:4: second-start-method: 'open' names no class and method (e.g. org.example.Main.open)"},
    };
    for (const Case& c : cases) {
        clearWrapError();
        std::remove(path("app.exe").c_str());
        bool wrapped = wrap(std::string(basics) + c.settings);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(wrapped) << c.what << ": " << wrapErrorText();
            continue;
        }
        EXPECT_FALSE(wrapped) << c.what;
        EXPECT_EQ(wrapErrorText(), dir + "/" + c.refusal) << c.what;
    }
}

TEST_F(WrapTool, AFailedRenameLeavesNoTemporaryFile) {
    // With a directory standing where the output goes, the final rename can't replace it.
    ASSERT_EQ(mkdir(path("app.exe").c_str(), 0755), 0);  // a directory where the output goes
    EXPECT_FALSE(wrap(basics));
    EXPECT_NE(wrapErrorText().find("cannot write"), std::string::npos) << wrapErrorText();
    // The directory is still listed as app.exe, and no temporary file is left next to it.
    EXPECT_EQ(files(), (std::vector<std::string>{"a.jar", "app.exe", "app.ini", "b.jar", "launcher.exe"}));
}

// FILETIME 0 is the 1601 epoch, and one tick before the 1970 value rolls back into 1969. 951782400
// seconds after 1970 lands on 2000-02-29, a leap day because 2000 is divisible by 400.
TEST(FiletimeText, DatesAroundTheEpochs) {
    EXPECT_EQ(formatFiletime(0), "1601-01-01 00:00:00.0000000 UTC");
    EXPECT_EQ(formatFiletime(116444736000000000ull), "1970-01-01 00:00:00.0000000 UTC");
    EXPECT_EQ(formatFiletime(116444736000000000ull - 1), "1969-12-31 23:59:59.9999999 UTC");
    EXPECT_EQ(formatFiletime(116444736000000000ull + 951782400ull * 10000000), "2000-02-29 00:00:00.0000000 UTC");
}

// A runtime folder of the shape jlink writes, with a jvm.dll of either
// architecture; name gives a further file (a bad name, for example).
class WrapRuntime : public WrapTool {
protected:
    // wide picks the jvm.dll fixture's architecture: false gives x86 and true gives x86_64. An
    // empty version writes no release file. The modules file repeats 97 names 4000 times so it
    // compresses well. java.security holds three bytes that are not text. extra, when given, adds
    // one more file holding "x".
    void makeRuntime(bool wide, const std::string& version, const std::string& vm = "server",
                     const std::string& extra = "") {
        std::system(("mkdir -p '" + path("rt/bin/" + vm) + "' '" + path("rt/lib") + "' '" + path("rt/conf/security") + "'").c_str());
        PeFixtureOptions options;
        options.wide = wide;
        writeFile("rt/bin/" + vm + "/jvm.dll", makePeFixture({}, options));
        if (!version.empty()) writeText("rt/release", "IMPLEMENTOR=\"Kestrel\"\nJAVA_VERSION=\"" + version + "\"\n");
        std::string modules;
        for (int i = 0; i < 4000; ++i) modules += "java/lang/Class" + std::to_string(i % 97) + ".class;";
        writeText("rt/lib/modules", modules);
        writeFile("rt/conf/security/java.security", std::vector<unsigned char>{0x8F, 0x01, 0xFE});
        if (!extra.empty()) writeText("rt/" + extra, "x");
    }

    // Returns an empty vector when the output can't be parsed or carries no runtime.
    std::vector<unsigned char> carried() {
        PeImage image;
        if (!parsePeImage(read("app.exe"), "app.exe", &image)) return {};
        const Resource* runtime = findResource(image.resources, rcdataType, runtimeResourceId);
        return runtime == nullptr ? std::vector<unsigned char>() : runtime->data;
    }

    // The names of the carried runtime's files, in stored order.
    std::vector<std::string> carriedNames() {
        std::vector<unsigned char> resource = carried();
        RuntimeHeader header;
        RuntimeReader reader;
        std::vector<std::string> names;
        if (!openRuntime(resource.data(), resource.size(), &header, &reader)) return names;
        RuntimeFile file;
        while (nextRuntimeFile(&reader, &file) == RuntimeStep::file) names.push_back(file.name);
        return names;
    }
};

// The unpacking callback. It appends each piece to the std::string behind context and returns true
// to go on.
bool collectPiece(void* context, const unsigned char* bytes, size_t size) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), size);
    return true;
}

TEST_F(WrapRuntime, CarriesEveryFileCompressedAndShowsIt) {
    makeRuntime(false, "17.0.9");
    ASSERT_TRUE(wrap(std::string(basics) + "runtime = rt\n")) << wrapErrorText();
    std::vector<unsigned char> resource = carried();
    RuntimeHeader header;
    RuntimeReader reader;
    ASSERT_TRUE(openRuntime(resource.data(), resource.size(), &header, &reader));
    // 0x14C is the i386 machine type, since wide is false. The runtime has four files: jvm.dll,
    // java.security, modules and release.
    EXPECT_EQ(header.machine, 0x14Cu);
    EXPECT_STREQ(header.version, "17.0.9");
    EXPECT_EQ(header.flags, 0u);
    EXPECT_EQ(header.fileCount, 4u);
    RuntimeInflater* inflater = newRuntimeInflater();
    unsigned char buffer[4096];
    RuntimeFile file;
    std::vector<std::string> names;
    uint64_t unpacked = 0;
    while (nextRuntimeFile(&reader, &file) == RuntimeStep::file) {
        names.push_back(file.name);
        std::string content;
        ASSERT_TRUE(unpackRuntimeFile(inflater, file, buffer, sizeof buffer, collectPiece, &content)) << file.name;
        std::string original(file.name);
        // Stored names use backslashes. Turning them back into slashes finds the source file in
        // the runtime folder.
        for (char& c : original) c = c == '\\' ? '/' : c;
        std::vector<unsigned char> expected = read("rt/" + original);
        EXPECT_EQ(content, std::string(expected.begin(), expected.end())) << file.name;
        unsigned char sha256[sha256Size];
        sha256Of(expected.data(), expected.size(), sha256);
        EXPECT_EQ(memcmp(file.sha256, sha256, sha256Size), 0) << "the digest of " << file.name;
        unpacked += content.size();
        if (original == "lib/modules") {
            // The repetitive modules file must shrink to under a tenth of its size.
            EXPECT_LT(file.storedSize * 10, file.size) << "compressed";
        }
    }
    freeRuntimeInflater(inflater);
    // Files are stored sorted by their backslash path.
    EXPECT_EQ(names, (std::vector<std::string>{"bin\\server\\jvm.dll", "conf\\security\\java.security", "lib\\modules",
                                               "release"}));
    EXPECT_EQ(header.unpackedBytes, unpacked);

    std::string text;
    ASSERT_TRUE(printConfiguration(path("app.exe"), &text)) << wrapErrorText();
    EXPECT_NE(text.find("# runtime: Java 17.0.9, x86 (32-bit), 4 files, "), std::string::npos) << text;

    // The same folder gives the same bytes; a rewrap without the key keeps it.
    ASSERT_TRUE(wrap(std::string(basics) + "runtime = rt\n"));
    EXPECT_EQ(carried(), resource);
    // Renaming the output lets it serve as the next input while app.exe is written fresh.
    std::rename(path("app.exe").c_str(), path("wrapped.exe").c_str());
    ASSERT_TRUE(wrap("input = wrapped.exe\noutput = app.exe\nmain-class = org.example.Main\n"));
    EXPECT_EQ(carried(), resource);
    ASSERT_TRUE(wrap("input = wrapped.exe\noutput = app.exe\nmain-class = org.example.Main\nruntime =\n"));
    EXPECT_TRUE(carried().empty()) << "an empty runtime drops the carried one";
}

// jlink on Linux links the legal notices shared by modules to one file: each
// link is carried under its own name, as the file it points to.
TEST_F(WrapRuntime, ALinkedFileIsCarriedUnderItsOwnName) {
    makeRuntime(false, "17");
    // NOTICE is a symbolic link to rt/release, two levels up.
    std::system(("mkdir -p '" + path("rt/legal/java.desktop") + "' && ln -s ../../release '" +
                 path("rt/legal/java.desktop/NOTICE") + "'").c_str());
    ASSERT_TRUE(wrap(std::string(basics) + "runtime = rt\n")) << wrapErrorText();
    EXPECT_EQ(carriedNames(), (std::vector<std::string>{"bin\\server\\jvm.dll", "conf\\security\\java.security",
                                                        "legal\\java.desktop\\NOTICE", "lib\\modules", "release"}));
}

// Java 9 and later run only with their modules; 1.8 has none.
TEST_F(WrapRuntime, ARuntimeWithoutItsModulesIsRefused) {
    makeRuntime(false, "17.0.9");
    // Without lib/modules, Java 17 is refused. 1.8 has no modules file and is taken without one.
    std::remove(path("rt/lib/modules").c_str());
    EXPECT_FALSE(wrap(std::string(basics) + "runtime = rt\n"));
    EXPECT_EQ(wrapErrorText(), dir + "/app.ini:4: runtime: '" + dir + "/rt': Java 17.0.9 without lib\\modules is not a "
                                     "whole runtime");
    std::system(("rm -rf '" + path("rt") + "'").c_str());
    makeRuntime(false, "1.8.0_402");
    std::remove(path("rt/lib/modules").c_str());
    EXPECT_TRUE(wrap(std::string(basics) + "runtime = rt\n")) << wrapErrorText();
}

// A linked folder (lib moved elsewhere and linked back) is carried whole, as
// the folder it points to; a loop of links is refused.
TEST_F(WrapRuntime, ALinkedFolderIsCarriedWhole) {
    makeRuntime(false, "17");
    // lib now lives outside rt and is linked back in. Its files are still listed under lib.
    std::system(("mv '" + path("rt/lib") + "' '" + path("lib-elsewhere") + "' && ln -s ../lib-elsewhere '" +
                 path("rt/lib") + "'").c_str());
    ASSERT_TRUE(wrap(std::string(basics) + "runtime = rt\n")) << wrapErrorText();
    EXPECT_EQ(carriedNames(), (std::vector<std::string>{"bin\\server\\jvm.dll", "conf\\security\\java.security",
                                                        "lib\\modules", "release"}));

    // "up" points at the test folder, which holds rt, so following links would go round without
    // end until the depth limit stops it.
    std::system(("ln -s .. '" + path("lib-elsewhere/up") + "'").c_str());
    clearWrapError();
    EXPECT_FALSE(wrap(std::string(basics) + "runtime = rt\n"));
    EXPECT_NE(wrapErrorText().find("lies too deep (linked folders that loop?)"), std::string::npos) << wrapErrorText();
}

TEST_F(WrapRuntime, AClientVmIsTakenToo) {
    makeRuntime(false, "1.8.0_402", "client");
    ASSERT_TRUE(wrap(std::string(basics) + "runtime = rt\n")) << wrapErrorText();
    std::vector<unsigned char> resource = carried();
    RuntimeHeader header;
    RuntimeReader reader;
    ASSERT_TRUE(openRuntime(resource.data(), resource.size(), &header, &reader));
    // A runtime with only bin/client/jvm.dll is marked with runtimeClientVm.
    EXPECT_EQ(header.flags, uint32_t{runtimeClientVm});
}

struct BadRuntime {
    const char* what;
    bool wide;
    std::string version;
    std::string vm;
    std::string extra;
    std::string settings;
    std::string error;
};

TEST_F(WrapRuntime, RefusesWhatTheLauncherCouldNotRun) {
    const std::string rt = "DIR/app.ini:4: runtime: 'DIR/rt'";
    const std::vector<BadRuntime> cases = {
        {"no jvm.dll", false, "17", "minimal", "", "", rt + ": not a Java runtime (no bin\\server\\jvm.dll or bin\\client\\jvm.dll)"},
        {"other architecture", true, "17", "server", "", "",
         rt + ": its jvm.dll is built for x86_64 (64-bit), the launcher runs x86 (32-bit) runtimes"},
        {"no release version", false, "", "server", "", "", rt + ": its release file names no JAVA_VERSION"},
        {"below the minimum", false, "11.0.21", "server", "", "min-java-version = 17\n",
         "DIR/app.ini:5: runtime: 'DIR/rt': Java 11.0.21 is older than min-java-version"},
        {"above the maximum", false, "21.0.1", "server", "", "max-java-version = 17\n",
         "DIR/app.ini:5: runtime: 'DIR/rt': Java 21.0.1 is newer than max-java-version"},
        {"device name", false, "17", "server", "lib/aux.dll", "",
         rt + ": 'lib\\aux.dll' can't be unpacked safely on Windows (names must be plain ASCII, at most 160 "
              "characters, without device names, ':' or trailing dots)"},
        {"stream syntax", false, "17", "server", "lib/a:b", "",
         rt + ": 'lib\\a:b' can't be unpacked safely on Windows (names must be plain ASCII, at most 160 "
              "characters, without device names, ':' or trailing dots)"},
        {"names that differ in case", false, "17", "server", "lib/Modules", "",
         rt + ": 'lib\\Modules' and 'lib\\modules' are one file on Windows"},
        {"not ASCII", false, "17", "server", "lib/caf\xC3\xA9", "",
         rt + ": 'lib\\caf\xC3\xA9' can't be unpacked safely on Windows (names must be plain ASCII, at most 160 "
              "characters, without device names, ':' or trailing dots)"},
        {"a runtime that reads legacy option texts, with unicode", false, "17.0.4", "server", "", "unicode = true\n",
         "DIR/app.ini:5: runtime: 'DIR/rt': Java 17.0.4 reads the class path and options in the legacy code page, "
         "which unicode = true can't use (11.0.17, 17.0.5, 19 or later can)"},
        {"a copied cache entry", false, "17", "server", "kestrel-ready", "",
         rt + ": 'kestrel-ready' is a name of the launcher's runtime cache (a copied cache entry? give the runtime's "
              "own folder)"},
        {"the cache's unpacking lock", false, "17", "server", "KESTREL-UNPACKING", "",
         rt + ": 'KESTREL-UNPACKING' is a name of the launcher's runtime cache (a copied cache entry? give the "
              "runtime's own folder)"},
    };
    for (const BadRuntime& c : cases) {
        // rt is rebuilt for each case, so each case's fault is the only one present.
        std::system(("rm -rf '" + path("rt") + "'").c_str());
        makeRuntime(c.wide, c.version, c.vm, c.extra);
        clearWrapError();
        std::string settings = c.settings.empty() ? "runtime = rt\n" : c.settings + "runtime = rt\n";
        EXPECT_FALSE(wrap(std::string(basics) + settings)) << c.what;
        std::string expected = c.error;
        for (size_t at; (at = expected.find("DIR")) != std::string::npos;) expected.replace(at, 3, dir);
        EXPECT_EQ(wrapErrorText(), expected) << c.what;
        // rt stays, but no app.exe is written for any refused runtime.
        EXPECT_EQ(files(), (std::vector<std::string>{"a.jar", "app.ini", "b.jar", "launcher.exe", "rt"})) << c.what;
    }
}

// With main-module, kestrel-wrap knows the carried JARs the module path takes
// and the carried runtime's modules: a main module that can be nowhere is
// refused, one that may come from what the launcher finds at start is a note.
TEST_F(WrapRuntime, AMainModuleMustBeOnTheModulePathOrInTheCarriedRuntime) {
    makeRuntime(false, "17.0.9");
    // The release file lists the modules linked into the runtime, "linked" among them.
    writeText("rt/release", "JAVA_VERSION=\"17.0.9\"\nMODULES=\"java.base java.logging linked\"\n");
    // app.jar declares module "app" at the root, and mr.jar declares "mr.app" only for release 11.
    // util-2.1.jar has no declaration. cut.jar's declaration is cut to 40 bytes.
    writeFile("app.jar", zipOf({{"org/example/Main.class", "x", false}, {"module-info.class", moduleInfoClass("app"), true}}));
    writeFile("mr.jar", zipOf({{"META-INF/versions/11/module-info.class", moduleInfoClass("mr.app"), false}}));
    writeFile("util-2.1.jar", zipOf({{"u/U.class", "x", false}}));
    writeFile("cut.jar", zipOf({{"module-info.class", moduleInfoClass("cut").substr(0, 40), false}}));
    const std::string jars = "jar = app.jar\njar = mr.jar\njar = util-2.1.jar\njar = cut.jar\njar = a.jar\n";
    const struct Case {
        const char* what;
        const char* settings;
        const char* refusal;  // null: wrapped
        const char* note;     // a note that must be given; null: none at all
    } cases[] = {
        {"declared at the root", "main-module = app/org.example.Main\nmodule-path = APP.jar\n", nullptr, nullptr},
        {"declared for a release, every JAR", "main-module = mr.app\nmodule-path = app.jar;mr.jar\n", nullptr, nullptr},
        {"automatic", "main-module = util\nmodule-path = util-2.1.jar\n", nullptr,
         "app.ini:6: jar: 'util-2.1.jar' has no module-info.class: on the module path it is the automatic module 'util'"},
        {"linked into the carried runtime", "main-module = linked\nruntime = rt\n", nullptr, nullptr},
        {"nowhere", "main-module = other/org.example.Main\nmodule-path = app.jar\nruntime = rt\n",
         "app.ini:9: main-module: module 'other' is nowhere: the module path's carried JARs hold app (app.jar), and the "
         "carried runtime's release file does not list it", nullptr},
        {"nowhere, no JARs", "main-module = other\nruntime = rt\n",
         "app.ini:9: main-module: module 'other' is nowhere: no carried JAR is on the module path, and the carried "
         "runtime's release file does not list it", nullptr},
        {"maybe in the runtime found at start", "main-module = other\nmodule-path = app.jar\n", nullptr,
         "app.ini:9: main-module: module 'other' is in no carried JAR: it must come from the Java runtime found at start"},
        {"maybe on the class path", "main-module = other\nmodule-path = app.jar;other.jar\nclass-path = lib\\other.jar\n"
         "runtime = rt\n", nullptr,
         "app.ini:9: main-module: module 'other' is in no carried JAR nor the carried runtime: it must come from class-path"},
        {"a damaged declaration", "main-module = cut\nmodule-path = *\n",
         "app.ini:7: jar: 'cut.jar' on the module path: module-info.class has a damaged constant pool", nullptr},
        {"no JAR", "main-module = a\nmodule-path = a.jar\n",
         "app.ini:8: jar: 'a.jar' on the module path: the JAR's directory is damaged", nullptr},
    };
    for (const Case& c : cases) {
        clearWrapError();
        bool wrapped = wrap(std::string(basics) + jars + c.settings);
        if (c.refusal != nullptr) {
            EXPECT_FALSE(wrapped) << c.what;
            EXPECT_EQ(wrapErrorText(), dir + "/" + c.refusal) << c.what;
            continue;
        }
        EXPECT_TRUE(wrapped) << c.what << ": " << wrapErrorText();
        if (c.note == nullptr) {
            // A null note means no note at all may be given.
            EXPECT_TRUE(summary.notes.empty()) << c.what << ": " << summary.notes[0];
        } else {
            EXPECT_NE(std::find(summary.notes.begin(), summary.notes.end(), dir + "/" + c.note), summary.notes.end())
                << c.what << ": " << (summary.notes.empty() ? "(no note)" : summary.notes[0]);
        }
    }
}

} // namespace
