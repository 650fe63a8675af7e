/*
 * Packs a Windows Java runtime folder into one launcher resource and reads such a resource back.
 * packRuntime first lists every file with its Windows-style relative name and refuses unsafe or
 * case-colliding names, then has checkRuntime look for jvm.dll, its architecture, the release
 * file's JAVA_VERSION and the version limits, and only then compresses each file behind a header.
 * The header's room is reserved first and filled in last, because its digest covers the file
 * records after it. describeRuntime and runtimeModules open a finished resource to print it or
 * read its release file. Every refusal goes through wrapFail, prefixed with the setting's source
 * and the folder.
 */
#include "tools/wrap/runtime_image.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <zlib.h>

#include "jvm/diagnostics.h"
#include "jvm/pe_machine.h"
#include "runtime/runtime_format.h"
#include "runtime/runtime_inflate.h"
#include "tools/wrap/content_digest.h"
#include "tools/wrap/file_io.h"
#include "tools/wrap/wrap_error.h"
#include "util/sha256.h"

namespace fs = std::filesystem;

namespace {

// name is the Windows-style relative name that is stored, sorted and searched; path is the real
// file on disk, read only when the entry is checked or packed.
struct RuntimeEntry {
    std::string name;  // relative, '\' between folders
    std::string path;
};

// Folds only A-Z and leaves every other byte as it is; listRuntimeFiles has already refused names
// beyond printable ASCII.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

// Names travel as the launcher's ANSI texts: only printable ASCII reads the
// same on every system.
bool isPlainAscii(const std::string& name) {
    // Accepts bytes 0x20 to 0x7E, so control characters, DEL and every byte of a multi-byte UTF-8
    // sequence are refused.
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The deepest nesting below the runtime folder that walk.depth() may report before the walk is
// refused.
constexpr int maximumRuntimeDepth = 32;

// Appends one entry per regular file and fails at the first bad one, so on failure entries may be
// partly filled.
bool listRuntimeFiles(const std::string& folder, const std::string& where, std::vector<RuntimeEntry>* entries) {
    std::error_code error;
    fs::path root = fs::u8path(folder);
    if (!fs::is_directory(root, error)) return wrapFail(where + ": not a folder");
    // A linked folder is carried as the folder it points to, like a linked
    // file; a loop of links ends at the depth no runtime reaches.
    fs::recursive_directory_iterator walk(root, fs::directory_options::follow_directory_symlink, error);
    // The loop stops at the first iterator error, and that error is reported after the loop.
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        // depth() is 0 for the folder's direct children, so a file 33 folders down is refused.
        if (walk.depth() > maximumRuntimeDepth) {
            return wrapFail(where + ": '" + walk->path().lexically_relative(root).generic_u8string() +
                            "' lies too deep (linked folders that loop?)");
        }
        // Folders themselves are not stored, so an empty folder does not appear in the pack.
        if (walk->is_directory(error)) continue;
        // Lexically: a link is carried under its own name, not its target's.
        std::string relative = walk->path().lexically_relative(root).generic_u8string();
        // Backslashes make the names match the Windows form that findEntry is given, such as
        // bin\server\jvm.dll.
        std::replace(relative.begin(), relative.end(), '/', '\\');
        // Anything that is neither a folder nor a regular file, such as a link that points
        // nowhere, stops the pack.
        if (!walk->is_regular_file(error)) return wrapFail(where + ": '" + relative + "' is not a regular file");
        if (!isPlainAscii(relative) || !isSafeRuntimeName(relative.c_str(), relative.size())) {
            return wrapFail(where + ": '" + relative + "' can't be unpacked safely on Windows (names must be plain " +
                            "ASCII, at most " + std::to_string(runtimeNameCapacity) +
                            " characters, without device names, ':' or trailing dots)");
        }
        if (isReservedRuntimeName(relative.c_str(), relative.size())) {
            return wrapFail(where + ": '" + relative + "' is a name of the launcher's runtime cache (a copied cache " +
                            "entry? give the runtime's own folder)");
        }
        // Only entries that pass every check above are kept.
        entries->push_back(RuntimeEntry{relative, walk->path().u8string()});
    }
    if (error) return wrapFail(where + ": can't be read: " + error.message());
    // Sorted, so that the same folder gives the same bytes everywhere; two
    // names that differ only in case would be one file on Windows.
    std::sort(entries->begin(), entries->end(),
              [](const RuntimeEntry& a, const RuntimeEntry& b) { return a.name < b.name; });
    // Pairs of folded name and original name, sorted so that names equal apart from case become
    // neighbours, e.g. Lib\A.dll and lib\a.dll both fold to lib\a.dll.
    std::vector<std::pair<std::string, std::string>> folded;
    for (const RuntimeEntry& entry : *entries) folded.emplace_back(lowerAscii(entry.name), entry.name);
    std::sort(folded.begin(), folded.end());
    for (size_t i = 1; i < folded.size(); ++i) {
        if (folded[i].first == folded[i - 1].first) {
            return wrapFail(where + ": '" + folded[i - 1].second + "' and '" + folded[i].second +
                            "' are one file on Windows");
        }
    }
    return true;
}

// name must already be lowercase, because only the entry side is folded. Case duplicates were
// refused earlier, so at most one entry can match.
const RuntimeEntry* findEntry(const std::vector<RuntimeEntry>& entries, const char* name) {
    for (const RuntimeEntry& entry : entries) {
        if (lowerAscii(entry.name) == name) return &entry;
    }
    return nullptr;
}

// A value of the release file, KEY="value", without its quotes.
std::string releaseValue(const std::string& text, const std::string& key) {
    // The first line that starts with KEY= wins. Trailing CRs and spaces are trimmed, then one
    // pair of surrounding quotes is removed, e.g. JAVA_VERSION="17.0.5" followed by CR gives
    // 17.0.5. A missing key gives "".
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Because the '=' is part of the compared text, JAVA_VERSION does not match a line such as
        // JAVA_VERSION_DATE=.
        if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
        std::string value = line.substr(key.size() + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return "";
}

// A server VM is preferred. clientVm is true only when bin\server\jvm.dll is missing and the
// client one is used.
bool checkRuntime(const std::vector<RuntimeEntry>& entries, const std::string& where, const RuntimeLimits& limits,
                  std::string* version, bool* clientVm) {
    const RuntimeEntry* vm = findEntry(entries, "bin\\server\\jvm.dll");
    *clientVm = vm == nullptr;
    if (vm == nullptr) vm = findEntry(entries, "bin\\client\\jvm.dll");
    if (vm == nullptr) return wrapFail(where + ": not a Java runtime (no bin\\server\\jvm.dll or bin\\client\\jvm.dll)");
    std::vector<unsigned char> library;
    if (!readWholeFile(vm->path, &library, where)) return false;
    // At most peHeaderProbeSize bytes go to peMachineOf, fewer when the library is shorter.
    unsigned machine = peMachineOf(library.data(), std::min(library.size(), peHeaderProbeSize));
    if (machine != limits.machine) {
        char found[32];
        char wanted[32];
        return wrapFail(where + ": its jvm.dll is built for " + peMachineName(machine, found, sizeof found) +
                        ", the launcher runs " + peMachineName(limits.machine, wanted, sizeof wanted) + " runtimes");
    }
    const RuntimeEntry* release = findEntry(entries, "release");
    std::vector<unsigned char> releaseText;
    // A missing release file, an unreadable one and an empty JAVA_VERSION all end in the same
    // refusal; version is assigned inside the condition.
    if (release == nullptr || !readWholeFile(release->path, &releaseText, where) ||
        (*version = releaseValue(std::string(releaseText.begin(), releaseText.end()), "JAVA_VERSION")).empty()) {
        return wrapFail(where + ": its release file names no JAVA_VERSION");
    }
    // This bound lets packRuntime copy the version into the header without a further check.
    if (version->size() > runtimeVersionCapacity) return wrapFail(where + ": the version '" + *version + "' is too long");
    // Java 9 and later keep their classes in lib\modules; 1.8 and older don't.
    if (version->compare(0, 2, "1.") != 0 && findEntry(entries, "lib\\modules") == nullptr) {
        return wrapFail(where + ": Java " + *version + " without lib\\modules is not a whole runtime");
    }
    // With unicode, a runtime that reads its options in the legacy code page
    // is refused at start wherever a path goes beyond ASCII: the user is then
    // left with no runtime at all.
    switch (judgeVersion(version->c_str(), limits.minimum, limits.maximum, limits.unicode)) {
    case candidateTaken:
        return true;
    case candidateBelowMinimum:
        return wrapFail(where + ": Java " + *version + " is older than min-java-version");
    case candidateAboveMaximum:
        return wrapFail(where + ": Java " + *version + " is newer than max-java-version");
    case candidateLegacyOptionTexts:
        return wrapFail(where + ": Java " + *version + " reads the class path and options in the legacy code page, " +
                        "which unicode = true can't use (11.0.17, 17.0.5, 19 or later can)");
    // Every other verdict of judgeVersion means the text could not be read as a version.
    default:
        return wrapFail(where + ": '" + *version + "' is not a Java version");
    }
}

// Raw deflate at the best level: the bytes are packed once and unpacked once
// per user; stored when that saves nothing.
bool appendFile(const RuntimeEntry& entry, const std::string& where, z_stream* stream, std::vector<unsigned char>* out,
                uint64_t* unpackedBytes) {
    // Compresses the whole file in one deflate call, using an output buffer of deflateBound size
    // so that Z_FINISH can complete at once.
    std::vector<unsigned char> content;
    if (!readWholeFile(entry.path, &content, where)) return false;
    // Sizes are written as 32-bit fields, and this limit keeps each file well inside that range.
    if (content.size() > UINT32_MAX / 2) return wrapFail(where + ": '" + entry.name + "' is larger than 2 GB");
    std::vector<unsigned char> packed(deflateBound(stream, static_cast<uLong>(content.size())));
    // Every file becomes its own raw stream on the one compressor that packRuntime set up, so each
    // can be unpacked alone.
    deflateReset(stream);
    stream->next_in = content.data();
    stream->avail_in = static_cast<uInt>(content.size());
    stream->next_out = packed.data();
    stream->avail_out = static_cast<uInt>(packed.size());
    if (deflate(stream, Z_FINISH) != Z_STREAM_END) return wrapFail(where + ": '" + entry.name + "' could not be compressed");
    // total_out counts from the reset, so it is this file's packed length.
    packed.resize(stream->total_out);
    // A file stays stored unless deflate makes it strictly smaller, e.g. 100 bytes that pack to
    // 100 are stored as they are.
    bool deflated = packed.size() < content.size();
    const std::vector<unsigned char>& stored = deflated ? packed : content;
    unsigned char sha256[sha256Size];
    // The hash covers the unpacked content, so it checks the result of unpacking whichever method
    // was used.
    sha256Of(content.data(), content.size(), sha256);
    size_t at = out->size();
    // The record size depends on the name length, so the record is grown by exactly header plus
    // stored bytes.
    out->resize(at + runtimeFileHeaderSize(entry.name.size()) + stored.size());
    // writeRuntimeFileHeader returns the position just past the header, where the stored bytes go.
    unsigned char* fields = writeRuntimeFileHeader(out->data() + at, entry.name.c_str(), entry.name.size(),
                                                   static_cast<unsigned char>(deflated ? runtimeDeflated : runtimeStored),
                                                   static_cast<uint32_t>(content.size()),
                                                   static_cast<uint32_t>(stored.size()), sha256);
    std::copy(stored.begin(), stored.end(), fields);
    *unpackedBytes += content.size();
    return true;
}

// Uses decimal megabytes, e.g. 2500000 bytes gives "2.5 MB".
std::string megabytes(uint64_t bytes) {
    char text[32];
    snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

} // namespace

// The folder is fully listed and checked before any file is compressed, so a bad runtime is
// refused without packing work.
bool packRuntime(const std::string& folder, const std::string& source, const RuntimeLimits& limits,
                 std::vector<unsigned char>* resource) {
    std::string where = source + ": '" + folder + "'";
    std::vector<RuntimeEntry> entries;
    std::string version;
    RuntimeHeader header{};
    bool clientVm = false;
    if (!listRuntimeFiles(folder, where, &entries) || !checkRuntime(entries, where, limits, &version, &clientVm)) {
        return false;
    }
    z_stream stream{};
    // A negative window size gives raw deflate without the zlib wrapper; memory level 9 favours
    // compression over memory.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return wrapFail(where + ": the compressor could not start");
    }
    // Zeroed room for the header, overwritten at the end once counts and the digest are known.
    resource->assign(runtimeHeaderSize, 0);
    bool packed = true;
    for (const RuntimeEntry& entry : entries) {
        packed = appendFile(entry, where, &stream, resource, &header.unpackedBytes);
        if (!packed) break;
    }
    // The compressor is released whether or not every file was packed.
    deflateEnd(&stream);
    if (!packed) return false;
    header.machine = limits.machine;
    header.fileCount = static_cast<uint32_t>(entries.size());
    header.flags = clientVm ? uint32_t{runtimeClientVm} : 0u;
    // The digest covers only the file records, so it does not depend on the header fields written
    // here.
    header.digest = contentDigest(resource->data() + runtimeHeaderSize, resource->size() - runtimeHeaderSize);
    // Fits because checkRuntime refused versions longer than runtimeVersionCapacity; header{} left
    // the rest zero.
    std::copy(version.begin(), version.end(), header.version);
    writeRuntimeHeader(resource->data(), header);
    return true;
}

// Any resource that openRuntime refuses yields a single "damaged" line. Otherwise the line gives
// version, machine, file count and both sizes, followed by the two cache folders, both named by
// the digest.
std::string describeRuntime(const std::vector<unsigned char>& resource) {
    RuntimeHeader header;
    RuntimeReader reader;
    if (!openRuntime(resource.data(), resource.size(), &header, &reader)) return "# runtime: damaged\n";
    char machine[32];
    char digest[17];
    runtimeDigestName(header.digest, digest);
    std::string text = "# runtime: Java " + std::string(header.version) + ", " +
                       peMachineName(header.machine, machine, sizeof machine) + ", " +
                       std::to_string(header.fileCount) + " files, " + megabytes(resource.size()) + " stored, " +
                       megabytes(header.unpackedBytes) + " unpacked\n";
    text += "# runtime cache entry: %LOCALAPPDATA%\\Kestrel\\runtimes\\" + std::string(digest) + "\n";
    text += "# runtime cache entry of privileged starts: %ProgramData%\\Kestrel\\runtimes\\" + std::string(digest) +
            "\n";
    return text;
}

namespace {

// Unpacking sink that appends every piece to the std::string behind context; it always returns
// true, so unpacking never stops early.
bool collectText(void* context, const unsigned char* bytes, size_t size) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), size);
    return true;
}

