// The Windows kestrel-wrap.exe with names beyond the ANSI code page (é, 日本)
// and beyond 260 characters in every path it opens: the description, the
// input executable, JARs, icon and bitmap, and the output, given in the
// description (relative and absolute) and as flags; --print-config reads the
// result back. The process runs in the system's code page (no UTF-8 manifest
// here), as on Windows before 10 1903.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Paths come from the build as Unix paths; Wine maps "/" to drive Z:.
std::wstring windowsPath(const char* unixPath) {
    std::wstring path = L"Z:";
    for (const char* c = unixPath; *c != '\0'; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

std::string utf8(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &result[0], size, nullptr, nullptr);
    result.resize(static_cast<size_t>(size - 1));
    return result;
}

const std::wstring wrapTool = windowsPath(KESTREL_WRAP_EXE);
const std::wstring bareExe = windowsPath(BARE_EXE);
const std::wstring fixtures = windowsPath(FIXTURE_DIR);
const std::wstring work = windowsPath(WORK_DIR);

// Long paths are made with the \\?\ form, which every system takes.
std::wstring extended(const std::wstring& path) { return L"\\\\?\\" + path; }

void makeDirectories(const std::wstring& path) {
    for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
        CreateDirectoryW(extended(path.substr(0, slash)).c_str(), nullptr);
    }
    CreateDirectoryW(extended(path).c_str(), nullptr);
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(extended(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void copyTo(const std::wstring& from, const std::wstring& to) {
    ASSERT_TRUE(CopyFileW(extended(from).c_str(), extended(to).c_str(), FALSE)) << utf8(to);
}

void writeUtf8(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string readAll(const std::wstring& path) {
    HANDLE file = CreateFileW(extended(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    return text;
}

// Runs kestrel-wrap with the arguments (each quoted); its exit code, and what
// it wrote in output.
DWORD runWrap(const std::wstring& arguments, std::string* output) {
    std::wstring log = work + L"\\wrap-output.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE logFile = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = logFile;
    startup.hStdError = logFile;
    PROCESS_INFORMATION process = {};
    std::wstring commandLine = L"\"" + wrapTool + L"\" " + arguments;
    DWORD status = 0xFFFF;
    if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(logFile);
    *output = readAll(log);
    return status;
}

std::wstring inQuotes(const std::wstring& text) { return L"\"" + text + L"\""; }

class WrapPaths : public testing::Test {
protected:
    void SetUp() override {
        makeDirectories(work);
        // Every kind of input in a folder named beyond the code page, and in
        // one whose paths run past 260 characters.
        std::wstring deep = work;
        for (int level = 0; level < 5; ++level) deep += L"\\" + std::wstring(60, L'0' + level);
        folders_ = {work + L"\\José", work + L"\\日本", deep};
        for (const std::wstring& folder : folders_) makeDirectories(folder);
    }

    // The description names the input absolutely and the rest from its own
    // folder; the output comes as a flag.
    void wrapFrom(const std::wstring& folder, const std::wstring& output) {
        copyTo(bareExe, folder + L"\\in-é.exe");
        copyTo(fixtures + L"\\first.jar", folder + L"\\first.jar");
        copyTo(fixtures + L"\\app.ico", folder + L"\\app-日本.ico");
        copyTo(fixtures + L"\\splash.bmp", folder + L"\\splash-é.bmp");
        std::wstring description = folder + L"\\app-日本.ini";
        writeUtf8(description, "main-class = org.example.Main\ninput = " + utf8(folder) +
                                   "\\in-é.exe\njar = first.jar\nicon = app-日本.ico\nsplash = splash-é.bmp\n"
                                   "product-name = José 日本\n");
        DeleteFileW(extended(output).c_str());
        std::string said;
        EXPECT_EQ(runWrap(inQuotes(description) + L" --output " + inQuotes(output), &said), 0u)
            << utf8(folder) << "\n" << said;
        EXPECT_TRUE(exists(output)) << utf8(output);
        EXPECT_EQ(runWrap(L"--print-config " + inQuotes(output), &said), 0u) << said;
        EXPECT_NE(said.find("product-name = José 日本"), std::string::npos) << said;
        EXPECT_NE(said.find("\\first.jar  18 bytes"), std::string::npos) << said;
        EXPECT_NE(said.find("# splash: 64 x 32 bitmap"), std::string::npos) << said;
    }

    std::vector<std::wstring> folders_;
};

TEST_F(WrapPaths, EveryPathMayHoldAnyCharacter) {
    wrapFrom(folders_[0], folders_[1] + L"\\out-日本.exe");
    wrapFrom(folders_[1], folders_[0] + L"\\out-é.exe");
}

TEST_F(WrapPaths, PathsMayBeLongerThan260Characters) {
    ASSERT_GT(folders_[2].size(), 300u);
    wrapFrom(folders_[2], folders_[2] + L"\\out.exe");
}

} // namespace
