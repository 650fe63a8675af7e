// %NAME% expansion of any text. The input's part after its first 0xFF byte is
// the value of every variable whose name starts with a letter from A to M
// (with up to one quote at each end, as set variables may have); other names
// are unset. JAVA_HOME stands for a fixed text.
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/fuzz_input.h"
#include "util/expand_variables.h"

namespace {

std::string value;
const char javaHome[] = "C:\\Java\\jdk 17";

const char* lookup(const char* name) {
    return name[0] >= 'A' && name[0] <= 'M' ? value.c_str() : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text;
    fuzz::split(data, size, &text, &value);
    text = text.c_str();
    value = value.c_str();
    char* expanded = expandVariables(text.c_str(), javaHome, lookup);
    FUZZ_CHECK(expanded != nullptr);
    size_t length = strlen(expanded);
    // Each reference takes at least two characters (its % pair) and gives at
    // most the longer of the two values.
    size_t longest = value.size() > sizeof javaHome ? value.size() : sizeof javaHome;
    FUZZ_CHECK(length <= text.size() + (text.size() / 2 + 1) * longest);
    if (text.find('%') == std::string::npos) FUZZ_CHECK(text == expanded);
    free(expanded);

    GrowableString list{};
    FUZZ_CHECK(appendUnquoted(&list, value.c_str()));
    FUZZ_CHECK(static_cast<size_t>(list.length) <= value.size());
    free(list.buffer);
    return 0;
}
