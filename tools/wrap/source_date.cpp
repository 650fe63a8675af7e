/*
 * Turns a SOURCE_DATE_EPOCH text into a FILETIME, e.g. "0" gives 116444736000000000 ticks, and "1"
 * adds 10000000 to that.
 */
#include "tools/wrap/source_date.h"

#include "tools/wrap/wrap_error.h"

bool parseSourceDateEpoch(const std::string& text, const std::string& source, uint64_t* filetime) {
    const uint64_t lastSecondOf9999 = 253402300799ull;
    const uint64_t ticksPerSecond = 10000000;
    const uint64_t ticksFrom1601To1970 = 116444736000000000ull;
    uint64_t seconds = 0;
    // The twelve-digit limit keeps the running value far below overflow; the year-9999 bound then
    // keeps the multiplication inside 64 bits.
    bool digits = !text.empty() && text.size() <= 12;
    for (size_t i = 0; digits && i < text.size(); ++i) {
        digits = text[i] >= '0' && text[i] <= '9';
        seconds = seconds * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (!digits || seconds > lastSecondOf9999) {
        return wrapFail(source + ": '" + text + "' is not a number of seconds since 1970-01-01 UTC");
    }
    *filetime = ticksFrom1601To1970 + seconds * ticksPerSecond;
    return true;
}
