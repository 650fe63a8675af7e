// The carried runtime as a user meets it, under Wine with no Java registered:
// each test gives its launches a cache of their own through LOCALAPPDATA.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

namespace {

using e2e::Box;
using e2e::Process;

constexpr DWORD firstStartTimeoutMs = 60000;

std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A cache of its own: the launches this test starts inherit the variable.
std::string useFreshCache(const char* name) {
    std::string cache = e2e::scratchDirectory(name);
    SetEnvironmentVariableA("LOCALAPPDATA", cache.c_str());
    return cache;
}

std::string runtimesOf(const std::string& cache) { return cache + "\\Kestrel\\runtimes"; }

std::vector<std::string> foldersIn(const std::string& directory) {
    std::vector<std::string> found = e2e::subdirectories(directory);
    std::sort(found.begin(), found.end());
    return found;
}

bool isDigestName(const std::string& name) {
    return name.size() == 16 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The one complete entry, checked against the image file by file for the
// files that matter most; empty (and a failure) otherwise.
std::string onlyEntry(const std::string& cache) {
    std::vector<std::string> folders = foldersIn(runtimesOf(cache));
    EXPECT_EQ(folders.size(), 1u) << "folders in the cache: " << ::testing::PrintToString(folders);
    if (folders.size() != 1 || !isDigestName(folders[0])) return "";
    std::string entry = runtimesOf(cache) + "\\" + folders[0];
    EXPECT_TRUE(exists(entry + "\\kestrel-ready"));
    for (const char* file : {"\\bin\\server\\jvm.dll", "\\lib\\modules", "\\release", "\\legal\\java.base\\LICENSE"}) {
        EXPECT_TRUE(readWhole(entry + file) == readWhole(std::string(KESTREL_RUNTIME_IMAGE) + file)) << file;
    }
    return entry;
}

std::string digestNameOf(const std::string& executable);

DWORD runToEnd(const std::string& program, const std::string& arguments = "") {
    Process launcher(program, arguments);
    return launcher.exitCode(firstStartTimeoutMs);
}

class CarriedRuntime : public ::testing::Test {
protected:
    void TearDown() override {
        SetEnvironmentVariableA("LOCALAPPDATA", nullptr);
        SetEnvironmentVariableA("KESTREL_DIAGNOSE", nullptr);
    }
};

TEST_F(CarriedRuntime, FirstStartUnpacksAndRunsOnTheCarriedRuntime) {
    std::string cache = useFreshCache("first");
    std::string diagnostics = cache + "\\diagnostics.txt";
    SetEnvironmentVariableA("KESTREL_DIAGNOSE", diagnostics.c_str());
    EXPECT_EQ(runToEnd(e2e::fixturePath("app")), 0u);
    std::string entry = onlyEntry(cache);
    ASSERT_FALSE(entry.empty());
    std::string notes = readWhole(diagnostics);
    std::string expected = "candidate R carried runtime: version \"17.0.9\", library \"" + entry +
                           "\\bin\\server\\jvm.dll\", architecture ";
    EXPECT_NE(notes.find(expected), std::string::npos) << notes;
    EXPECT_NE(notes.find("jvm.dll\", architecture x86"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("candidate 0"), std::string::npos) << "nothing else searched:\n" << notes;
}

// A file removed from the entry by hand stays removed: a later start, from
// this executable or a copy elsewhere, unpacks nothing.
TEST_F(CarriedRuntime, LaterStartsAndCopiesElsewhereUseTheEntryAsItIs) {
    std::string cache = useFreshCache("warm");
    ASSERT_EQ(runToEnd(e2e::fixturePath("app")), 0u);
    std::string entry = onlyEntry(cache);
    ASSERT_FALSE(entry.empty());
    std::string removed = entry + "\\legal\\java.xml\\LICENSE";
    ASSERT_TRUE(DeleteFileA(removed.c_str()));

    EXPECT_EQ(runToEnd(e2e::fixturePath("app")), 0u);
    std::string copy = e2e::scratchDirectory("elsewhere") + "\\other.exe";
    ASSERT_TRUE(CopyFileA(e2e::fixturePath("app").c_str(), copy.c_str(), TRUE));
    EXPECT_EQ(runToEnd(copy), 0u);
    EXPECT_EQ(onlyEntry(cache), entry);
    EXPECT_FALSE(exists(removed));
}

// A file that every start loads, cut short after the entry was put in place
// (a power cut, a quarantine), is found by the next start, which moves the
// entry aside and unpacks it again.
TEST_F(CarriedRuntime, AnEntryWithAFileCutShortIsUnpackedAgain) {
    std::string cache = useFreshCache("cut");
    ASSERT_EQ(runToEnd(e2e::fixturePath("app")), 0u);
    std::string entry = onlyEntry(cache);
    ASSERT_FALSE(entry.empty());
    for (const char* cut : {"\\bin\\server\\jvm.dll", "\\lib\\modules"}) {
        ASSERT_TRUE(e2e::writeFile(entry + cut, "")) << cut;
        Process start(e2e::fixturePath("app"), "");
        EXPECT_EQ(start.exitCode(firstStartTimeoutMs), 0u) << cut;
        EXPECT_EQ(onlyEntry(cache), entry) << cut;
    }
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

// A VM that can't be loaded though it kept its size (its bytes damaged in
// place, or its entry point gone) is unpacked again by the next start, which
// then runs on the fresh copy.
TEST_F(CarriedRuntime, AnEntryWhoseVmCantBeLoadedIsUnpackedAgain) {
    std::string cache = useFreshCache("damaged");
    ASSERT_EQ(runToEnd(e2e::fixturePath("app")), 0u);
    std::string entry = onlyEntry(cache);
    ASSERT_FALSE(entry.empty());
    std::string vm = entry + "\\bin\\server\\jvm.dll";
    struct Damage {
        const char* what;
        std::string from;
        std::string to;
    };
    for (const Damage& damage : {Damage{"header", "MZ", "XX"},
                                 Damage{"entry point", std::string("JNI_CreateJavaVM\0", 17),
                                        std::string("JNI_CreateJavaVX\0", 17)}}) {
        ASSERT_TRUE(overwriteInFile(vm, damage.from, damage.to)) << damage.what;
        Process start(e2e::fixturePath("app"), "");
        EXPECT_EQ(start.exitCode(firstStartTimeoutMs), 0u) << damage.what;
        EXPECT_EQ(onlyEntry(cache), entry) << damage.what;
    }
}

TEST_F(CarriedRuntime, TenFirstStartsAtOnceAllRunOnOneCopy) {
    std::string cache = useFreshCache("crowd");
    std::vector<std::unique_ptr<Process>> launches;
    for (int i = 0; i < 10; ++i) launches.push_back(std::make_unique<Process>(e2e::fixturePath("app"), ""));
    for (auto& launch : launches) EXPECT_EQ(launch->exitCode(firstStartTimeoutMs), 0u);
    EXPECT_FALSE(onlyEntry(cache).empty());
}

// Killed while unpacking, a start leaves only its partial folder, which no
// later start takes for the runtime; the next start unpacks it whole.
TEST_F(CarriedRuntime, AStartKilledWhileUnpackingIsRepairedByTheNext) {
    std::string cache = useFreshCache("killed");
    std::string runtimes = runtimesOf(cache);
    {
        Process launcher(e2e::fixturePath("app"), "");
        ASSERT_TRUE(launcher.started());
        bool unpacking = false;
        for (int i = 0; i < 20000 && !unpacking; ++i) {
            for (const std::string& name : e2e::subdirectories(runtimes)) {
                if (name.find(".partial-") != std::string::npos && exists(runtimes + "\\" + name + "\\lib")) unpacking = true;
            }
            if (!unpacking) Sleep(1);
        }
        ASSERT_TRUE(unpacking) << "no unpacking seen";
        TerminateProcess(launcher.handle(), 9);
        WaitForSingleObject(launcher.handle(), 5000);
    }
    std::vector<std::string> left = foldersIn(runtimes);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find(".partial-"), std::string::npos) << left[0];

    EXPECT_EQ(runToEnd(e2e::fixturePath("app")), 0u);
    EXPECT_FALSE(onlyEntry(cache).empty()) << "the partial folder is gone, the entry whole";
}

// A cache under a file can't be made: one box names the place and the
// reason, and nothing else is tried unless the application allows it.
TEST_F(CarriedRuntime, ACacheThatCantBeWrittenIsOneClearMessage) {
    std::string blocked = e2e::scratchDirectory("blocked") + "\\a-file";
    ASSERT_TRUE(e2e::writeFile(blocked, "not a folder"));
    SetEnvironmentVariableA("LOCALAPPDATA", blocked.c_str());
    Process launcher(e2e::fixturePath("app"), "");
    Box box = launcher.waitForBox("Error");
    ASSERT_NE(box.handle, nullptr);
    std::string expectedStart = "The Java runtime of this application could not be unpacked to " + blocked + "\\Kestrel.";
    EXPECT_EQ(box.text.compare(0, expectedStart.size(), expectedStart), 0) << box.text;
    EXPECT_NE(box.text.find("Reason: "), std::string::npos) << box.text;
    probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), static_cast<DWORD>(-1));
    EXPECT_TRUE(probe::topWindows(GetProcessId(launcher.handle())).empty()) << "one box only";

    // With the fallback the search goes on, to the stand-in named in jvm-paths.
    EXPECT_EQ(runToEnd(e2e::fixturePath("fallback")), 0u);

    // A cache path too long for the launcher is refused before anything is made.
    std::string deep = "C:\\" + std::string(240, 'd');
    SetEnvironmentVariableA("LOCALAPPDATA", deep.c_str());
    Process tooLong(e2e::fixturePath("app"), "");
    box = tooLong.waitForBox("Error");
    ASSERT_NE(box.handle, nullptr);
    expectedStart = "The Java runtime of this application could not be unpacked to " + deep + ".";
    EXPECT_EQ(box.text.compare(0, expectedStart.size(), expectedStart), 0) << box.text;
    probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(tooLong.exitCode(), static_cast<DWORD>(-1));
}

// A process started with a bare environment has no LOCALAPPDATA: the shell's
// known folder serves instead.
TEST_F(CarriedRuntime, WithoutLocalAppDataTheKnownFolderServes) {
    std::string diagnostics = e2e::scratchDirectory("known") + "\\diagnostics.txt";
    SetEnvironmentVariableA("KESTREL_DIAGNOSE", diagnostics.c_str());
    SetEnvironmentVariableA("LOCALAPPDATA", nullptr);
    Process start(e2e::fixturePath("app"), "");
    EXPECT_EQ(start.exitCode(firstStartTimeoutMs), 0u) << probe::describeScreen();
    std::string notes = readWhole(diagnostics);
    EXPECT_NE(notes.find("\\AppData\\Local\\Kestrel\\runtimes\\" + digestNameOf(e2e::fixturePath("app")) +
                         "\\bin\\server\\jvm.dll"),
              std::string::npos)
        << notes;
    runToEnd(e2e::fixturePath("app"), "--kestrel-remove-unused-runtimes");
}

// Removal takes entries no process holds and leaves the one a running
// application uses; partial folders of ended starts go too.
TEST_F(CarriedRuntime, RemovingUnusedRuntimesKeepsTheOneInUse) {
    std::string cache = useFreshCache("removal");
    std::string runtimes = runtimesOf(cache);
    ASSERT_EQ(runToEnd(e2e::fixturePath("app")), 0u);
    std::string entry = onlyEntry(cache);
    ASSERT_FALSE(entry.empty());
    Process running(e2e::fixturePath("waiting"), "");
    Sleep(1500);
    ASSERT_EQ(WaitForSingleObject(running.handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    std::string unused = runtimes + "\\00000000000000ff";
    std::string partial = runtimes + "\\00000000000000ff.partial-77";
    ASSERT_TRUE(CreateDirectoryA(unused.c_str(), nullptr) && CreateDirectoryA((unused + "\\bin").c_str(), nullptr));
    ASSERT_TRUE(e2e::writeFile(unused + "\\kestrel-ready", "") && e2e::writeFile(unused + "\\bin\\jvm.dll", "x"));
    ASSERT_TRUE(CreateDirectoryA(partial.c_str(), nullptr) && e2e::writeFile(partial + "\\release", "x"));

    // Exit code 0 when it worked, whatever the count: the count is in the
    // diagnostics file.
    std::string diagnostics = cache + "\\diagnostics.txt";
    SetEnvironmentVariableA("KESTREL_DIAGNOSE", diagnostics.c_str());
    EXPECT_EQ(runToEnd(e2e::fixturePath("app"), "--kestrel-remove-unused-runtimes"), 0u);
    EXPECT_EQ(readWhole(diagnostics), "unused runtimes removed: 1\r\n");
    EXPECT_EQ(foldersIn(runtimes), std::vector<std::string>{entry.substr(runtimes.size() + 1)});
    EXPECT_TRUE(exists(entry + "\\kestrel-ready"));
    EXPECT_EQ(WaitForSingleObject(running.handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still running";

    TerminateProcess(running.handle(), 0);
    WaitForSingleObject(running.handle(), 5000);
    EXPECT_EQ(runToEnd(e2e::fixturePath("app"), "--kestrel-remove-unused-runtimes"), 0u);
    EXPECT_TRUE(foldersIn(runtimes).empty());
}

// A link to a folder, made as a user's process would make a junction: under
// Wine a Unix symbolic link, which Windows code sees as a junction.
bool plantLink(const std::string& link, const std::string& target) {
    return probe::runLinuxCommand("ln -s '" + probe::linuxPath(target) + "' '" + probe::linuxPath(link) + "'",
                                  e2e::exitTimeoutMs) == 0;
}

// Links planted among the entries, inside an entry and inside partial and
// stale folders are never entered: the removal switch and a first start's
// clean-up of leftovers leave the folder they point to whole.
TEST_F(CarriedRuntime, RemovalNeverFollowsLinksOutOfTheCache) {
    std::string cache = useFreshCache("links");
    std::string runtimes = runtimesOf(cache);
    std::string outside = e2e::scratchDirectory("outside");
    ASSERT_TRUE(CreateDirectoryA((outside + "\\sub").c_str(), nullptr));
    ASSERT_TRUE(e2e::writeFile(outside + "\\kestrel-ready", "mine") && e2e::writeFile(outside + "\\sub\\b.txt", "mine"));
    auto outsideWhole = [&] {
        return readWhole(outside + "\\kestrel-ready") == "mine" && readWhole(outside + "\\sub\\b.txt") == "mine";
    };
    ASSERT_EQ(runToEnd(e2e::fixturePath("app")), 0u);
    std::string entry = onlyEntry(cache);
    ASSERT_FALSE(entry.empty());
    std::string digest = entry.substr(runtimes.size() + 1);
    std::string partial = runtimes + "\\" + digest + ".partial-77";
    std::string stale = runtimes + "\\" + digest + ".stale-78";
    ASSERT_TRUE(CreateDirectoryA(partial.c_str(), nullptr) && CreateDirectoryA(stale.c_str(), nullptr));
    for (const std::string& link : {runtimes + "\\00000000000000aa", runtimes + "\\" + digest + ".partial-79",
                                    runtimes + "\\elsewhere", entry + "\\lib\\planted", partial + "\\planted",
                                    stale + "\\planted"}) {
        ASSERT_TRUE(plantLink(link, outside)) << link;
    }

    runToEnd(e2e::fixturePath("app"), "--kestrel-remove-unused-runtimes");
    EXPECT_TRUE(outsideWhole()) << "removal followed a link";
    EXPECT_FALSE(exists(entry + "\\bin\\server\\jvm.dll")) << "the entry's own files go";

    // A first start clears the leftovers of its own digest before unpacking.
    std::string again = runtimes + "\\" + digest + ".partial-80";
    ASSERT_TRUE(CreateDirectoryA(again.c_str(), nullptr) && plantLink(again + "\\planted", outside));
    EXPECT_EQ(runToEnd(e2e::fixturePath("app")), 0u);
    EXPECT_TRUE(outsideWhole()) << "a first start followed a link";
}

// The digest that names the cache entry and the unpacking's mutex, read from
// the executable's resource.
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

// The lock a start holds while it unpacks the runtime of digest.
HANDLE holdDigestLock(const std::string& cache, const std::string& digest) {
    CreateDirectoryA((cache + "\\Kestrel").c_str(), nullptr);
    CreateDirectoryA(runtimesOf(cache).c_str(), nullptr);
    return CreateFileA((runtimesOf(cache) + "\\" + digest + ".lock").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                       FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// A second double-click while the first start unpacks ends quietly; once the
// first runs, a second start is told as always.
TEST_F(CarriedRuntime, ASecondStartWhileTheFirstUnpacksEndsQuietly) {
    std::string cache = useFreshCache("second");
    std::string digest = digestNameOf(e2e::fixturePath("single"));
    ASSERT_EQ(digest.size(), 16u);
    e2e::HeldMutex firstInstance(e2e::mutexNameOf("Single"));
    HANDLE unpacking = holdDigestLock(cache, digest);
    ASSERT_NE(unpacking, INVALID_HANDLE_VALUE);
    {
        Process second(e2e::fixturePath("single"), "");
        EXPECT_EQ(second.exitCode(), 0u);
        EXPECT_TRUE(probe::topWindows(GetProcessId(second.handle())).empty());
    }
    CloseHandle(unpacking);
    Process later(e2e::fixturePath("single"), "");
    e2e::expectAlreadyRunning(later);
}

// With a hand-over method, a second start while the first unpacks waits
// for it and hands its arguments over instead of ending without them.
TEST_F(CarriedRuntime, ASecondStartWhileTheFirstUnpacksHandsOverOnceItRuns) {
    std::string cache = useFreshCache("second-hand-over");
    std::string trace = cache + "\\trace.txt";
    std::string program = e2e::fixturePath("single_hand_over");
    // The first start waits on this lock as on another start's unpacking.
    HANDLE unpacking = holdDigestLock(cache, digestNameOf(program));
    ASSERT_NE(unpacking, INVALID_HANDLE_VALUE);
    SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", trace.c_str());
    Process first(program, "");
    SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
    // The second start meets the first one's mutex once it is taken.
    DWORD begun = GetTickCount();
    while (GetTickCount() - begun < 20000 && probe::topWindows(GetProcessId(first.handle())).empty()) Sleep(20);
    Process second(program, "document.txt");
    // Without waiting for the unpacking, the second start would end now,
    // its arguments lost.
    WaitForSingleObject(second.handle(), 3000);
    CloseHandle(unpacking);
    EXPECT_EQ(second.exitCode(firstStartTimeoutMs), 0u) << probe::describeScreen();
    EXPECT_TRUE(probe::topWindows(GetProcessId(second.handle())).empty());
    bool received = false;
    for (int tries = 0; tries < 200 && !received; ++tries) {
        received = readWhole(trace).find("=document.txt") != std::string::npos;
        if (!received) Sleep(50);
    }
    EXPECT_TRUE(received) << readWhole(trace);
}

// A holder of the lock that never lets go (a start that hangs while it
// unpacks): a later start shows the progress window while it waits, then
// after its limit says where it is stuck instead of hanging unseen.
TEST_F(CarriedRuntime, AStuckUnpackingIsWaitedForVisiblyAndThenReported) {
    std::string cache = useFreshCache("stuck");
    std::string digest = digestNameOf(e2e::fixturePath("app"));
    HANDLE stuck = holdDigestLock(cache, digest);
    ASSERT_NE(stuck, INVALID_HANDLE_VALUE);
    Process start(e2e::fixturePath("app"), "");
    HWND progress = nullptr;
    for (int tries = 0; tries < 500 && progress == nullptr; ++tries) {
        for (const probe::WindowInfo& window : probe::topWindows(GetProcessId(start.handle()))) {
            if (window.className == "KestrelRuntimeProgress") progress = window.handle;
        }
        if (progress == nullptr) Sleep(20);
    }
    EXPECT_NE(progress, nullptr) << "no progress window while waiting; on the screen:\n" << probe::describeScreen();
    Box box = start.waitForBox("Error", 90000);
    ASSERT_NE(box.handle, nullptr);
    std::string expected = "The Java runtime of this application could not be unpacked to " + runtimesOf(cache) +
                           "\\" + digest + ".lock.";
    EXPECT_EQ(box.text.compare(0, expected.size(), expected), 0) << box.text;
    probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(start.exitCode(), static_cast<DWORD>(-1));
    CloseHandle(stuck);
}

// Removal run again and again while first starts unpack: every start runs,
// no entry ever shows its marker without its files, and removal leaves a
// digest alone while its lock is held.
TEST_F(CarriedRuntime, RemovalInALoopNeverBreaksAFirstStart) {
    std::string cache = useFreshCache("race");
    std::string app = e2e::fixturePath("app");
    std::string entry = runtimesOf(cache) + "\\" + digestNameOf(app);
    std::atomic<bool> starting{true};
    std::thread remover([&] {
        while (starting) {
            Process removal(app, "--kestrel-remove-unused-runtimes");
            removal.exitCode(firstStartTimeoutMs);
        }
    });
    int failed = 0;
    int markerWithoutFiles = 0;
    for (int i = 0; i < 12; ++i) {
        Process start(app, "");
        // A start that fails shows its message and waits; one that runs ends.
        DWORD begun = GetTickCount();
        for (bool ended = false; !ended;) {
            DWORD code = 1;
            if (WaitForSingleObject(start.handle(), 20) == WAIT_OBJECT_0) {
                GetExitCodeProcess(start.handle(), &code);
                ended = true;
            }
            for (const probe::WindowInfo& window : probe::topWindows(GetProcessId(start.handle()))) {
                if (window.className == "#32770") {
                    ADD_FAILURE() << probe::describeScreen();
                    ended = true;
                }
            }
            if (GetTickCount() - begun > firstStartTimeoutMs) ended = true;
            if (ended && code != 0) ++failed;
        }
        if (exists(entry + "\\kestrel-ready") && !exists(entry + "\\bin\\server\\jvm.dll")) ++markerWithoutFiles;
    }
    starting = false;
    remover.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(markerWithoutFiles, 0);

    ASSERT_EQ(runToEnd(app), 0u);
    HANDLE lock = holdDigestLock(cache, digestNameOf(app));
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(runToEnd(app, "--kestrel-remove-unused-runtimes"), 0u);
    EXPECT_TRUE(exists(entry + "\\kestrel-ready")) << "removed while its lock was held";
    CloseHandle(lock);
}

// Runs a fixture to its end, in a cache of its own, with the stand-in VM's
// trace on; the trace file.
std::string tracedRun(const char* cacheName, const char* fixture) {
    std::string trace = useFreshCache(cacheName) + "\\trace.txt";
    SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", trace.c_str());
    EXPECT_EQ(runToEnd(e2e::fixturePath(fixture)), 0u) << fixture;
    SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
    return trace;
}

// The options the stand-in VM received, in their order.
std::vector<std::string> vmOptionsOf(const std::string& trace) {
    std::vector<std::string> options;
    std::istringstream lines(readWhole(trace));
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 7, "option ") != 0) continue;
        options.push_back(line.substr(line.find(' ', 7) + 1));
    }
    return options;
}

// A modular application linked into the runtime it carries starts with its
// main module alone: the boot layer's root module, no module path.
TEST_F(CarriedRuntime, AnApplicationLinkedIntoItsRuntimeStartsWithItsMainModuleAlone) {
    std::string trace = tracedRun("linked-module", "linked_module");
    std::vector<std::string> options = vmOptionsOf(trace);
    EXPECT_NE(std::find(options.begin(), options.end(), "-Djdk.module.main=kestrel.app"), options.end())
        << ::testing::PrintToString(options);
    for (const std::string& option : options) EXPECT_EQ(option.find("--module-path"), std::string::npos) << option;
    EXPECT_NE(readWhole(trace).find("launcher-helper check-and-load-main mode=3 kestrel.app/" +
                                    std::string(KESTREL_E2E_CLASS_PREFIX) + ".LinkedModule\n"),
              std::string::npos)
        << readWhole(trace);
}

// What the main JAR's manifest asks for reaches the VM, before the options
// the description gives, so that those can still override.
TEST_F(CarriedRuntime, TheMainJarsManifestOptionsComeBeforeTheDescriptionsOptions) {
    std::string trace = tracedRun("manifest-options", "manifest_options");
    std::vector<std::string> options = vmOptionsOf(trace);
    const std::vector<std::string> expected = {
        "--add-opens=java.base/java.lang=ALL-UNNAMED", "--add-opens=java.base/java.util=ALL-UNNAMED",
        "--add-exports=java.desktop/sun.awt=ALL-UNNAMED", "--enable-native-access=ALL-UNNAMED",
        "-Dfrom.description=1", "-Xss2m"};
    auto first = std::find(options.begin(), options.end(), expected[0]);
    ASSERT_NE(first, options.end()) << ::testing::PrintToString(options);
    ASSERT_LE(expected.size(), static_cast<size_t>(options.end() - first));
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())), expected)
        << ::testing::PrintToString(options);
}

} // namespace
