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

#include "tools/wrap/wrap_error.h"

namespace {

struct FileCloser {
    FILE* file;
    ~FileCloser() {
        if (file != nullptr) fclose(file);
    }
};

bool failWithErrno(const std::string& source, const std::string& what, const std::string& path) {
    return wrapFail(source + ": " + what + " '" + path + "': " + std::strerror(errno));
}

const uint64_t unixEpochAsFiletime = 116444736000000000ull;

} // namespace

bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes, const std::string& source) {
    uint64_t size = 0;
    uint64_t time = 0;
    if (!statFile(path, &size, &time, source)) return false;
    bytes->resize(static_cast<size_t>(size));
    return readFileInto(path, bytes->data(), size, source);
}

bool statFile(const std::string& path, uint64_t* size, uint64_t* lastWriteTime, const std::string& source) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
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
    FileCloser in{std::fopen(path.c_str(), "rb")};
    if (in.file == nullptr) return failWithErrno(source, "cannot open", path);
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
    std::string temporary = path + ".tmp" + std::to_string(processId);
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) return failWithErrno(source, "cannot write", path);
    bool written = true;
    for (const auto& [data, size] : pieces) {
        if (size != 0 && std::fwrite(data, 1, size, out) != size) {
            written = false;
            break;
        }
    }
    int savedErrno = errno;
    if (std::fclose(out) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (!written) {
        std::remove(temporary.c_str());
        errno = savedErrno;
        return failWithErrno(source, "cannot write", path);
    }
#ifdef _WIN32
    bool renamed = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!renamed) errno = EACCES;
#else
    chmod(temporary.c_str(), 0755);
    bool renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
#endif
    if (!renamed) {
        savedErrno = errno;
        std::remove(temporary.c_str());
        errno = savedErrno;
        return failWithErrno(source, "cannot write", path);
    }
    return true;
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string programDirectory() {
#ifdef _WIN32
    char path[32768];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return "";
    std::string program(path, length);
#else
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
    std::string program(path, static_cast<size_t>(length));
#endif
    size_t slash = program.find_last_of("/\\");
    return slash == std::string::npos ? "" : program.substr(0, slash);
}
