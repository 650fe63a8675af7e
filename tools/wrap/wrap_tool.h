#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/wrap/description.h"

struct WrapSummary {
    size_t archiveEntries = 0;
    uint64_t archiveBytes = 0;
    uint64_t outputBytes = 0;
    // What kestrel-wrap tells about the main JAR's manifest, one line each.
    std::vector<std::string> notes;
};

// Writes the configured executable that description asks for; false
// (reported) when anything is wrong, and then no output file exists.
bool wrapExecutable(const Description& description, WrapSummary* summary);

// The configuration of a wrapped executable, as a description file with
// what it carries listed in comments.
bool printConfiguration(const std::string& path, std::string* text);
// The same for a file's bytes read already; path only names it.
bool describeExecutable(std::vector<unsigned char> bytes, const std::string& path, std::string* text);

// "2026-12-12 21:40:05.1234567 UTC" for a FILETIME.
std::string formatFiletime(uint64_t filetime);
