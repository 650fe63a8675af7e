// kestrel-wrap's description parser on any text: it reads it or names what is
// wrong, and every value it reads is checked by its key's rule without a crash.
#include "tests/fuzz/fuzz_input.h"
#include "tools/wrap/description.h"
#include "tools/wrap/wrap_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Description description;
    clearWrapError();
    if (!parseDescriptionText(text, "fuzz.ini", &description)) {
        FUZZ_CHECK(!wrapErrorText().empty());
        return 0;
    }
    for (const auto& [name, setting] : description.values) {
        const KeyInfo* key = findKey(name);
        FUZZ_CHECK(key != nullptr);
        std::string stored;
        clearWrapError();
        if (!normalizeValue(*key, setting, &stored)) FUZZ_CHECK(!wrapErrorText().empty());
        resolvePath(description, setting);
    }
    // The same settings as flags over an empty description.
    Description flags;
    bool firstJar = true;
    for (const auto& [name, setting] : description.values) {
        clearWrapError();
        applyFlag(name, setting.value, false, &flags);
    }
    for (const Setting& jar : description.jars) {
        applyFlag("jar", jar.value, firstJar, &flags);
        firstJar = false;
    }
    return 0;
}
