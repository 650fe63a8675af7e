#pragma once

#include <cstddef>

// The resource that carries the application's files: RCDATA 16000.
constexpr int embeddedArchiveId = 16000;

// The embedded archive of the executable's own module. False when it is
// missing, 1 byte or less, or can't be loaded; nothing is reported.
bool findEmbeddedArchive(const unsigned char** data, size_t* size);
