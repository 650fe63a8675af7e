#include "util/multibyte_text.h"

#include <cstring>

namespace {

MultibyteKind activeKind = MultibyteKind::singleByte;
bool activeLeadBytes[256];

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a UTF-8 lead byte announces; 1 for a byte that starts nothing.
size_t utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

size_t utf8CharacterSize(const unsigned char* bytes, size_t available) {
    size_t length = utf8Length(bytes[0]);
    for (size_t i = 1; i < length; ++i) {
        if (i == available) return length;  // cut short by the end
        if (!isContinuation(bytes[i])) return 1;
    }
    return length;
}

} // namespace

void setMultibyteRules(MultibyteKind kind, const bool* leadBytes) {
    activeKind = kind;
    for (int i = 0; i < 256; ++i) activeLeadBytes[i] = kind == MultibyteKind::leadBytes && leadBytes[i];
}

MultibyteKind multibyteKind() { return activeKind; }

size_t characterSize(const char* text, size_t available) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    if (available == 0) return 1;
    switch (activeKind) {
    case MultibyteKind::utf8:
        return utf8CharacterSize(bytes, available);
    case MultibyteKind::leadBytes:
        // A lead byte before the terminator stands alone, as CharNextA takes it.
        if (!activeLeadBytes[bytes[0]]) return 1;
        return available == 1 || bytes[1] != 0 ? 2 : 1;
    default:
        return 1;
    }
}

size_t characterBoundaryBefore(const char* text, size_t length, size_t limit) {
    size_t position = 0;
    while (position < limit) {
        size_t size = characterSize(text + position, length - position);
        if (position + size > limit) break;
        position += size;
    }
    return position;
}

size_t characterBoundaryAfter(const char* text, size_t length, size_t position) {
    size_t boundary = 0;
    while (boundary < position) boundary += characterSize(text + boundary, length - boundary);
    return boundary < length ? boundary : length;
}

void cutAtCharacter(char* text, size_t limit) {
    size_t length = strlen(text);
    if (length > limit) length = limit;
    text[characterBoundaryBefore(text, length, length)] = '\0';
}

const char* lastSeparator(const char* text, size_t length, const char* separators) {
    const char* found = nullptr;
    for (size_t i = 0; i < length; i += characterSize(text + i, length - i)) {
        if (text[i] != '\0' && strchr(separators, text[i]) != nullptr) found = text + i;
    }
    return found;
}

char* lastSeparator(char* text, size_t length, const char* separators) {
    return const_cast<char*>(lastSeparator(static_cast<const char*>(text), length, separators));
}

bool endsWithSeparator(const char* text, size_t length, const char* separators) {
    return length > 0 && lastSeparator(text, length, separators) == text + length - 1;
}

bool isValidUtf8(const char* text, size_t length) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        size_t size = utf8Length(bytes[i]);
        if (size == 1 && bytes[i] >= 0x80) return false;
        if (i + size > length) return false;
        for (size_t k = 1; k < size; ++k) {
            if (!isContinuation(bytes[i + k])) return false;
        }
        // Overlong three- and four-byte forms, surrogates, beyond U+10FFFF.
        if (bytes[i] == 0xE0 && bytes[i + 1] < 0xA0) return false;
        if (bytes[i] == 0xED && bytes[i + 1] >= 0xA0) return false;
        if (bytes[i] == 0xF0 && bytes[i + 1] < 0x90) return false;
        if (bytes[i] == 0xF4 && bytes[i + 1] >= 0x90) return false;
        i += size;
    }
    return true;
}
