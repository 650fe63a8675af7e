// The character walks of util/multibyte_text in each of its three modes, and
// splitArguments on top of them. The first byte picks the mode; the rest is
// the text.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "util/multibyte_text.h"
#include "util/split_arguments.h"

namespace {

// The lead bytes of code page 932 (Shift-JIS), whose second bytes include
// the backslash.
void useShiftJisLeadBytes() {
    bool lead[256] = {};
    for (int byte = 0x81; byte <= 0x9F; ++byte) lead[byte] = true;
    for (int byte = 0xE0; byte <= 0xFC; ++byte) lead[byte] = true;
    setMultibyteRules(MultibyteKind::leadBytes, lead);
}

void useMode(uint8_t mode) {
    switch (mode % 3) {
    case 0: setMultibyteRules(MultibyteKind::singleByte, nullptr); break;
    case 1: setMultibyteRules(MultibyteKind::utf8, nullptr); break;
    default: useShiftJisLeadBytes(); break;
    }
}

// Every position a forward walk from the start stops at, the length included.
std::vector<bool> boundaries(const std::string& text) {
    std::vector<bool> at(text.size() + 1, false);
    size_t position = 0;
    while (position < text.size()) {
        at[position] = true;
        position += characterSize(text.data() + position, text.size() - position);
    }
    at[text.size()] = true;
    return at;
}

void checkBoundaries(const std::string& text, const std::vector<bool>& at) {
    for (size_t limit = 0; limit <= text.size(); ++limit) {
        size_t before = characterBoundaryBefore(text.data(), text.size(), limit);
        FUZZ_CHECK(before <= limit);
        FUZZ_CHECK(at[before]);
        for (size_t between = before + 1; between <= limit; ++between) FUZZ_CHECK(!at[between] || between == text.size());
        size_t after = characterBoundaryAfter(text.data(), text.size(), limit);
        FUZZ_CHECK(after >= limit);
        FUZZ_CHECK(at[after]);
    }
}

void checkCuts(const std::string& text, const std::vector<bool>& at) {
    bool valid = multibyteKind() == MultibyteKind::utf8 && isValidUtf8(text.data(), text.size());
    for (size_t limit = 0; limit <= text.size(); ++limit) {
        std::string cut = text;
        cutAtCharacter(&cut[0], limit);
        size_t length = strlen(cut.c_str());
        FUZZ_CHECK(length <= limit);
        FUZZ_CHECK(at[length]);
        FUZZ_CHECK(text.compare(0, length, cut.c_str()) == 0);
        if (valid) FUZZ_CHECK(isValidUtf8(cut.c_str(), length));
    }
}

void checkSeparators(const std::string& text, const std::vector<bool>& at) {
    const char* found = lastSeparator(text.data(), text.size(), "\\/");
    size_t last = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (at[i] && (text[i] == '\\' || text[i] == '/')) last = i;
    }
    FUZZ_CHECK(last == std::string::npos ? found == nullptr : found == text.data() + last);
    FUZZ_CHECK(endsWithSeparator(text.data(), text.size(), "\\/") == (!text.empty() && last == text.size() - 1));
}

// Tokens end at spaces and quotes, which are never inside a character of
// valid UTF-8, so every token of a valid text is valid.
void checkSplit(const std::string& text) {
    int count = -1;
    char** vector = nullptr;
    splitArguments(text.c_str(), &count, &vector, false);
    FUZZ_CHECK(count >= 0);
    bool valid = multibyteKind() == MultibyteKind::utf8 && isValidUtf8(text.data(), text.size());
    for (int i = 0; i < count; ++i) {
        FUZZ_CHECK(vector[i] != nullptr);
        if (valid) FUZZ_CHECK(isValidUtf8(vector[i], strlen(vector[i])));
        free(vector[i]);
    }
    free(vector);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    useMode(data[0]);
    // Every check walks from each position, so a short text finds as much.
    std::string text = fuzz::text(data + 1, size - 1 < 64 ? size - 1 : 64);
    std::vector<bool> at = boundaries(text);
    checkBoundaries(text, at);
    checkCuts(text, at);
    checkSeparators(text, at);
    checkSplit(text);
    return 0;
}
