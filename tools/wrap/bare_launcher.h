#pragma once

#include <string>

#include "tools/wrap/description.h"

// A release ships the bare launchers beside kestrel-wrap as
// kestrel-<arch>.exe. Without an input, takes the one that "arch" names
// (x86_64 when none) from toolDirectory; false (reported) on an unknown
// architecture, on both "arch" and "input", or when the tool's directory is
// unknown.
bool chooseBareLauncher(const std::string& toolDirectory, Description* description);
