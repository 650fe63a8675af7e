#include "jvm/java_version.h"

#include <cstring>

namespace {

constexpr unsigned largestNumber = 999999999;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlphanumeric(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool readNumber(const char** text, unsigned* number) {
    const char* p = *text;
    if (!isDigit(*p)) return false;
    unsigned value = 0;
    for (; isDigit(*p); ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > largestNumber) return false;
    }
    *text = p;
    *number = value;
    return true;
}

bool appendNumber(JavaVersion* version, const char** text) {
    unsigned number = 0;
    if (version->count == javaVersionNumbers || !readNumber(text, &number)) return false;
    version->numbers[version->count++] = number;
    return true;
}

} // namespace

bool parseJavaVersion(const char* text, JavaVersion* version) {
    memset(version, 0, sizeof *version);
    if (text == nullptr) return false;
    const char* p = text;
    if (!appendNumber(version, &p)) return false;
    while (*p == '.' || *p == '_') {
        ++p;
        if (!appendNumber(version, &p)) return false;
    }
    // "-b06" is a Java 8 build number; "-ea" marks a version before its release.
    if (*p == '-') {
        ++p;
        if (*p == 'b' && isDigit(p[1])) {
            ++p;
            if (!appendNumber(version, &p)) return false;
        } else {
            if (!isAlphanumeric(*p)) return false;
            version->preRelease = true;
            while (isAlphanumeric(*p)) ++p;
        }
    }
    if (*p == '+') {
        ++p;
        if (isDigit(*p) && !appendNumber(version, &p)) return false;
    }
    // Only optional information ("-LTS") may follow.
    if (*p != '\0' && *p != '-') return false;

    // "1.x" names Java x.
    if (version->numbers[0] == 1 && version->count > 1) {
        memmove(version->numbers, version->numbers + 1, sizeof(unsigned) * (javaVersionNumbers - 1));
        version->numbers[javaVersionNumbers - 1] = 0;
        --version->count;
    }
    return true;
}

int compareJavaVersions(const JavaVersion& a, const JavaVersion& b) {
    for (int i = 0; i < javaVersionNumbers; ++i) {
        if (a.numbers[i] != b.numbers[i]) return a.numbers[i] < b.numbers[i] ? -1 : 1;
    }
    if (a.preRelease != b.preRelease) return a.preRelease ? -1 : 1;
    return 0;
}

unsigned limitFeature(unsigned limit) {
    unsigned major = limit >> 16;
    return major >= 2 ? major : limit & 0xFFFF;
}

bool javaVersionQualifies(const char* text, unsigned minimum, unsigned maximum) {
    JavaVersion version;
    if (!parseJavaVersion(text, &version)) return false;
    unsigned feature = version.numbers[0];
    return feature >= limitFeature(minimum) && (maximum == 0 || feature <= limitFeature(maximum));
}

bool readsUtf8Options(const JavaVersion& version) {
    unsigned feature = version.numbers[0];
    if (feature >= 19) return true;
    if (feature != 11 && feature != 17) return false;
    if (version.count < 3) return true;
    unsigned firstUpdate = feature == 11 ? 17 : 5;
    return version.numbers[1] > 0 || version.numbers[2] >= firstUpdate;
}

unsigned attachJniVersion(unsigned minimum) {
    constexpr unsigned jniVersion18 = 0x00010008;
    return minimum >> 16 == 1 && (minimum & 0xFFFF) > 8 ? jniVersion18 : minimum;
}
