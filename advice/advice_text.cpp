#include "advice/advice_text.h"

#include <cstring>

#include "util/bounded_format.h"

namespace {

char candidateLines[candidateLineLimit][candidateLineLength];
int candidateLinesKept = 0;
int candidateLinesLeftOut = 0;

constexpr size_t downloadAddressLimit = 2048;

bool startsWithScheme(const char* text, const char* scheme) {
    for (; *scheme != '\0'; ++scheme, ++text) {
        char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *scheme) return false;
    }
    return true;
}

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Printable ASCII that an address may carry after its host; a quote or a
// backslash would end or bend the command line a browser is started with.
bool isAddressCharacter(char c) {
    return c > ' ' && c < 0x7f && strchr("\"<>\\^`{|}", c) == nullptr;
}

// host[:port], up to the first '/', '?' or '#'; the rest is left to the caller.
const char* skipAuthority(const char* text) {
    const char* host = text;
    while (isHostCharacter(*text)) ++text;
    if (text == host || *host == '.' || *host == '-' || text[-1] == '-') return nullptr;
    if (*text == ':') {
        const char* port = ++text;
        while (*text >= '0' && *text <= '9') ++text;
        if (text == port || text - port > 5) return nullptr;
    }
    if (*text != '\0' && *text != '/' && *text != '?' && *text != '#') return nullptr;
    return text;
}

} // namespace

const char* formatJavaNeed(char* buffer, size_t size, const JavaNeed& need) {
    unsigned minimum = need.minimumFeature;
    unsigned maximum = need.maximumFeature;
    if (maximum != 0 && maximum == minimum) formatBounded(buffer, size, "Java %u, %d-bit", minimum, need.bits);
    else if (maximum != 0 && minimum != 0) formatBounded(buffer, size, "Java %u to %u, %d-bit", minimum, maximum, need.bits);
    else if (maximum != 0) formatBounded(buffer, size, "Java %u or older, %d-bit", maximum, need.bits);
    else if (minimum != 0) formatBounded(buffer, size, "Java %u or newer, %d-bit", minimum, need.bits);
    else formatBounded(buffer, size, "Java, %d-bit", need.bits);
    return buffer;
}

void forgetCandidateLines() {
    candidateLinesKept = 0;
    candidateLinesLeftOut = 0;
}

void keepCandidateLine(const char* line) {
    if (candidateLinesKept == candidateLineLimit) {
        ++candidateLinesLeftOut;
        return;
    }
    formatBounded(candidateLines[candidateLinesKept++], candidateLineLength, "%s", line);
}

const char* formatCandidateLines(char* buffer, size_t size) {
    if (size == 0) return buffer;
    buffer[0] = '\0';
    if (candidateLinesKept == 0) {
        formatBounded(buffer, size, "%s", "No Java runtime was found where this application looks for one.");
        return buffer;
    }
    size_t length = 0;
    for (int i = 0; i < candidateLinesKept && length + 1 < size; ++i) {
        int written = formatBounded(buffer + length, size - length, "%s%s", i == 0 ? "" : "\r\n", candidateLines[i]);
        if (written < 0) return buffer;
        length += static_cast<size_t>(written);
    }
    if (candidateLinesLeftOut > 0 && length + 1 < size) {
        formatBounded(buffer + length, size - length,
                      "\r\n... and %d more (KESTREL_DIAGNOSE=file lists them all in that file)", candidateLinesLeftOut);
    }
    return buffer;
}

bool isDownloadAddress(const char* text) {
    if (text == nullptr || strlen(text) > downloadAddressLimit) return false;
    const char* rest = nullptr;
    if (startsWithScheme(text, "https://")) rest = text + 8;
    else if (startsWithScheme(text, "http://")) rest = text + 7;
    else return false;
    rest = skipAuthority(rest);
    if (rest == nullptr) return false;
    for (; *rest != '\0'; ++rest) {
        if (!isAddressCharacter(*rest)) return false;
    }
    return true;
}
