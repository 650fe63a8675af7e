#pragma once

#include <cstddef>

#include "runtime/runtime_format.h"

// Unpacks the files of a carried runtime with zlib, one reusable stream for
// every file.

struct RuntimeInflater;

// Null when zlib can't have its memory.
RuntimeInflater* newRuntimeInflater();
void freeRuntimeInflater(RuntimeInflater* inflater);

// Hands file's bytes to write in pieces of at most outCapacity bytes, read
// into out. False when the stored bytes are damaged (they unpack to more or
// fewer bytes than the file's size, or are no raw deflate stream) or when
// write returns false.
using RuntimeWrite = bool (*)(void* context, const unsigned char* bytes, size_t size);
bool unpackRuntimeFile(RuntimeInflater* inflater, const RuntimeFile& file, unsigned char* out, size_t outCapacity,
                       RuntimeWrite write, void* context);
