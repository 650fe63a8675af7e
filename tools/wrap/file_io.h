#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Files for the tool. Failures are reported naming source (the file, line
// and key or flag the path came from).
bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes, const std::string& source);

// Size and last-write time (a FILETIME: 100 ns since 1601-01-01 UTC).
bool statFile(const std::string& path, uint64_t* size, uint64_t* lastWriteTime, const std::string& source);

// Reads exactly size bytes of path into out.
bool readFileInto(const std::string& path, unsigned char* out, uint64_t size, const std::string& source);

// Writes the pieces to a temporary file beside path and renames it over
// path; on failure nothing is left behind.
bool writeFileAtomically(const std::string& path, const std::vector<std::pair<const unsigned char*, size_t>>& pieces,
                         const std::string& source);

// The file name part of a path.
std::string fileNameOf(const std::string& path);

// The directory that holds this program's own executable; empty when the
// system does not say.
std::string programDirectory();