// The release file of a packed runtime; "" when it has none or it is damaged.
std::string packedRelease(const std::vector<unsigned char>& resource) {
    RuntimeHeader header;
    RuntimeReader reader;
    if (!openRuntime(resource.data(), resource.size(), &header, &reader)) return "";
    RuntimeFile file;
    // The walk ends at the end of the list or at damage, and both cases give "".
    while (nextRuntimeFile(&reader, &file) == RuntimeStep::file) {
        if (lowerAscii(file.name) != "release") continue;
        RuntimeInflater* inflater = newRuntimeInflater();
        unsigned char buffer[4096];
        std::string text;
        bool whole = inflater != nullptr && unpackRuntimeFile(inflater, file, buffer, sizeof buffer, collectText, &text);
        freeRuntimeInflater(inflater);
        return whole ? text : "";
    }
    return "";
}

} // namespace

bool runtimeModules(const std::vector<unsigned char>& resource, std::vector<std::string>* modules) {
    modules->clear();
    std::string listed = releaseValue(packedRelease(resource), "MODULES");
    for (size_t at = 0; at < listed.size();) {
        size_t end = std::min(listed.find(' ', at), listed.size());
        if (end > at) modules->push_back(listed.substr(at, end - at));
        // After the last piece at goes past the end, which ends the loop.
        at = end + 1;
    }
    return !modules->empty();
}
