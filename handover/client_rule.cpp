#include "handover/client_rule.h"

bool takesHandOverFrom(bool instancePrivileged, uint32_t instanceIntegrity, const HandOverClient& client) {
    if (!instancePrivileged) return true;
    // The start rule takes an unreadable token for privileged, which is the
    // safe side for a start judging itself and the unsafe one here.
    return client.read && client.privileged && client.integrity >= instanceIntegrity;
}
