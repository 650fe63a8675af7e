/*
 * Builds the hand-over pipe's name from three parts: a 64-bit FNV-1a digest of the instance name,
 * the user's SID text and the session number. A SID with anything other than digits and dashes
 * after "S-" is refused.
 */
#include "handover/pipe_name.h"

#include <cstdint>

#include "util/bounded_format.h"

namespace {

// FNV-1a: the instance name may hold any byte, the pipe name only a few.
uint64_t digestOf(const char* text) {
    uint64_t digest = 14695981039346656037ull;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != '\0'; ++at) {
        // Each byte is XORed in before the multiply by the 64-bit FNV prime. That order is what
        // makes it FNV-1a.
        digest = (digest ^ *at) * 1099511628211ull;
    }
    return digest;
}

bool isSidText(const char* text) {
    if (text[0] != 'S' || text[1] != '-') return false;
    for (const char* at = text + 2; *at != '\0'; ++at) {
        if ((*at < '0' || *at > '9') && *at != '-') return false;
    }
    return true;
}

} // namespace

bool formatHandOverPipeName(char* out, size_t size, const char* instanceName, const char* userSid,
                            unsigned long session) {
    if (!isSidText(userSid)) return false;
    uint64_t digest = digestOf(instanceName);
    // The digest is printed as two 32-bit halves with %08lx because unsigned long is only 32 bits
    // on Windows. Together they give sixteen hex digits.
    return formatBounded(out, size, "\\\\.\\pipe\\kestrel-handover-%08lx%08lx-%s-%lu",
                         static_cast<unsigned long>(digest >> 32), static_cast<unsigned long>(digest & 0xFFFFFFFFu),
                         userSid, session) >= 0;
}
