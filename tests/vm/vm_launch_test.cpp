// VM creation through the real launcher: the fixtures of tests/vm run the
// stand-in VM (or fail to find, load or create one) and are watched from
// outside, through their windows, exit codes, the VM's trace file and the
// files they leave. Between them the tests drive all three VM hooks of the
// real launcher; on i686 the stand-in measures the stack around each call of
// the vfprintf hook, so a hook not declared JNICALL fails them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"
#include "tests/vm/scoped_variable.h"
#include "ui/resource_ids.h"

namespace {

using e2e::subdirectories;

constexpr DWORD vmFailed = 0xFFFFFFFF; // exit code -1

#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

// The stand-in VM's trace of one run, in a file of the test's own.
class Trace {
public:
    explicit Trace(const std::string& test)
        : path_(e2e::scratchDirectory(test) + "\\trace.txt"), variable_("KESTREL_STANDIN_TRACE", path_) {}
    std::string text() const { return probe::readFile(path_); }
    // Waits up to 10 s until the trace holds part.
    bool waitFor(const std::string& part) const {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(5)) {
            if (text().find(part) != std::string::npos) return true;
        }
        return false;
    }

private:
    std::string path_;
    ScopedVariable variable_;
};

bool waitUntil(bool (*condition)(const std::string&), const std::string& argument) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10)) {
        if (condition(argument)) return true;
    }
    return false;
}

bool hasNoSubdirectory(const std::string& directory) { return subdirectories(directory).empty(); }

// No runtime at all: tests/vm/no_java_test.cpp.
TEST(VmLaunch, FailuresToLoadTheVmAreReportedAndEndWithMinusOne) {
    const std::string binary = KESTREL_VM_BINARY;
    struct Case {
        const char* fixture;
        std::string message;
    } cases[] = {
        {"not_a_dll", "Unable to load JVM: " + binary + "/not-a-dll/jvm.dll"},
        {"create_only", "Unable to locate JNI interfaces in " + binary + "/create-only/jvm.dll"},
    };
    for (const Case& c : cases) {
        e2e::Process launcher(e2e::fixturePath(c.fixture), "");
        e2e::Box box = launcher.waitForBox("Error");
        EXPECT_EQ(box.text, c.message) << c.fixture;
        if (box.handle != nullptr) probe::pressButton(box.handle, IDOK);
        EXPECT_EQ(launcher.exitCode(), vmFailed) << c.fixture;
    }
}

TEST(VmLaunch, UnknownOptionShowsTheVmsComplaintAsDetails) {
    e2e::Process launcher(e2e::fixturePath("bad_option"), "");
    e2e::Box dialog = launcher.waitForBox("Error");
    ASSERT_NE(dialog.handle, nullptr);
    ASSERT_TRUE(probe::hasControl(dialog.handle, detailsEdit));
    EXPECT_EQ(probe::controlText(dialog.handle, detailsEdit), "Unrecognized option: -Xfoo\r\n");
    probe::pressButton(dialog.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), vmFailed);
}

// A VM on another C runtime than the launcher's: the log file it opened
// itself fills through that runtime, and its standard output's line, with
// the same %zu conversions, is a diagnostic shown as details.
TEST(VmLaunch, LogFileOfTheVmIsWrittenThroughItsOwnCRuntime) {
    DeleteFileA(KESTREL_VM_UCRT_LOG);
    e2e::Process launcher(e2e::fixturePath("ucrt_log"), "");
    e2e::Box dialog = launcher.waitForBox("Error");
    ASSERT_NE(dialog.handle, nullptr);
    ASSERT_TRUE(probe::hasControl(dialog.handle, detailsEdit));
    EXPECT_EQ(probe::controlText(dialog.handle, detailsEdit), "standard output 7|seven\r\n");
    probe::pressButton(dialog.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), vmFailed);
    EXPECT_EQ(probe::readFile(KESTREL_VM_UCRT_LOG),
              "[1.005s][info] Using Serial\r\nPause Full 4096K->512K (System.gc())\r\n");
}

