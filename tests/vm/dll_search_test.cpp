// Where the DLLs of a launch come from: the VM's own imports only from the
// runtime's folders, PATH extended by the runtime's own bin folders alone,
// and the search Windows gives an application's native code left as it is.
// Built into the ordinary VM tests and into the privileged ones, whose
// launchers are privileged starts: the answers are the same.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"
#include "tests/vm/scoped_variable.h"

namespace {

std::string backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::string currentPath() {
    char path[32768];
    DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
    return length > 0 && length < sizeof path ? path : "";
}

TEST(DllSearch, PathGainsOnlyTheRuntimesOwnFoldersAndTheLibraryLoadsAsWritten) {
    // The library path is configured with forward slashes; PATH gets backslashes.
    const std::string library = KESTREL_VM_DEPENDENT_JVM;
    ASSERT_NE(library.find('/'), std::string::npos);
    const std::string server = backslashed(library.substr(0, library.rfind('/')));
    const std::string bin = server.substr(0, server.rfind('\\'));

    struct Case {
        const char* path;
        const char* separator;
    } cases[] = {
        {"C:\\windows\\system32;C:\\windows", ";"},
        {"C:\\windows\\system32;C:\\windows;", ""},
    };
    for (const Case& c : cases) {
        DeleteFileA(KESTREL_VM_LOG);
        {
            ScopedVariable path("PATH", c.path);
            e2e::Process launcher(e2e::fixturePath("path"), "");
            EXPECT_EQ(launcher.exitCode(), 0u) << c.path;
        }
        EXPECT_EQ(probe::readFile(KESTREL_VM_LOG),
                  "PATH=" + std::string(c.path) + c.separator + server + ";" + bin + ";\r\n");
    }
}

// A runtime whose jvm.dll imports runtime-dependency.dll from the runtime's
// bin folder (as HotSpot's imports vcruntime140.dll), started from a current
// directory holding a DLL of that name that marks its loading, with another
// beside the launcher: the VM's imports come from the runtime's folders
// alone, never from the current directory or the launcher's folder, which
// Windows searches first.
TEST(DllSearch, VmImportsNeverComeFromTheCurrentDirectoryOrTheLaunchersFolder) {
    const std::string planted = e2e::scratchDirectory("planted-dll");
    const std::string mark = planted + "\\planted-loaded.txt";
    ASSERT_TRUE(CopyFileA(KESTREL_E2E_BINARY_DIR "\\planted\\runtime-dependency.dll",
                          (planted + "\\runtime-dependency.dll").c_str(), FALSE));
    // A planted DLL does load from the current directory by its name alone, and marks it.
    char saved[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof saved, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(planted.c_str()));
    HMODULE module = LoadLibraryA("runtime-dependency.dll");
    SetCurrentDirectoryA(saved);
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
    ASSERT_EQ(probe::readFile(mark), planted + "\\runtime-dependency.dll\r\n");
    ASSERT_TRUE(DeleteFileA(mark.c_str()));

    DeleteFileA(KESTREL_VM_PLANTED_LOG);
    {
        e2e::Process launcher(e2e::fixturePath("planted_dll"), "", planted.c_str());
        EXPECT_EQ(launcher.exitCode(), 0u);
    }
    // The application's later load by name of a runtime DLL not loaded yet
    // finds the runtime's bin folder through PATH.
    const std::string bin = KESTREL_E2E_BINARY_DIR "\\dependent-runtime\\bin\\";
    EXPECT_EQ(probe::readFile(KESTREL_VM_PLANTED_LOG), "user.dir=" + planted + "\r\nruntime-dependency.dll=" + bin +
                                                            "runtime-dependency.dll\r\nlate-dependency.dll=" + bin +
                                                            "late-dependency.dll\r\n");
    EXPECT_EQ(GetFileAttributesA(mark.c_str()), INVALID_FILE_ATTRIBUTES) << probe::readFile(mark);
    const std::string launcherFolder = e2e::fixtureDirectory("planted_dll");
    ASSERT_NE(GetFileAttributesA((launcherFolder + "\\runtime-dependency.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    const std::string besideLauncher = launcherFolder + "\\planted-loaded.txt";
    EXPECT_EQ(GetFileAttributesA(besideLauncher.c_str()), INVALID_FILE_ATTRIBUTES) << probe::readFile(besideLauncher);
    DeleteFileA(besideLauncher.c_str());
}

// What a plain process gets when it loads library by its full path, as
// HotSpot loads a JNI library (System.loadLibrary ends in LoadLibrary of the
// full path), from directory with PATH as it is now: the runtime's java.exe
// changes nothing in its search. Unloaded again.
bool plainProcessLoads(const std::string& library, const std::string& directory) {
    char saved[MAX_PATH];
    if (GetCurrentDirectoryA(sizeof saved, saved) == 0 || !SetCurrentDirectoryA(directory.c_str())) return false;
    HMODULE module = LoadLibraryA(library.c_str());
    SetCurrentDirectoryA(saved);
    if (module != nullptr) FreeLibrary(module);
    return module != nullptr;
}

// A JNI library that imports a DLL lying beside it: Windows finds the import
// when that folder is the working directory or on PATH (not for being the
// library's own), and an application started by the launcher finds it just
// where a plain process does.
TEST(DllSearch, JniLibraryFindsItsImportWhereAPlainProcessDoes) {
    // As the application's script names it, with forward slashes.
    const std::string library = KESTREL_VM_JNI_LIBRARY;
    const std::string folder = backslashed(library.substr(0, library.rfind('/')));
    const std::string elsewhere = e2e::scratchDirectory("jni-elsewhere");
    const std::string path = currentPath();
    struct Case {
        const char* name;
        std::string directory;
        std::string path;
        bool found;
    } cases[] = {
        {"in the working directory", folder, path, true},
        {"on PATH", elsewhere, path + ";" + folder, true},
        {"beside the library alone", elsewhere, path, false},
    };
    for (const Case& c : cases) {
        ScopedVariable variable("PATH", c.path);
        bool plain = plainProcessLoads(library, c.directory);
        EXPECT_EQ(plain, c.found) << c.name;
        DeleteFileA(KESTREL_VM_JNI_LOG);
        {
            e2e::Process launcher(e2e::fixturePath("jni_library"), "", c.directory.c_str());
            EXPECT_EQ(launcher.exitCode(), 0u) << c.name;
        }
        EXPECT_EQ(probe::readFile(KESTREL_VM_JNI_LOG), library + "=" + (plain ? backslashed(library) : "null") + "\r\n") << c.name;
    }
}

} // namespace
