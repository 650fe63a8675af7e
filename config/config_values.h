#pragma once

#include <cstddef>

struct LauncherConfig;

// How a configuration text becomes a value.
bool configBoolean(const char* text);      // true unless it starts with '0'
int configInteger(const char* text);       // the C atoi reading, clamped to int
unsigned configHexNumber(const char* text); // the "%x" reading, 0 without digits
bool configClassDataSharing(const char* text); // true for "auto" only: an unknown value shares nothing

// Decodes the hex text of configuration 1200 into a 256-byte area that the
// next call overwrites. Pairs past the area's 255 characters are ignored, and
// so is a lone last digit.
const char* unscrambleHexText(const char* hexText);

// The inverse, for tools that prepare executables: writes the hex text of
// plain (at most 255 characters) into output. False when it does not fit.
bool scrambleToHexText(const char* plain, char* output, size_t outputSize);

// Package dots become slashes, as JNI names classes.
void replaceDotsWithSlashes(char* text);

// The INI override rules, apart from the file: lookup copies the value of key
// into buffer (at most size - 1 characters) and returns its length.
using IniLookup = int (*)(const char* key, char* buffer, int size, void* context);
void applyIniValues(LauncherConfig* config, IniLookup lookup, void* context);

// Replaces a configuration text with a heap copy of value, freeing the old one.
void replaceConfigText(char** field, const char* value);
