// The diagnostics file of a launcher that is a privileged start (this program
// runs with the elevated token, and so do the launchers it starts): written
// only as a new file of its own, never over a file that exists, never through
// a link.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"
#include "tests/vm/scoped_variable.h"

namespace {

#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

void writeFile(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

void launchWithDiagnostics(const std::string& diagnostics) {
    ScopedVariable variable("KESTREL_DIAGNOSE", diagnostics);
    e2e::Process launcher(e2e::fixturePath("path"), "");
    EXPECT_EQ(launcher.exitCode(), 0u) << diagnostics;
}

TEST(PrivilegedDiagnostics, NewFileGetsEveryLineThroughTheHandleThatCreatedIt) {
    const std::string diagnostics = e2e::scratchDirectory("privileged-diagnose") + "\\diagnose.txt";
    launchWithDiagnostics(diagnostics);
    std::string text = probe::readFile(diagnostics);
    EXPECT_EQ(text.rfind("search: order \"0\"", 0), 0u) << text;
    EXPECT_HAS(text, "chosen: \"" KESTREL_VM_DEPENDENT_JVM "\"\n");
    EXPECT_HAS(text, "option 0: vfprintf\n");
}

TEST(PrivilegedDiagnostics, ExistingFileOrLinkIsNeverWritten) {
    const std::string directory = e2e::scratchDirectory("privileged-diagnose");
    const std::string prepared = directory + "\\prepared.txt";
    writeFile(prepared, "prepared\n");
    launchWithDiagnostics(prepared);
    EXPECT_EQ(probe::readFile(prepared), "prepared\n");

    // A link to a file the user may not write (made at configure time: a Unix
    // symbolic link, which Wine shows as a Windows link).
    writeFile(KESTREL_VM_DIAGNOSE_VICTIM, "victim\n");
    launchWithDiagnostics(KESTREL_VM_DIAGNOSE_LINK);
    EXPECT_EQ(probe::readFile(KESTREL_VM_DIAGNOSE_VICTIM), "victim\n");
}

} // namespace
