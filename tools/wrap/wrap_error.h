#pragma once

#include <string>

// The tool's one failure report: the first failure's text, naming the file,
// line and key (or flag) it came from. Functions that fail set it and return
// false; main prints it.
bool wrapFail(const std::string& text);
const std::string& wrapErrorText();
void clearWrapError();
