/*
 * Converts configuration texts into values and applies the INI overrides. It parses booleans,
 * clamped integers and hand-read hex numbers, and it reverses the hex XOR scrambling of the main
 * class. The shared scramble key and a single static output area tie unscrambleHexText to
 * scrambleToHexText. Each configuration text is replaced through replaceConfigText, which keeps
 * the old text when the copy fails.
 */
#include "config/config_values.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "config/launcher_config.h"
#include "scramble_key.h"
#include "util/multibyte_text.h"
#include "util/text_copy.h"

namespace {

const char scrambleKey[17] = KESTREL_SCRAMBLE_KEY_TEXT;
static_assert(sizeof(KESTREL_SCRAMBLE_KEY_TEXT) == 17, "the scramble key holds 16 characters");

constexpr int unscrambleAreaSize = 256;
// Shared by every call to unscrambleHexText; the caller must copy the result out before the next
// call.
char unscrambleArea[unscrambleAreaSize];

int hexDigitValue(char c) {
    // Accepts '0' to '9' and uppercase 'A' to 'F', the digits that scrambleToHexText writes: "4F"
    // gives 4 and 15.
    return c <= '9' ? c - 48 : c - 55;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

bool configBoolean(const char* text) {
    return text[0] != '0';
}

int configInteger(const char* text) {
    while (isBlank(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Accumulation stops once the value is past INT_MAX + 1, so "99999999999" clamps to
        // INT_MAX, and "-2147483648" still gives exactly INT_MIN.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*text - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool configClassDataSharing(const char* text) { return text != nullptr && strcmp(text, "auto") == 0; }

// The C library's scanf would pull its whole floating-point machinery into the
// launcher for this one reading, so "%x" is read by hand: blanks, a sign, an
// optional "0x", hex digits, with the same wrap-around as the C library.
unsigned configHexNumber(const char* text) {
    while (isBlank(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    unsigned value = 0;
    for (;; ++text) {
        int digit = hexDigit(*text);
        if (digit < 0) break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // The negation wraps like the C library: "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

const char* unscrambleHexText(const char* hexText) {
    // Clearing the area first leaves it terminated after the last pair, and keeps byte 255 zero.
    memset(unscrambleArea, 0, sizeof unscrambleArea);
    size_t pairs = strlen(hexText) / 2;
    if (pairs > unscrambleAreaSize - 1) pairs = unscrambleAreaSize - 1;
    for (size_t i = 0; i < pairs; ++i) {
        int high = hexDigitValue(hexText[2 * i]);
        int low = hexDigitValue(hexText[2 * i + 1]);
        unsigned char byte = static_cast<unsigned char>(16 * high + low);
        // Each position i uses the same key byte as in scrambleToHexText, so scrambling and
        // unscrambling are inverse.
        unscrambleArea[i] = static_cast<char>(byte ^ static_cast<unsigned char>(scrambleKey[i % 17]));
    }
    return unscrambleArea;
}

bool scrambleToHexText(const char* plain, char* output, size_t outputSize) {
    static const char digits[] = "0123456789ABCDEF";
    size_t length = strlen(plain);
    // The 255-character limit matches what unscrambleHexText can return.
    if (length > unscrambleAreaSize - 1 || outputSize < 2 * length + 1) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(plain[i]) ^ static_cast<unsigned char>(scrambleKey[i % 17]);
        output[2 * i] = digits[byte >> 4];
        output[2 * i + 1] = digits[byte & 15];
    }
    output[2 * length] = '\0';
    return true;
}

void replaceDotsWithSlashes(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text == '.') *text = '/';
    }
}

void replaceConfigText(char** field, const char* value) {
    char* copy = duplicateText(value);
    // On allocation failure the old text stays, so the field is never left dangling.
    if (copy == nullptr) return;
    free(*field);
    *field = copy;
}

void applyIniValues(LauncherConfig* config, IniLookup lookup, void* context) {
    constexpr int valueSize = 1024;
    char value[valueSize];
    auto present = [&](const char* key) {
        // The reader's count is only an upper bound: after a cut, Wine's profile
        // reader counts bytes it never wrote. A cleared buffer makes the
        // terminating NUL the end, whatever the count says.
        memset(value, 0, valueSize);
        // A lookup result of 0 (key missing or empty) leaves the configured value untouched.
        if (lookup(key, value, valueSize, context) <= 0) return false;
        // A value longer than the buffer comes cut, perhaps inside a character.
        cutAtCharacter(value, valueSize - 1);
        return true;
    };
    if (present("JvmOptions")) replaceConfigText(&config->jvmOptions, value);
    if (present("AppOptions")) replaceConfigText(&config->appArguments, value);
    if (present("StaticOptions")) replaceConfigText(&config->staticArguments, value);
    if (present("StdOutFile")) {
        replaceConfigText(&config->stdoutFile, value);
        // Mode 1 goes with a file name from the INI file.
        config->stdoutMode = 1;
    }
    if (present("StdErrFile")) {
        replaceConfigText(&config->stderrFile, value);
        config->stderrMode = 1;
    }
    // Checked after the output files, so ShowConsole=1 resets both modes to 0 even when StdOutFile
    // or StdErrFile was just set; any value other than "1" turns it off.
    if (present("ShowConsole")) {
        config->showConsole = strcmp(value, "1") == 0;
        if (config->showConsole) {
            config->stdoutMode = 0;
            config->stderrMode = 0;
        }
    }
}
