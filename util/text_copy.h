#pragma once

#include <cstddef>

// Texts copied and joined. In a fixed buffer a text fits whole or leaves the
// buffer empty: a path cut at the buffer's size names another file.

// text into out; false, with out empty, when it does not fit size.
bool copyText(char* out, size_t size, const char* text);

// first, middle and last end to end into out; false, with out empty, when
// they do not fit size.
bool joinTexts(char* out, size_t size, const char* first, const char* middle, const char* last);

// Where joinPath puts its backslash. always: between the parts whatever they
// are (an extracted entry's name brings its own leading backslash, so two
// stand there). whereMissing: none after an empty folder or one that already
// ends in a backslash, so a folder read with a trailing one (a PATH
// directory, a vendor key's home) names its files with single ones. Registry
// key paths, whose parts never end in a backslash, come out the same either
// way.
enum class PathSeparator { always, whereMissing };

// folder, a backslash as separator says, and name into out; false, with out
// empty, when the whole path does not fit size.
bool joinPath(char* out, size_t size, const char* folder, const char* name, PathSeparator separator);

// A copy of text in memory from malloc, for the caller to free; null when
// there is no memory.
char* duplicateText(const char* text);
