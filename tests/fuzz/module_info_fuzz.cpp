// A module declaration from outside input: the bytes as a module-info.class
// and as a JAR on the module path. Either gives a name or a reason; a
// declared name is text of the input, an automatic one java's letters and
// single dots.
#include "tests/fuzz/fuzz_input.h"
#include "tools/wrap/module_info.h"

namespace {

void checkAutomatic(const std::string& name) {
    FUZZ_CHECK(name.find("..") == std::string::npos);
    FUZZ_CHECK(name.empty() || (name.front() != '.' && name.back() != '.'));
    for (char c : name) FUZZ_CHECK(c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string name;
    std::string error;
    if (moduleInfoName(bytes, &name, &error)) {
        FUZZ_CHECK(!name.empty() && bytes.find(name) != std::string::npos);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    std::vector<unsigned char> jar(data, data + size);
    bool declared = false;
    error.clear();
    if (!jarModuleName(jar, "lib-1.0.jar", &name, &declared, &error)) FUZZ_CHECK(!error.empty());
    checkAutomatic(automaticModuleName(fuzz::text(data, size)));
    return 0;
}
