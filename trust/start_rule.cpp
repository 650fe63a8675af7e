#include "trust/start_rule.h"

#include <cstring>

bool isServiceAccountSid(const char* sidText) {
    if (sidText == nullptr) return false;
    return strcmp(sidText, "S-1-5-18") == 0 || strcmp(sidText, "S-1-5-19") == 0 ||
           strcmp(sidText, "S-1-5-20") == 0 || strncmp(sidText, "S-1-5-80-", 9) == 0;
}

bool isPrivilegedStart(const StartIdentity& identity) {
    if (identity.userSid == nullptr || identity.elevation == Elevation::unknown) return true;
    if (isServiceAccountSid(identity.userSid) || identity.serviceGroup) return true;
    return identity.elevation == Elevation::full;
}
