// Writes the seed corpora that are not plain text (tests/fuzz/corpus/pe_image,
// archive_reader and runtime_reader), the executables from the wrap tests' PE
// fixture, wrapped the way kestrel-wrap wraps a launcher:
//   make_seeds CORPUS_DIR        (scripts/fuzz.sh --seeds runs it)
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "runtime/runtime_format.h"
#include "tests/wrap/pe_fixture.h"
#include "tools/wrap/description.h"
#include "tools/wrap/file_io.h"
#include "tools/wrap/wrap_error.h"
#include "tools/wrap/wrap_tool.h"
#include "util/sha256.h"

namespace {

bool save(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

bool saveText(const std::string& path, const std::string& text) {
    return save(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// A launcher fixture wrapped with two small JARs and a few settings.
bool wrapped(const std::string& work, bool wide, std::vector<unsigned char>* bytes) {
    PeFixtureOptions options;
    options.wide = wide;
    if (!save(work + "/launcher.exe", makePeFixture(launcherResources(), options)) ||
        !save(work + "/a.jar", std::vector<unsigned char>(40, 'a')) || !save(work + "/b.jar", {'P', 'K', 5, 6}) ||
        !saveText(work + "/app.ini", "input = launcher.exe\noutput = app.exe\nmain-class = org.example.Main\n"
                                     "jar = a.jar\njar = b.jar\nmin-java-version = 1.8\npriority = 1\n"
                                     "message-no-java = No Java here.\nproduct-version = 1.2.3\n")) {
        return false;
    }
    // Fixed times, so that the seeds come out the same on every run.
    struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
    utimes((work + "/a.jar").c_str(), times);
    utimes((work + "/b.jar").c_str(), times);
    Description description;
    WrapSummary summary;
    return readDescriptionFile(work + "/app.ini", &description) && wrapExecutable(description, &summary) &&
           readWholeFile(work + "/app.exe", bytes, "app.exe");
}

// A runtime of two stored files, as the launcher reads it.
std::vector<unsigned char> twoFileRuntime() {
    const std::string files[][2] = {{"release", "JAVA_VERSION=\"17\"\n"}, {"bin\\server\\jvm.dll", "MZ"}};
    std::vector<unsigned char> bytes(runtimeHeaderSize);
    RuntimeHeader header{};
    header.machine = 0x8664;
    header.fileCount = 2;
    for (const auto& file : files) {
        const std::string& name = file[0];
        const std::string& content = file[1];
        unsigned char sha256[sha256Size];
        sha256Of(content.data(), content.size(), sha256);
        size_t at = bytes.size();
        bytes.resize(at + runtimeFileHeaderSize(name.size()) + content.size());
        uint32_t size = static_cast<uint32_t>(content.size());
        unsigned char* stored = writeRuntimeFileHeader(bytes.data() + at, name.c_str(), name.size(), runtimeStored, size,
                                                       size, sha256);
        std::copy(content.begin(), content.end(), stored);
        header.unpackedBytes += size;
    }
    header.digest = 0x0123456789abcdefull;
    memcpy(header.version, "17", 3);
    writeRuntimeHeader(bytes.data(), header);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    std::string corpus = argv[1];
    char pattern[] = "/tmp/kestrel-fuzz-seeds-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    std::string work = pattern;
    bool ok = true;
    for (bool wide : {false, true}) {
        std::string arch = wide ? "x86_64" : "i686";
        PeFixtureOptions options;
        options.wide = wide;
        ok = ok && save(corpus + "/pe_image/bare-launcher-" + arch, makePeFixture(launcherResources(), options));
        std::vector<unsigned char> bytes;
        ok = ok && wrapped(work, wide, &bytes) && save(corpus + "/pe_image/wrapped-" + arch, bytes);
        if (!ok) fprintf(stderr, "make_seeds: %s\n", wrapErrorText().c_str());
    }
    // An archive of two entries, as the launcher reads it.
    const std::string names[] = {"\\first.jar", "\\second one.zip"};
    std::vector<unsigned char> archive(4 + archiveEntrySize(names[0].c_str(), 5) + archiveEntrySize(names[1].c_str(), 3));
    unsigned char* out = writeArchiveCount(archive.data(), 2);
    out = writeArchiveEntry(out, names[0].c_str(), 0x01D9000011112222ull, reinterpret_cast<const unsigned char*>("PK\3\4x"), 5);
    writeArchiveEntry(out, names[1].c_str(), 0x01DA000033334444ull, reinterpret_cast<const unsigned char*>("abc"), 3);
    ok = ok && save(corpus + "/archive_reader/two-entries", archive);
    ok = ok && save(corpus + "/runtime_reader/two-files", twoFileRuntime());
    std::system(("rm -rf '" + work + "'").c_str());
    return ok ? 0 : 1;
}
