// The version rule on any pair of texts (split at the first 0xFF byte): the
// parser, the order it gives, and the test against configured limits.
#include <cstring>

#include "jvm/java_version.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

// The limits a configuration may hold, taken from the text's last bytes.
unsigned limitFrom(const std::string& text, size_t from) {
    unsigned limit = 0;
    for (size_t i = from; i < from + 4 && i < text.size(); ++i) limit = limit << 8 | static_cast<unsigned char>(text[i]);
    return limit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string first;
    std::string second;
    fuzz::split(data, size, &first, &second);
    first = first.c_str();
    second = second.c_str();
    JavaVersion a;
    JavaVersion b;
    bool aRead = parseJavaVersion(first.c_str(), &a);
    bool bRead = parseJavaVersion(second.c_str(), &b);
    if (aRead) {
        FUZZ_CHECK(a.count >= 1 && a.count <= javaVersionNumbers);
        for (int i = a.count; i < javaVersionNumbers; ++i) FUZZ_CHECK(a.numbers[i] == 0);
        FUZZ_CHECK(compareJavaVersions(a, a) == 0);
        // A version name is digits first.
        FUZZ_CHECK(first[0] >= '0' && first[0] <= '9');
    }
    if (aRead && bRead) {
        int ab = compareJavaVersions(a, b);
        FUZZ_CHECK(sign(ab) == -sign(compareJavaVersions(b, a)));
        if (first == second) FUZZ_CHECK(ab == 0);
    }
    unsigned minimum = limitFrom(second, 0);
    unsigned maximum = limitFrom(second, 4);
    bool qualifies = javaVersionQualifies(first.c_str(), minimum, maximum);
    if (!aRead) FUZZ_CHECK(!qualifies);
    if (aRead) {
        bool inRange = a.numbers[0] >= limitFeature(minimum) && (maximum == 0 || a.numbers[0] <= limitFeature(maximum));
        FUZZ_CHECK(qualifies == inRange);
        // No limit admits every version.
        FUZZ_CHECK(javaVersionQualifies(first.c_str(), 0, 0));
    }
    unsigned attach = attachJniVersion(minimum);
    FUZZ_CHECK(attach == minimum || attach == 0x00010008);
    return 0;
}
