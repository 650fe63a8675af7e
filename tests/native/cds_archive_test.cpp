#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cds/archive_choice.h"
#include "cds/archive_name.h"
#include "cds/archive_options.h"

namespace {

TEST(ClassDataSharing, FamilyFromReleaseFileAndLibraryFolder) {
    struct Case {
        const char* variant;
        const char* library;
        VmFamily family;
    } cases[] = {
        {"Hotspot", "C:\\jdk-21\\bin\\server\\jvm.dll", vmFamilyHotSpot},
        {"", "C:\\jdk-17\\bin\\server\\jvm.dll", vmFamilyHotSpot},   // Oracle and Debian name no variant
        {"HOTSPOT", "C:/jdk/bin/Server/jvm.dll", vmFamilyHotSpot},
        {"", "C:\\jdk8\\bin\\client\\jvm.dll", vmFamilyUnknown},     // the client VM may lack it
        {"", "C:\\jdk\\bin\\minimal\\jvm.dll", vmFamilyUnknown},
        {"", "jvm.dll", vmFamilyUnknown},
        {"Hotspot", "C:\\vm\\jvm.dll", vmFamilyUnknown},
        {"Openj9", "C:\\semeru-17\\bin\\default\\jvm.dll", vmFamilyOpenJ9},
        {"", "C:\\semeru-17\\bin\\default\\jvm.dll", vmFamilyUnknown},
        {"Zing", "C:\\zing\\bin\\server\\jvm.dll", vmFamilyUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(vmFamily(c.variant, c.library), c.family) << c.variant << " " << c.library;
}

TEST(ClassDataSharing, MechanismByFamilyVersionAndJavaLauncher) {
    struct Case {
        VmFamily family;
        unsigned feature;
        bool javaLauncher;
        ArchiveMechanism mechanism;
    } cases[] = {
        {vmFamilyHotSpot, 8, true, archiveNone},          {vmFamilyHotSpot, 11, true, archiveNone},
        {vmFamilyHotSpot, 12, true, archiveNone},         {vmFamilyHotSpot, 13, true, archiveAtExit},
        {vmFamilyHotSpot, 17, false, archiveAtExit},      {vmFamilyHotSpot, 18, true, archiveAtExit},
        {vmFamilyHotSpot, 19, true, archiveAutoCreated},  {vmFamilyHotSpot, 24, true, archiveAutoCreated},
        {vmFamilyHotSpot, 25, true, archiveAotCache},     {vmFamilyHotSpot, 26, true, archiveAotCache},
        {vmFamilyHotSpot, 25, false, archiveAutoCreated}, {vmFamilyHotSpot, 0, true, archiveNone},
        {vmFamilyOpenJ9, 8, true, archiveOpenJ9Cache},    {vmFamilyOpenJ9, 25, true, archiveOpenJ9Cache},
        {vmFamilyOpenJ9, 0, true, archiveNone},           {vmFamilyUnknown, 21, true, archiveNone},
    };
    for (const Case& c : cases) {
        const char* reason = nullptr;
        ArchiveMechanism mechanism = chooseArchiveMechanism(c.family, c.feature, c.javaLauncher, &reason);
        EXPECT_EQ(mechanism, c.mechanism) << c.family << " " << c.feature << " " << c.javaLauncher;
        if (mechanism == archiveNone) {
            EXPECT_NE(reason, nullptr);
        }
    }
    EXPECT_STREQ(archiveExtension(archiveAotCache), ".aot");
    EXPECT_STREQ(archiveExtension(archiveAtExit), ".jsa");
}

TEST(ClassDataSharing, UsersOwnSharingOptionsAreSeen) {
    for (const char* option : {"-Xshare:off", "-Xshare:dump", "-XX:SharedArchiveFile=app.jsa",
                               "-XX:ArchiveClassesAtExit=a.jsa", "-XX:+AutoCreateSharedArchive", "-XX:AOTCache=a.aot",
                               "-XX:AOTMode=off", "-Xshareclasses:none", "-XX:-UseSharedSpaces"}) {
        char* options[] = {const_cast<char*>("-Xmx64m"), const_cast<char*>(option)};
        EXPECT_TRUE(optionsShareClasses(2, options)) << option;
    }
    char* others[] = {const_cast<char*>("-Xmx64m"), const_cast<char*>("-XX:+UseG1GC"),
                      const_cast<char*>("-Djava.class.path=a.jar"), const_cast<char*>("-Dshare=1")};
    EXPECT_FALSE(optionsShareClasses(4, others));
}

std::vector<std::string> optionsFor(ArchiveMechanism mechanism, bool present, const char* folder = "C:\\cds") {
    ArchiveLocation location = {"C:\\cds\\app.jsa", present, "C:\\cds\\app.jsa.7.tmp", folder, "app-1a2b3c4d"};
    char* options[archiveOptionCapacity];
    int count = archiveOptions(mechanism, location, options);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(options[i]);
        free(options[i]);
    }
    if (count < 0) texts.push_back("refused");
    return texts;
}

TEST(ClassDataSharing, OptionsOfEachMechanism) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(optionsFor(archiveAtExit, false), Texts{"-XX:ArchiveClassesAtExit=C:\\cds\\app.jsa.7.tmp"});
    EXPECT_EQ(optionsFor(archiveAtExit, true),
              (Texts{"-XX:SharedArchiveFile=C:\\cds\\app.jsa", "-XX:+VerifySharedSpaces"}));
    for (bool present : {false, true}) {
        EXPECT_EQ(optionsFor(archiveAutoCreated, present),
                  (Texts{"-XX:+AutoCreateSharedArchive", "-XX:SharedArchiveFile=C:\\cds\\app.jsa",
                         "-XX:+VerifySharedSpaces"}));
    }
    EXPECT_EQ(optionsFor(archiveAotCache, false), Texts{"-XX:AOTCacheOutput=C:\\cds\\app.jsa.7.tmp"});
    EXPECT_EQ(optionsFor(archiveAotCache, true), (Texts{"-XX:AOTCache=C:\\cds\\app.jsa", "-XX:+VerifySharedSpaces"}));
    EXPECT_EQ(optionsFor(archiveOpenJ9Cache, false),
              Texts{"-Xshareclasses:name=app-1a2b3c4d,cacheDir=C:\\cds,nonfatal"});
    EXPECT_EQ(optionsFor(archiveOpenJ9Cache, false, "C:\\Users\\Smith, J\\cds"), Texts{"refused"});
    EXPECT_EQ(optionsFor(archiveNone, false), Texts{});
}

// One application on one runtime with two JARs; a change edits a copy.
using Change = std::function<void(ArchiveIdentity&, ArchivedFile*)>;

std::string nameAfter(const Change& change, bool prefixOnly = false) {
    ArchivedFile jars[2] = {{"C:\\app\\lib\\app.jar", 1000, 133000000000000000ull},
                            {"C:\\app\\lib\\helper.jar", 2000, 133000000000000001ull}};
    static const char* const options[] = {"-Xmx512m", "-Djava.class.path=C:\\app\\lib\\app.jar", "-XX:+UseG1GC"};
    ArchiveIdentity identity = {"org/example/Main", "C:\\app\\app.exe", "C:\\jdk-17\\bin\\server\\jvm.dll",
                                "17.0.9", 12345, 133000000000000002ull, jars, 2, options, 3};
    change(identity, jars);
    char text[160];
    bool made = prefixOnly ? archivePrefix(identity, text, sizeof text)
                           : archiveFileName(identity, ".jsa", text, sizeof text);
    EXPECT_TRUE(made);
    return text;
}

const Change unchanged = [](ArchiveIdentity&, ArchivedFile*) {};

TEST(ArchiveName, IsThePrefixAndADigest) {
    std::string full = nameAfter(unchanged);
    std::string prefix = nameAfter(unchanged, true);
    ASSERT_EQ(full.compare(0, prefix.size(), prefix), 0) << full;
    EXPECT_EQ(prefix.compare(0, 17, "org.example.Main-"), 0) << prefix;
    EXPECT_EQ(prefix.size(), 17u + 8u);
    EXPECT_EQ(full.size(), prefix.size() + 1 + 16 + 4);
    EXPECT_EQ(full.substr(full.size() - 4), ".jsa");
    EXPECT_EQ(nameAfter(unchanged), full) << "the same inputs give the same name";
}

TEST(ArchiveName, EveryPartOfTheIdentityChangesIt) {
    const std::string original = nameAfter(unchanged);
    const std::string prefix = nameAfter(unchanged, true);
    const Change changes[] = {
        [](ArchiveIdentity&, ArchivedFile* jars) { jars[1].size = 2001; },
        [](ArchiveIdentity&, ArchivedFile* jars) { jars[0].time += 1; },
        [](ArchiveIdentity&, ArchivedFile* jars) { jars[1].path = "C:\\app\\lib\\helper2.jar"; },
        [](ArchiveIdentity& identity, ArchivedFile*) { identity.classPathCount = 1; },
        [](ArchiveIdentity& identity, ArchivedFile*) { identity.runtimeVersion = "17.0.10"; },
        [](ArchiveIdentity& identity, ArchivedFile*) {
            identity.runtimeLibrary = "C:\\jdk-17.0.9\\bin\\server\\jvm.dll";
        },
        [](ArchiveIdentity& identity, ArchivedFile*) { identity.runtimeLibraryTime += 1; },
        // A heap size or collector of the INI file or an update.
        [](ArchiveIdentity& identity, ArchivedFile*) {
            static const char* const options[] = {"-Xmx40g", "-Djava.class.path=C:\\app\\lib\\app.jar", "-XX:+UseG1GC"};
            identity.vmOptions = options;
        },
        [](ArchiveIdentity& identity, ArchivedFile*) { identity.vmOptionCount = 1; },
    };
    for (size_t i = 0; i < sizeof changes / sizeof changes[0]; ++i) {
        EXPECT_NE(nameAfter(changes[i]), original) << "change " << i;
        EXPECT_EQ(nameAfter(changes[i], true), prefix) << "change " << i << " keeps the application's prefix";
    }
    EXPECT_EQ(nameAfter([](ArchiveIdentity&, ArchivedFile* jars) { jars[0].path = "c:/APP/lib/APP.jar"; }), original)
        << "Windows paths name the same file in any case and with either slash";
    EXPECT_EQ(nameAfter([](ArchiveIdentity& identity, ArchivedFile*) {
                  static const char* const options[] = {"-Xmx512m", "-Djava.class.path=C:\\other.jar", "-XX:+UseG1GC"};
                  identity.vmOptions = options;
              }),
              original)
        << "the class path option counts through the files it names";
}

TEST(ArchiveName, EachInstallationAndApplicationHasItsOwnPrefix) {
    const std::string original = nameAfter(unchanged, true);
    EXPECT_NE(nameAfter([](ArchiveIdentity& identity, ArchivedFile*) { identity.executablePath = "D:\\copy\\app.exe"; },
                        true),
              original);
    EXPECT_EQ(nameAfter([](ArchiveIdentity& identity, ArchivedFile*) { identity.application = "billing-2"; }, true)
                  .compare(0, 10, "billing_2-"),
              0);
    EXPECT_EQ(nameAfter([](ArchiveIdentity& identity, ArchivedFile*) { identity.application = ""; }, true)
                  .compare(0, 12, "application-"),
              0);
}

TEST(ArchiveName, SealedArchiveCarriesItsSize) {
    const char* name = "app-1a2b3c4d-0123456789abcdef.jsa";
    char sealed[80];
    ASSERT_TRUE(sealedArchiveName(name, 10502144, sealed, sizeof sealed));
    EXPECT_STREQ(sealed, "app-1a2b3c4d-0123456789abcdef.0000000000a04000.jsa");
    EXPECT_TRUE(isWholeSealedArchive(sealed, name, 10502144));
    EXPECT_FALSE(isWholeSealedArchive(sealed, name, 100000)) << "cut";
    EXPECT_FALSE(isWholeSealedArchive(sealed, name, 10502145));
    EXPECT_FALSE(isWholeSealedArchive(name, name, 10502144)) << "never sealed";
    EXPECT_FALSE(isWholeSealedArchive("app-1a2b3c4d-0123456789abcdef.jsa.77.tmp", name, 0));
    EXPECT_FALSE(isWholeSealedArchive("app-1a2b3c4d-fedcba9876543210.0000000000a04000.jsa", name, 10502144));
    EXPECT_FALSE(isWholeSealedArchive("app-1a2b3c4d-0123456789abcdef.0000000000a04000.jsa.x", name, 10502144));
    ASSERT_TRUE(sealedArchiveName("app-1a2b3c4d-0123456789abcdef.aot", 25313280, sealed, sizeof sealed));
    EXPECT_STREQ(sealed, "app-1a2b3c4d-0123456789abcdef.0000000001824000.aot");
    EXPECT_TRUE(isWholeSealedArchive(sealed, "app-1a2b3c4d-0123456789abcdef.aot", 25313280));
    EXPECT_FALSE(isWholeSealedArchive(sealed, name, 25313280)) << "another extension";
    EXPECT_FALSE(sealedArchiveName("no-extension", 1, sealed, sizeof sealed));
    EXPECT_FALSE(sealedArchiveName(name, 1, sealed, 20)) << "does not fit";
}

TEST(ClassDataSharing, StaleArchivesAreThePrefixsOthers) {
    const char* prefix = "app-1a2b3c4d";
    const char* keep = "app-1a2b3c4d-0123456789abcdef.jsa";
    struct Case {
        const char* file;
        bool stale;
    } cases[] = {
        {"app-1a2b3c4d-0123456789abcdef.jsa", false},
        {"app-1a2b3c4d-fedcba9876543210.jsa", true},
        {"app-1a2b3c4d-0123456789abcdef.jsa.4711.tmp", true},
        {"app-1a2b3c4d-fedcba9876543210.0000000000a04000.jsa", true},
        {"app-1a2b3c4d-ffffffff-0123456789abcdef.jsa", false},  // application "app-1a2b3c4d" of another install
        {"app-1a2b3c4d-0123456789abcde.jsa", false},
        {"app-1a2b3c4d-0123456789ABCDEF.jsa", false},
        {"app-1a2b3c4d-0123456789abcdefg.jsa", false},
        {"app-99999999-fedcba9876543210.jsa", false},
        {"other.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isStaleArchive(c.file, prefix, keep), c.stale) << c.file;
}

} // namespace
