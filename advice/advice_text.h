#pragma once

#include <cstddef>

// The texts a user gets when no installed Java runtime qualifies: what the
// application needs, which runtimes the search looked at and why each was
// refused, and the address the application names for getting one. Win32-free.

// What the application needs: feature numbers (0: no limit) and the
// launcher's own width, 32 or 64.
struct JavaNeed {
    unsigned minimumFeature;
    unsigned maximumFeature;
    int bits;
};

// "Java 17 or newer, 64-bit", "Java 11 to 17, 32-bit", "Java 17, 64-bit":
// the argument of the needs line's message.
const char* formatJavaNeed(char* buffer, size_t size, const JavaNeed& need);

// The candidates one search refused, one line each, for the details. The
// first candidateLineLimit are kept (each cut to candidateLineLength); the
// rest are only counted.
constexpr int candidateLineLimit = 16;
constexpr size_t candidateLineLength = 240;

void forgetCandidateLines();
void keepCandidateLine(const char* line);

// The kept lines joined by CR LF, followed by a line that counts the ones
// left out, or a line that says no runtime was found when there are none.
const char* formatCandidateLines(char* buffer, size_t size);

// True for an http:// or https:// address with a host and nothing a browser
// or a shell could read as more than one address: no user part, no spaces,
// quotes, backslashes or control characters.
bool isDownloadAddress(const char* text);
