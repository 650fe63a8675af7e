#pragma once

#include <string>
#include <vector>

// Entries of a JAR (ZIP) file read from its central directory.

enum class JarLookup { found, absent, damaged };

// Whether the JAR holds an entry of this exact name.
JarLookup findJarEntry(const std::vector<unsigned char>& jar, const std::string& name);

// The names of every entry, in the directory's order; false for a damaged JAR.
bool jarEntryNames(const std::vector<unsigned char>& jar, std::vector<std::string>* names);

// The content of an entry, stored or deflated, of at most maximumSize bytes;
// damaged (with *error) for a damaged JAR or entry, or a larger one.
JarLookup readJarEntry(const std::vector<unsigned char>& jar, const std::string& name, size_t maximumSize,
                       std::string* content, std::string* error);
