#pragma once

#include <cstddef>

// How the active ANSI code page makes characters of bytes. Code that cuts a
// text or looks for a separator byte walks it forward, character by
// character: a cut never splits a character, and the second byte of a
// double-byte character (which may be 0x5C, the backslash) is never taken for
// a character of its own.
enum class MultibyteKind { singleByte, leadBytes, utf8 };

// Set once at start-up by the Windows side; leadBytes (256 entries) only for
// MultibyteKind::leadBytes. Until then every byte is a character.
void setMultibyteRules(MultibyteKind kind, const bool* leadBytes);
MultibyteKind multibyteKind();

// The bytes of the character at text, of which available bytes exist. A
// character that the end of the available bytes cuts short counts in full,
// so that a cut before it drops it whole; a malformed sequence counts one
// byte a character.
size_t characterSize(const char* text, size_t available);

// The largest character boundary at or below limit (limit <= length).
size_t characterBoundaryBefore(const char* text, size_t length, size_t limit);
// The smallest character boundary at or above position (position <= length).
size_t characterBoundaryAfter(const char* text, size_t length, size_t position);

// Cuts a NUL-terminated text to at most limit bytes at a character boundary.
void cutAtCharacter(char* text, size_t limit);

// The last byte of the first length bytes of text that is one of separators
// and a character of its own (as strrchr, but never inside a character);
// null without one.
const char* lastSeparator(const char* text, size_t length, const char* separators);
char* lastSeparator(char* text, size_t length, const char* separators);

// True when the first length bytes of text end with one of separators as a
// character of its own.
bool endsWithSeparator(const char* text, size_t length, const char* separators);

// True when the whole text is well-formed UTF-8 (no overlong forms,
// surrogates or values beyond U+10FFFF).
bool isValidUtf8(const char* text, size_t length);
