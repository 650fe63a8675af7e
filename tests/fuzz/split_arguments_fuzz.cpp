// splitArguments on any text, with and without the reserved first slot.
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/fuzz_input.h"
#include "util/split_arguments.h"

namespace {

void splitOnce(const std::string& text, bool reserveFirst) {
    int count = -1;
    char** vector = nullptr;
    splitArguments(text.c_str(), &count, &vector, reserveFirst);
    FUZZ_CHECK(count >= 0);
    FUZZ_CHECK(count == 0 || vector != nullptr);
    // Every token is a piece of the text, so none is longer than it.
    int first = reserveFirst ? 1 : 0;
    if (reserveFirst && count > 0) FUZZ_CHECK(vector[0] == nullptr);
    for (int i = first; i < count; ++i) {
        FUZZ_CHECK(vector[i] != nullptr);
        FUZZ_CHECK(strlen(vector[i]) <= text.size());
    }
    // Only spaces separate: a text without one that is not quoted is one token.
    if (!text.empty() && text.find_first_of(" \"") == std::string::npos) {
        FUZZ_CHECK(count == first + 1);
        FUZZ_CHECK(text == vector[first]);
    }
    for (int i = 0; i < count; ++i) free(vector[i]);
    free(vector);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::text(data, size);
    splitOnce(text, false);
    splitOnce(text, true);
    return 0;
}
