#include "tools/wrap/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tools/wrap/text_encoding.h"
#include "tools/wrap/wrap_error.h"

namespace {

// Closes the file when the scope ends, so each early return of readFileInto leaves no handle open;
// a null file is skipped.
struct FileCloser {
    FILE* file;
    ~FileCloser() {
        if (file != nullptr) fclose(file);
    }
};

// The message is "source: what 'path': reason" and the reason comes from the current errno, so a
// caller must set errno first; the result is always wrapFail's.
bool failWithErrno(const std::string& source, const std::string& what, const std::string& path) {
    return wrapFail(source + ": " + what + " '" + path + "': " + std::strerror(errno));
}

#ifdef _WIN32
// Paths are UTF-8 texts; Windows takes them through the wide calls, so every
// character reaches the file system whatever the system's code page. A path
// longer than the classic limit is made absolute and given the \\?\ form,
// which every Windows takes at any length. Empty when path is no valid UTF-8.
std::wstring systemPath(const std::string& path) {
    std::u16string wide;
    // Invalid UTF-8 gives an empty wide text, which openFile reports as EILSEQ.
    if (!utf8ToUtf16(path, &wide)) return L"";
    std::wstring given(wide.begin(), wide.end());
    if (given.size() < MAX_PATH - 12 || given.compare(0, 4, L"\\\\?\\") == 0) return given;
    // The first call, with no buffer, returns the size needed including the terminating NUL; the
    // second returns the length without it, so zero or a length not below size counts as failure
    // and the path is used as given.
    DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    DWORD length = size == 0 ? 0 : GetFullPathNameW(given.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) return given;
    full.resize(length);
    if (full.compare(0, 4, L"\\\\.\\") == 0) return given;  // a device
    // A UNC path keeps all but its first backslash: "\\srv\sh\a" becomes "\\?\UNC\srv\sh\a".
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC" + full.substr(1);
    return L"\\\\?\\" + full;
}

FILE* openFile(const std::string& path, bool forWriting) {
    std::wstring name = systemPath(path);
    if (name.empty()) {
        // Set so that failWithErrno reports an encoding error rather than whatever errno held
        // before.
        errno = EILSEQ;
        return nullptr;
    }
    return _wfopen(name.c_str(), forWriting ? L"wb" : L"rb");
}

void removeFile(const std::string& path) {
    // The result is not looked at: this only clears a temporary file after a failure has already
    // been reported.
    DeleteFileW(systemPath(path).c_str());
}
#else
FILE* openFile(const std::string& path, bool forWriting) {
    return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
}

void removeFile(const std::string& path) {
    std::remove(path.c_str());
}
#endif

// The Unix epoch in FILETIME units, added in statFile so that both systems report times on the
// same scale.
const uint64_t unixEpochAsFiletime = 116444736000000000ull;

} // namespace

bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes, const std::string& source) {
    uint64_t size = 0;
    uint64_t time = 0;
    if (!statFile(path, &size, &time, source)) return false;
    // The buffer is sized from statFile's answer, and readFileInto then demands exactly that many
    // bytes.
    bytes->resize(static_cast<size_t>(size));
    return readFileInto(path, bytes->data(), size, source);
}

bool statFile(const std::string& path, uint64_t* size, uint64_t* lastWriteTime, const std::string& source) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The Windows call leaves errno alone, so ENOENT is set to give the message a reason.
    if (!GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) {
        errno = ENOENT;
        return failWithErrno(source, "cannot read", path);
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return wrapFail(source + ": '" + path + "' is a directory");
    *size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    *lastWriteTime = static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
#else
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return failWithErrno(source, "cannot read", path);
    if (!S_ISREG(info.st_mode)) return wrapFail(source + ": '" + path + "' is not a regular file");
    *size = static_cast<uint64_t>(info.st_size);
    *lastWriteTime = unixEpochAsFiletime + static_cast<uint64_t>(info.st_mtim.tv_sec) * 10000000ull +
                     static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100;
#endif
    return true;
}

bool readFileInto(const std::string& path, unsigned char* out, uint64_t size, const std::string& source) {
    FileCloser in{openFile(path, false)};
    if (in.file == nullptr) return failWithErrno(source, "cannot open", path);
    // A zero size skips fread entirely; otherwise a file shorter than size gives a short read and
    // fails as "cannot read".
    if (size != 0 && std::fread(out, 1, static_cast<size_t>(size), in.file) != size) {
        return failWithErrno(source, "cannot read", path);
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<std::pair<const unsigned char*, size_t>>& pieces,
                         const std::string& source) {
    #ifdef _WIN32
    unsigned long processId = GetCurrentProcessId();
#else
    unsigned long processId = static_cast<unsigned long>(getpid());
#endif
    // The temporary lies beside path, e.g. "app.exe.tmp4321", so the rename stays within one
    // directory.
    std::string temporary = path + ".tmp" + std::to_string(processId);
    FILE* out = openFile(temporary, true);
    if (out == nullptr) return failWithErrno(source, "cannot write", path);
    bool written = true;
    for (const auto& [data, size] : pieces) {
        if (size != 0 && std::fwrite(data, 1, size, out) != size) {
            written = false;
            break;
        }
    }
    // Saved before fclose can change errno; a failed fclose replaces the reason only when every
    // write succeeded.
    int savedErrno = errno;
    if (std::fclose(out) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (!written) {
        removeFile(temporary);
        // removeFile may change errno, so the saved reason is put back before the message is
        // built.
        errno = savedErrno;
        return failWithErrno(source, "cannot write", path);
    }
#ifdef _WIN32
    // MOVEFILE_REPLACE_EXISTING lets the rename replace an existing output; MoveFileExW leaves
    // errno alone, so EACCES is set to give the message a reason.
    bool renamed = MoveFileExW(systemPath(temporary).c_str(), systemPath(path).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!renamed) errno = EACCES;
#else
    // The mode is set before the rename, so path never appears with the temporary file's default
    // permissions.
    chmod(temporary.c_str(), 0755);
    bool renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
#endif
    if (!renamed) {
        savedErrno = errno;
        removeFile(temporary);
        errno = savedErrno;
        return failWithErrno(source, "cannot write", path);
    }
    return true;
}

std::string fileNameOf(const std::string& path) {
    // Both separators count on every system: "dir\\a.jar" and "dir/a.jar" both give "a.jar"; a
    // path with neither is returned whole.
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string programDirectory() {
#ifdef _WIN32
    wchar_t path[32768];
    DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    // GetModuleFileNameW returns the full buffer length when it truncates, so that length, like
    // zero, gives an empty answer.
    if (length == 0 || length >= sizeof path / sizeof path[0]) return "";
    std::string program = utf16ToUtf8(std::u16string(path, path + length));
#else
    char path[4096];
    // readlink adds no NUL, so the text is built from its returned length; a length that fills the
    // buffer may be truncated and gives an empty answer.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
    std::string program(path, static_cast<size_t>(length));
#endif
    size_t slash = program.find_last_of("/\\");
    // The directory has no trailing separator: "/opt/x/wrap" gives "/opt/x".
    return slash == std::string::npos ? "" : program.substr(0, slash);
}
