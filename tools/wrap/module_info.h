#pragma once

#include <string>
#include <vector>

// What the module path makes of a JAR: the module a module-info.class
// declares, or the automatic module java derives from its manifest or its
// file name.

// The name a module-info.class declares (its Module attribute). False, with
// *error saying what is wrong with the file (to follow its name), for bytes
// that are no module declaration.
bool moduleInfoName(const std::string& classFile, std::string* name, std::string* error);

// The module of a JAR on the module path. *declared says whether it came from
// a module-info.class (at the root, or under META-INF/versions/N/). False,
// with *error, for a damaged JAR or module-info.class.
bool jarModuleName(const std::vector<unsigned char>& jar, const std::string& fileName, std::string* name,
                   bool* declared, std::string* error);

// An automatic module's name from its file name, as java derives it: ".jar"
// and a "-1.2" version cut off, every run of other characters than letters
// and digits one dot, none at either end.
std::string automaticModuleName(const std::string& fileName);
