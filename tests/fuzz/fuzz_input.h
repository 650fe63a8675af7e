#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// What every harness shares: the input as a NUL-terminated text, and a check
// that stops the run with a message libFuzzer keeps beside the input.
namespace fuzz {

// The bytes up to the first NUL (a text cannot hold more).
inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size).c_str();
}

// Splits the input at its first byte 0xFF into two parts; the second is
// empty without one.
inline void split(const uint8_t* data, size_t size, std::string* first, std::string* second) {
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t at = all.find('\xFF');
    *first = all.substr(0, at);
    *second = at == std::string::npos ? std::string() : all.substr(at + 1);
}

[[noreturn]] inline void broken(const char* rule) {
    fprintf(stderr, "fuzz: rule broken: %s\n", rule);
    abort();
}

#define FUZZ_CHECK(condition)                   \
    do {                                        \
        if (!(condition)) fuzz::broken(#condition); \
    } while (false)

} // namespace fuzz
