#pragma once

#include <cstddef>

// The lines of the runtime search's diagnostics file (KESTREL_DIAGNOSE), apart
// from the file: every candidate with where it came from, its version and
// architecture and why it was taken or refused.

enum CandidateVerdict {
    candidateTaken,
    candidateUnreadableVersion,
    candidateBelowMinimum,
    candidateAboveMaximum,
    candidateNoLibrary,
    candidateOtherArchitecture,
    candidateNotTried,
    candidateLegacyOptionTexts,
    candidateUnpackFailed,
};

struct CandidateNote {
    char strategy;       // the digit of the search order
    const char* source;  // the registry key, directory or entry it came from
    const char* version; // as read; empty when none was
    const char* library; // the jvm.dll looked at; empty when none was
    unsigned machine;    // the library's PE machine
    unsigned launcherMachine;
    CandidateVerdict verdict;
};

// Each writes one line, ending in a line feed, into buffer (cut to fit) and
// returns buffer.
const char* formatSearchHeader(char* buffer, size_t size, const char* order, unsigned minimum, unsigned maximum,
                               unsigned launcherMachine);
const char* formatCandidateNote(char* buffer, size_t size, const CandidateNote& note);

// The same candidate in a line for a person, without a line feed: where it
// is, its version when known and why it was refused.
const char* formatCandidateSummary(char* buffer, size_t size, const CandidateNote& note);

// candidateTaken when text is a version between the limits (maximum 0: none)
// that, when utf8Options, reads VM option texts as UTF-8; else why not.
CandidateVerdict judgeVersion(const char* text, unsigned minimum, unsigned maximum, bool utf8Options);
