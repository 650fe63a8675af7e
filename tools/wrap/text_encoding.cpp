/*
 * Converts between UTF-8 and UTF-16 by hand. The decoder refuses malformed input outright, while
 * the encoder never fails and replaces unpaired surrogates with U+FFFD.
 */
#include "tools/wrap/text_encoding.h"

#include <cstdint>

bool utf8ToUtf16(const std::string& text, std::u16string* result) {
    result->clear();
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        uint32_t code;
        size_t extra;
        if (lead < 0x80) { code = lead; extra = 0; }
        else if ((lead & 0xE0) == 0xC0) { code = lead & 0x1F; extra = 1; }
        else if ((lead & 0xF0) == 0xE0) { code = lead & 0x0F; extra = 2; }
        else if ((lead & 0xF8) == 0xF0) { code = lead & 0x07; extra = 3; }
        else return false;
        // Refuses a sequence that is cut short by the end of the text; because i is below the
        // size, the subtraction cannot wrap.
        if (text.size() - i - 1 < extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms (e.g. C0 80 for NUL), values beyond U+10FFFF and encoded
        // surrogates.
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        // Code points above the BMP become a surrogate pair, e.g. U+1F600 leaves 0xF600, which
        // gives D83D then DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            result->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            result->push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return true;
}

std::string utf16ToUtf8(const std::u16string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        // Only a high surrogate followed directly by a low one is combined; the ++i consumes the
        // low half.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        // Writes the shortest form, e.g. U+00E9 becomes C3 A9.
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xC0 | code >> 6);
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            result += static_cast<char>(0xE0 | code >> 12);
            result += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | code >> 18);
            result += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            result += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}
