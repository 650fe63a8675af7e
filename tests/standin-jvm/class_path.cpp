// Class files of the application class path: directory entries and JAR/ZIP
// files, whose central directory is read; their entries must be stored.
#include "standin.h"

#include <cstdint>

namespace standin {

namespace {

// Each UTF-16 unit of the wide path is copied into a char16_t string and converted to UTF-8 for
// messages and for the location reported to callers.
std::string narrow(const std::wstring& text) { return toUtf8(std::u16string(text.begin(), text.end())); }

bool readWholeFile(const std::wstring& path, std::string& content) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Files of 256 MiB or more are refused, so the size always fits the DWORD that ReadFile takes.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 256 * 1024 * 1024;
    if (ok) {
        content.assign(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        // An empty file succeeds without calling ReadFile; a short read fails and leaves content
        // partly filled.
        ok = content.empty() || (ReadFile(file, &content[0], static_cast<DWORD>(content.size()), &read, nullptr) &&
                                 read == content.size());
    }
    CloseHandle(file);
    return ok;
}

// Reads an unsigned little-endian integer of width bytes at offset, as ZIP stores them; e.g. bytes
// 50 4B 05 06 give 0x06054b50. Callers must keep offset + width inside bytes.
uint32_t field(const std::string& bytes, size_t offset, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Finds an entry of a ZIP archive; false when it is absent or the archive is
// unreadable, as a broken class path element is skipped.
bool readZipEntry(const std::wstring& path, const std::string& entryName, std::string& content) {
    std::string zip;
    // The end-of-central-directory record has 22 fixed bytes, so a shorter file cannot be an
    // archive.
    if (!readWholeFile(path, zip) || zip.size() < 22) return false;
    size_t end = std::string::npos;
    // Only a comment of at most 65535 bytes can follow the record, so the search stops there; e.g.
    // a 100000-byte file is scanned from offset 99978 down to 34443.
    size_t lowest = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
    for (size_t at = zip.size() - 22;; --at) {
        if (field(zip, at, 4) == 0x06054b50) {
            end = at;
            break;
        }
        // Testing lowest before decrementing stops the scan without wrapping size_t below zero
        // when lowest is 0.
        if (at == lowest) break;
    }
    if (end == std::string::npos) return false;
    // The record holds the total entry count at offset 10 and the central directory's start at
    // offset 16.
    uint32_t entries = field(zip, end + 10, 2);
    size_t at = field(zip, end + 16, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        // A truncated or misplaced header makes the whole archive unreadable instead of ending the
        // search early.
        if (at + 46 > zip.size() || field(zip, at, 4) != 0x02014b50) return false;
        uint32_t method = field(zip, at + 10, 2);
        uint32_t compressedSize = field(zip, at + 20, 4);
        uint32_t nameLength = field(zip, at + 28, 2);
        uint32_t extraLength = field(zip, at + 30, 2);
        uint32_t commentLength = field(zip, at + 32, 2);
        uint32_t localOffset = field(zip, at + 42, 4);
        if (at + 46 + nameLength > zip.size()) return false;
        // Names compare byte for byte with forward slashes, e.g. org/example/Main.class.
        if (zip.compare(at + 46, nameLength, entryName) == 0) {
            if (method != 0)
                misuse("%s in %s is compressed (method %u); this VM reads stored entries only, so build the JAR "
                       "with jar --no-compress",
                       entryName.c_str(), narrow(path).c_str(), method);
            // The local header's own name and extra lengths, at offsets 26 and 28, fix where the
            // data starts; they need not match the central header's.
            if (static_cast<size_t>(localOffset) + 30 > zip.size() || field(zip, localOffset, 4) != 0x04034b50) return false;
            size_t data = static_cast<size_t>(localOffset) + 30 + field(zip, localOffset + 26, 2) + field(zip, localOffset + 28, 2);
            if (data + compressedSize > zip.size()) return false;
            content = zip.substr(data, compressedSize);
            return true;
        }
        // Steps over the 46 fixed bytes and the three variable fields to the next header.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return false;
}

}  // namespace

bool readArchiveEntry(const std::wstring& path, const std::string& entryName, std::string& content) {
    return readZipEntry(path, entryName, content);
}

// Tries the class path elements in order, and the first that holds the class wins. Directories are
// searched with backslashes and archives with the slashed entry name, and where receives the
// location for messages.
bool readClassFile(const std::string& name, std::string& content, std::string& where) {
    std::string entryName = name + ".class";
    std::u16string relative = fromUtf8(entryName);
    for (char16_t& c : relative)
        if (c == u'/') c = u'\\';
    for (const std::wstring& element : classPath()) {
        DWORD attributes = GetFileAttributesW(element.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            std::wstring file = element;
            // Elements with or without a trailing backslash both work.
            if (file.back() != L'\\') file += L'\\';
            file.append(relative.begin(), relative.end());
            DWORD fileAttributes = GetFileAttributesW(file.c_str());
            if (fileAttributes != INVALID_FILE_ATTRIBUTES && !(fileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                readWholeFile(file, content)) {
                where = narrow(file);
                return true;
            }
        } else if (readZipEntry(element, entryName, content)) {
            where = narrow(element) + "!/" + entryName;
            return true;
        }
    }
    return false;
}

}  // namespace standin
