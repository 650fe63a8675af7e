#pragma once

#include <cstddef>

// The machine a Windows library is built for, read from its PE header before
// it is loaded: a jvm.dll of the other architecture cannot be loaded.

enum PeMachine : unsigned {
    peMachineUnknown = 0, // not a readable PE image
    peMachineI386 = 0x014c,
    peMachineAmd64 = 0x8664,
    peMachineArm64 = 0xaa64,
};

// The first bytes of a file that every PE header of a real library lies in.
constexpr size_t peHeaderProbeSize = 4096;

// The machine field of the image in bytes (the start of a file), or
// peMachineUnknown when they hold no complete DOS and PE header.
unsigned peMachineOf(const unsigned char* bytes, size_t size);

// "x86_64 (64-bit)", "x86 (32-bit)", "ARM64 (64-bit)", "unknown" or the
// number's text for another machine, in buffer.
const char* peMachineName(unsigned machine, char* buffer, size_t size);
