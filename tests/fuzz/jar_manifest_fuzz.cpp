// The main JAR's manifest from outside input: the bytes as a JAR whose
// manifest is read, and as a manifest text; either is read or refused with a
// reason, and no option taken from it carries more than one module/package.
#include "tests/fuzz/fuzz_input.h"
#include "tools/wrap/jar_entries.h"
#include "tools/wrap/jar_manifest.h"

namespace {

void checkManifest(const std::string& text) {
    std::vector<ManifestAttribute> attributes;
    std::string error;
    if (!readManifestMainSection(text, &attributes, &error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    ManifestOptions options;
    if (!manifestVmOptions(attributes, true, &options, &error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    for (const std::string& option : options.vmOptions) {
        if (option == "--enable-native-access=ALL-UNNAMED") continue;
        size_t start = option.find('=') + 1;
        size_t end = option.size() - sizeof "=ALL-UNNAMED" + 1;
        FUZZ_CHECK(option.rfind("--add-opens=", 0) == 0 || option.rfind("--add-exports=", 0) == 0);
        FUZZ_CHECK(option.compare(end, std::string::npos, "=ALL-UNNAMED") == 0);
        std::string target = option.substr(start, end - start);
        FUZZ_CHECK(target.find_first_of(" \t\r\n\"=,") == std::string::npos);
        FUZZ_CHECK(target.find('/') != std::string::npos && target.find('/') == target.rfind('/'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> jar(data, data + size);
    std::string content;
    std::string error;
    JarLookup lookup = readJarEntry(jar, "META-INF/MANIFEST.MF", 1 << 16, &content, &error);
    if (lookup == JarLookup::damaged) FUZZ_CHECK(!error.empty());
    if (lookup == JarLookup::found) {
        FUZZ_CHECK(content.size() <= 1 << 16);
        checkManifest(content);
    }
    checkManifest(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