TEST(VmLaunch, OptionArrayHoldsTheHooksThenTheConfiguredOptionsWithTheClassPathLast) {
    Trace trace("options");
    e2e::Process launcher(e2e::fixturePath("options"), "");
    EXPECT_EQ(launcher.exitCode(), 0u);
    std::string text = trace.text();
    // The java command first, so that a configured one would win.
    EXPECT_HAS(text, "create version=0x00010002 options=7 ignoreUnrecognized=0\n"
                     "option 0 vfprintf +extraInfo\noption 1 abort +extraInfo\noption 2 exit +extraInfo\n"
                     "option 3 -Dsun.java.command=" KESTREL_E2E_CLASS_PREFIX ".Options\n"
                     "option 4 -Dfirst=1\noption 5 -Xmx64m\noption 6 -Djava.class.path=");
    EXPECT_HAS(text, "standin-classes");
    EXPECT_HAS(text, "\ncreated result=0\n");
    EXPECT_HAS(text, "main-end class=org/kestrel/vm/");
}

TEST(VmLaunch, EmptyOptionStringGivesOnlyTheHooksAndTheJavaCommand) {
    Trace trace("no-options");
    e2e::Process launcher(e2e::fixturePath("no_options"), "");
    // Without a class path the main class cannot be found.
    e2e::Box box = launcher.waitForBox("Error");
    if (box.handle != nullptr) probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), vmFailed);
    EXPECT_HAS(trace.text(), "create version=0x00010002 options=4 ignoreUnrecognized=0\n"
                             "option 0 vfprintf +extraInfo\noption 1 abort +extraInfo\noption 2 exit +extraInfo\n"
                             "option 3 -Dsun.java.command=" KESTREL_E2E_CLASS_PREFIX ".NoOptions\n"
                             "created result=0\n");
}

TEST(VmLaunch, SystemExitEndsWithItsStatusAfterStartingTheCleanupAndReleasingTheMutex) {
    const std::string directory = e2e::fixtureDirectory("exit_3");
    ASSERT_TRUE(waitUntil(hasNoSubdirectory, directory)) << "left over from an earlier run";
    for (int instance = 0; instance < 2; ++instance) {
        Trace trace("exit-" + std::to_string(instance));
        e2e::Process launcher(e2e::fixturePath("exit_3"), "");
        ASSERT_TRUE(trace.waitFor("main-begin")) << trace.text();
        // main sleeps a moment before System.exit: the JARs are on disk.
        std::vector<std::string> extracted = subdirectories(directory);
        ASSERT_EQ(extracted.size(), 1u);
        EXPECT_NE(GetFileAttributesA((directory + "\\" + extracted[0] + "\\KLV.jar").c_str()),
                  INVALID_FILE_ATTRIBUTES);
        // A second instance that met the mutex would stop at message 1600
        // and never reach its exit status.
        EXPECT_EQ(launcher.exitCode(), 3u) << "instance " << instance;
        EXPECT_HAS(trace.text(), "exit status=3\n");
        EXPECT_TRUE(waitUntil(hasNoSubdirectory, directory)) << "the extracted files were not removed";
    }
}

TEST(VmLaunch, AbortIsReportedAndEndsTheProcessAbnormally) {
    Trace trace("abort");
    e2e::Process launcher(e2e::fixturePath("abort"), "");
    e2e::Box box = launcher.waitForBox("Error");
    EXPECT_EQ(box.text, "JVM has aborted due to an internal error.");
    if (box.handle != nullptr) probe::pressButton(box.handle, IDOK);
    // msvcrt's abort in a GUI program shows no box under Wine and ends with 3.
    EXPECT_EQ(launcher.exitCode(), 3u);
    EXPECT_HAS(trace.text(), "fatal boom\nabort\n");
}

TEST(VmLaunch, AbortWithCapturedOutputShowsTheVmsLinesAsDetails) {
    e2e::Process launcher(e2e::fixturePath("abort_captured"), "", nullptr, e2e::noStandardHandles);
    e2e::Box dialog = launcher.waitForBox("Error");
    ASSERT_NE(dialog.handle, nullptr);
    ASSERT_TRUE(probe::hasControl(dialog.handle, detailsEdit));
    // The banner that the VM writes on the process's own standard output
    // comes after its diagnostics.
    std::string details = probe::controlText(dialog.handle, detailsEdit);
    EXPECT_EQ(details.rfind("before the end\r\nAborting due to boom\r\n#\r\n"
                            "# A fatal error has been detected by the Java Runtime Environment:\r\n", 0),
              0u)
        << details;
    EXPECT_HAS(details, "#  boom\r\n#\r\n");
    probe::pressButton(dialog.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), 3u);
}

