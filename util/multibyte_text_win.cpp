#include "util/multibyte_text_win.h"

#include <windows.h>

#include "util/multibyte_text.h"

void useActiveCodePageRules() {
    if (GetACP() == CP_UTF8) {
        setMultibyteRules(MultibyteKind::utf8, nullptr);
        return;
    }
    CPINFO info;
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 2) {
        setMultibyteRules(MultibyteKind::singleByte, nullptr);
        return;
    }
    bool leadBytes[256] = {};
    // Ranges of lead bytes, in pairs, ended by a pair of zeros.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (int byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) leadBytes[byte] = true;
    }
    setMultibyteRules(MultibyteKind::leadBytes, leadBytes);
}
