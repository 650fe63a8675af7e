#pragma once

#include <cstddef>
#include <cstdint>

// SHA-256 (FIPS 180-4): what a privileged start proves carried content by.
struct Sha256 {
    uint32_t state[8];
    uint64_t length;       // bytes taken so far
    unsigned char block[64];
    size_t used;           // bytes waiting in block
};

constexpr size_t sha256Size = 32;

void sha256Start(Sha256* hash);
void sha256Add(Sha256* hash, const void* data, size_t size);
void sha256Finish(Sha256* hash, unsigned char digest[sha256Size]);

// The digest of size bytes in one call.
void sha256Of(const void* data, size_t size, unsigned char digest[sha256Size]);