// The main method through the runtime's own launcher protocol where the
// runtime has it (the instance form on Java 21 and later, the static one on
// 17), and the static lookup on a runtime without it.
TEST(VmLaunch, MainComesThroughTheRuntimesProtocolOrTheStaticLookupWithout) {
    const std::string prefix = KESTREL_E2E_CLASS_PREFIX;
    struct Case {
        const char* fixture;
        const char* className;
        const char* output;
        const char* traced;
    } cases[] = {
        {"protocol_instance", "ProtocolInstance", "instance main\r\nargs=1\r\narg[0]=given\r\n",
         "method-id CLASS.main([Ljava/lang/String;)V found\n"},
        {"protocol_static", "ProtocolStatic", "static main\r\n", "method-id CLASS.main([Ljava/lang/String;)V static found\n"},
        {"without_protocol", "WithoutProtocol", "static main\r\n",
         "method-id CLASS.main([Ljava/lang/String;)V static found\n"},
    };
    for (const Case& c : cases) {
        Trace trace(std::string("protocol-") + c.fixture);
        DeleteFileA(KESTREL_VM_MAIN_LOG);
        std::string slashed = prefix + "." + c.className;
        for (char& ch : slashed) {
            if (ch == '.') ch = '/';
        }
        e2e::Process launcher(e2e::fixturePath(c.fixture), "given");
        EXPECT_EQ(launcher.exitCode(), 0u) << c.fixture;
        EXPECT_EQ(probe::readFile(KESTREL_VM_MAIN_LOG), c.output) << c.fixture;
        std::string traced = c.traced;
        traced.replace(traced.find("CLASS"), 5, slashed);
        EXPECT_HAS(trace.text(), traced);
        bool asked = trace.text().find("launcher-helper check-and-load-main mode=1 " + prefix + "." + c.className) !=
                     std::string::npos;
        EXPECT_EQ(asked, std::string(c.fixture) != "without_protocol") << c.fixture;
        if (!asked) {
            EXPECT_HAS(trace.text(), "find-class sun/launcher/LauncherHelper missing\n");
        }
    }
}

// What the runtime refuses (here an instance main on Java 17) the launcher
// refuses: the runtime's explanation as details, exit code -1.
TEST(VmLaunch, RefusedMainShowsTheRuntimesExplanationAsDetails) {
    std::string slashed = std::string(KESTREL_E2E_CLASS_PREFIX) + ".RefusedMain";
    std::string dotted = slashed;
    for (char& ch : slashed) {
        if (ch == '.') ch = '/';
    }
    e2e::Process launcher(e2e::fixturePath("refused_main"), "");
    e2e::Box dialog = launcher.waitForBox("Error");
    ASSERT_NE(dialog.handle, nullptr);
    EXPECT_EQ(probe::controlText(dialog.handle, detailsMessageArea), "Error locating class: " + slashed);
    ASSERT_TRUE(probe::hasControl(dialog.handle, detailsEdit));
    EXPECT_EQ(probe::controlText(dialog.handle, detailsEdit),
              "Error: Main method not found in class " + dotted +
                  ", please define the main method as:\r\n   public static void main(String[] args)\r\n"
                  "or a JavaFX application class must extend javafx.application.Application\r\n");
    probe::pressButton(dialog.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), vmFailed);
}

// A main module: the runtime loads main in it, the VM gets the module path
// (the named carried JAR, off the class path) and the boot layer's root module.
TEST(VmLaunch, MainModuleGetsTheModulePathAndItsRootModule) {
    Trace trace("modular");
    DeleteFileA(KESTREL_VM_MAIN_LOG);
    const std::string mainClass = std::string(KESTREL_E2E_CLASS_PREFIX) + ".Modular";
    e2e::Process launcher(e2e::fixturePath("modular"), "given");
    EXPECT_EQ(launcher.exitCode(), 0u);
    EXPECT_EQ(probe::readFile(KESTREL_VM_MAIN_LOG),
              "jdk.module.main=app\r\nsun.java.command=app/" + mainClass + " given\r\n");
    std::string jar = KESTREL_VM_STANDIN;
    jar.replace(jar.rfind("jvm.dll"), 7, "standin-sample.jar");
    std::string text = trace.text();
    EXPECT_HAS(text, "option 3 --module-path=" + jar + "\noption 4 -Djdk.module.main=app\n"
                     "option 5 -Dsun.java.command=app/" + mainClass + " given\n");
    size_t classPath = text.find("-Djava.class.path=");
    ASSERT_NE(classPath, std::string::npos) << text;
    std::string classPathLine = text.substr(classPath, text.find('\n', classPath) - classPath);
    EXPECT_EQ(classPathLine.find("standin-sample"), std::string::npos) << classPathLine;
    EXPECT_HAS(text, "launcher-helper check-and-load-main mode=3 app/" + mainClass + "\n");
}

