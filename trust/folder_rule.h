#pragma once

#include <cstddef>
#include <cstdint>

// Who may change a folder or file, judged from its owner and access list.
// An owner may always rewrite the access list, so the owner counts as a
// writer; a missing access list lets everyone write.

enum class AceKind { allow, deny, other };

struct AceFacts {
    AceKind kind;
    uint8_t flags;    // ACE flags (inheritance)
    uint32_t mask;    // access mask
    const char* sid;  // SID text
};

// Access that changes what a folder holds or a file's bytes, or who may.
constexpr uint32_t changingAccess = 0x00000002u    // FILE_WRITE_DATA, FILE_ADD_FILE
                                    | 0x00000004u  // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
                                    | 0x00000040u  // FILE_DELETE_CHILD
                                    | 0x00010000u  // DELETE
                                    | 0x00040000u  // WRITE_DAC
                                    | 0x00080000u  // WRITE_OWNER
                                    | 0x10000000u  // GENERIC_ALL
                                    | 0x40000000u  // GENERIC_WRITE
                                    | 0x02000000u; // MAXIMUM_ALLOWED

// SYSTEM, the Administrators group, TrustedInstaller.
bool isAdministrativeSid(const char* sidText);

// True when nobody but the administrative accounts, extraWriter (a SID text,
// or null) and, on what they create themselves, the creator may change the
// object. An allowed ACE counts whether it applies to the object or only to
// what is created inside it: either way its holder could change what the
// object will hold. aceCount < 0 stands for no access list at all.
bool onlyTrustedMayChange(const char* ownerSid, const AceFacts* aces, int aceCount, const char* extraWriter);
