#include "trust/folder_rule.h"

#include <cstring>

namespace {

constexpr char trustedInstallerSid[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool trustedWriter(const char* sid, const char* extraWriter) {
    if (sid == nullptr) return false;
    if (isAdministrativeSid(sid)) return true;
    // CREATOR OWNER stands for whoever creates an object inside; only the
    // trusted may create there.
    if (strcmp(sid, "S-1-3-0") == 0) return true;
    return extraWriter != nullptr && strcmp(sid, extraWriter) == 0;
}

} // namespace

bool isAdministrativeSid(const char* sidText) {
    if (sidText == nullptr) return false;
    return strcmp(sidText, "S-1-5-18") == 0 || strcmp(sidText, "S-1-5-32-544") == 0 ||
           strcmp(sidText, trustedInstallerSid) == 0;
}

bool onlyTrustedMayChange(const char* ownerSid, const AceFacts* aces, int aceCount, const char* extraWriter) {
    if (!trustedWriter(ownerSid, extraWriter)) return false;
    if (aceCount < 0) return false;
    for (int i = 0; i < aceCount; ++i) {
        const AceFacts& ace = aces[i];
        // An ACE of a kind not known here may grant access: it counts as one that does.
        if (ace.kind == AceKind::deny) continue;
        if ((ace.mask & changingAccess) != 0 && !trustedWriter(ace.sid, extraWriter)) return false;
    }
    return true;
}