// The VM writes a boot layer's error on the process's own standard output,
// which a GUI process started from Explorer lacks, then aborts: the reason is
// in the details.
TEST(VmLaunch, BootLayerAbortShowsTheVmsReasonAsDetails) {
    e2e::Process launcher(e2e::fixturePath("boot_layer"), "", nullptr, e2e::noStandardHandles);
    e2e::Box dialog = launcher.waitForBox("Error");
    ASSERT_NE(dialog.handle, nullptr);
    EXPECT_EQ(probe::controlText(dialog.handle, detailsMessageArea), "JVM has aborted due to an internal error.");
    ASSERT_TRUE(probe::hasControl(dialog.handle, detailsEdit));
    EXPECT_EQ(probe::controlText(dialog.handle, detailsEdit),
              "Error occurred during initialization of boot layer\r\n"
              "java.lang.module.FindException: Module lib not found, required by app\r\n");
    probe::pressButton(dialog.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), 3u);
}

// Standard output and error that a shell redirected to a file keep receiving
// what the process writes there: the application's System.out and System.err
// as the VM made them, and the VM's own output (a boot layer's error), which
// then is no longer in the failure's details.
TEST(VmLaunch, RedirectedStandardOutputReceivesTheApplicationsAndTheVmsOutput) {
    std::string file = e2e::scratchDirectory("redirected") + "\\output.txt";
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE output = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(output, INVALID_HANDLE_VALUE);
    {
        e2e::Process launcher(e2e::fixturePath("own_output"), "", nullptr, output);
        EXPECT_EQ(launcher.exitCode(), 0u);
    }
    {
        e2e::Process launcher(e2e::fixturePath("boot_layer"), "", nullptr, output);
        e2e::Box box = launcher.waitForBox("Error");
        ASSERT_NE(box.handle, nullptr);
        EXPECT_FALSE(probe::hasControl(box.handle, detailsEdit));
        probe::pressButton(box.handle, IDOK);
        EXPECT_EQ(launcher.exitCode(), 3u);
    }
    CloseHandle(output);
    EXPECT_EQ(probe::readFile(file), "ran into the given output\r\nand its errors\r\n"
                                     "Error occurred during initialization of boot layer\n"
                                     "java.lang.module.FindException: Module lib not found, required by app\n");
}

// The visible console windows of a program: Wine's conhost draws them and
// titles a new one with the program's path.
size_t consoleWindowsOf(const std::string& program) {
    size_t found = 0;
    for (const probe::WindowInfo& window : probe::topWindows(0)) {
        if (window.className == "WineConsoleClass" && window.title == program) ++found;
    }
    return found;
}

TEST(VmLaunch, ShowConsoleInTheIniFileGivesAVisibleConsole) {
    const std::string ini = e2e::fixtureDirectory("console") + "\\vm-console.ini";
    for (bool show : {false, true}) {
        ASSERT_TRUE(e2e::writeFile(ini, std::string("[Application Configuration]\r\nShowConsole=") +
                                            (show ? "1" : "0") + "\r\n"));
        Trace trace(show ? "console-shown" : "console-none");
        // Started as from the desktop: under Wine a GUI program started by a
        // console program shares its console, where AllocConsole gives a
        // console that "CONOUT$" cannot open.
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION launcher{};
        std::string commandLine = "\"" + e2e::fixturePath("console") + "\"";
        ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                   nullptr, &startup, &launcher));
        // The console is prepared before the VM exists, so it stands once main runs.
        EXPECT_TRUE(trace.waitFor("main-begin")) << trace.text();
        EXPECT_EQ(consoleWindowsOf(e2e::fixturePath("console")), show ? 1u : 0u) << probe::describeScreen();
        probe::waitForExit(launcher.hProcess, 0);
        CloseHandle(launcher.hThread);
        CloseHandle(launcher.hProcess);
    }
    DeleteFileA(ini.c_str());
}

} // namespace
