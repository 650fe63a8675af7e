#pragma once

#include <string>

// Resource texts are UTF-16; the tool's own texts are UTF-8.
bool utf8ToUtf16(const std::string& text, std::u16string* result);
std::string utf16ToUtf8(const std::u16string& text);
