#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A 64-bit digest of bytes, the same on every build machine. It tells
// changed content apart; it is no protection against a deliberate collision.
uint64_t contentDigest(const unsigned char* data, size_t size);

// The last-write time a JAR is stored with: its own time with the fraction of
// a second replaced by a digest of its content. The launcher rewrites an
// extracted file whose size or time differs from the stored ones, and a
// reproducible build gives every rebuilt JAR the same time, so the time must
// change with the content. Whole seconds stay the file's own.
uint64_t contentStampedTime(uint64_t lastWriteTime, const unsigned char* content, size_t size);

// Eight hexadecimal digits of the digest of text.
std::string digestText(const std::string& text);
