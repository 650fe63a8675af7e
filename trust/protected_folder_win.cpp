/*
 * Makes sure the per-machine folders under %ProgramData%\Kestrel exist and that only
 * administrative accounts can change them. openMachineFolder grows the path one name at a time and
 * passes each level to openLevel. openLevel creates the level with the protected descriptor or
 * opens the existing one, and refuses links. It then judges the level's owner and access list
 * through onlyAdministratorsMayChange, descriptorIsTrusted and onlyTrustedMayChange, and rewrites
 * them with protectFolder when they fail. The one HeldFile is reset at each level, so at the end
 * it holds only the deepest folder.
 */
#include "trust/protected_folder_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstring>

#include "config/launcher_config.h"
#include "trust/folder_rule.h"
#include "ui/report.h"
#include "util/local_app_data_win.h"
#include "util/text_copy.h"

namespace {

// Owner Administrators; SYSTEM and Administrators may do anything, Users may
// read; nothing inherited from above.
constexpr char protectedDescriptor[] = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// An access list with more ACEs than this is refused outright rather than judged.
constexpr int maxAces = 64;

// Frees a string from ConvertSidToStringSidA when it leaves scope, so every early return below
// releases what was converted.
struct LocalText {
    char* text = nullptr;
    ~LocalText() {
        if (text != nullptr) LocalFree(text);
    }
};

// Only the plain allowed and denied types are told apart; callback, object and any other ACE type
// become other, which onlyTrustedMayChange treats like an allow.
AceKind kindOf(BYTE type) {
    if (type == ACCESS_ALLOWED_ACE_TYPE) return AceKind::allow;
    if (type == ACCESS_DENIED_ACE_TYPE) return AceKind::deny;
    return AceKind::other;
}

// The SID an ACE names, for the common ACE layouts; null for object ACEs,
// whose SID sits after optional GUIDs.
PSID aceSid(ACE_HEADER* header) {
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        return &reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart;
    default:
        return nullptr;
    }
}

// Turns the owner and each ACE's SID into text and builds AceFacts for onlyTrustedMayChange. A
// null DACL is passed as count -1, which that rule refuses.
bool descriptorIsTrusted(PSID owner, PACL dacl, const char* extraWriter) {
    LocalText ownerText;
    if (owner == nullptr || !ConvertSidToStringSidA(owner, &ownerText.text)) return false;
    if (dacl == nullptr) return onlyTrustedMayChange(ownerText.text, nullptr, -1, extraWriter);
    if (dacl->AceCount > maxAces) return false;
    // sids owns the strings that aces point into, so it must outlive the call to
    // onlyTrustedMayChange.
    AceFacts aces[maxAces];
    LocalText sids[maxAces];
    for (WORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) return false;
        auto* header = static_cast<ACE_HEADER*>(ace);
        PSID sid = aceSid(header);
        // An ACE whose holder can't be told is one that counts against.
        if (sid == nullptr && header->AceType != ACCESS_DENIED_OBJECT_ACE_TYPE) return false;
        if (sid != nullptr && !ConvertSidToStringSidA(sid, &sids[i].text)) return false;
        // The mask is read through the ACCESS_ALLOWED_ACE layout. A denied object ACE arrives here
        // with a null SID and kind other, so it counts against the folder only when its mask holds
        // changing access.
        aces[i] = {kindOf(header->AceType), header->AceFlags, reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask,
                   sids[i].text};
    }
    return onlyTrustedMayChange(ownerText.text, aces, dacl->AceCount, extraWriter);
}

// The caller owns lpSecurityDescriptor and must LocalFree it; the handle is not inheritable.
bool makeProtectedAttributes(SECURITY_ATTRIBUTES* attributes) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(protectedDescriptor, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return false;
    }
    *attributes = {sizeof *attributes, descriptor, FALSE};
    return true;
}

// The handle shows a real folder, and so does the name: Wine opens what a
// link points to and shows the link only on the name.
bool isPlainFolderAt(HANDLE folder, const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return isPlainFolder(folder) && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Gives the folder the protected owner and access list.
bool protectFolder(const char* path) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so isPlainFolderAt
    // can see it and refuse it.
    HeldFile folder(CreateFileA(path, WRITE_DAC | WRITE_OWNER | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
    if (!folder.held()) return false;
    if (!isPlainFolderAt(folder.get(), path)) {
        // Gives the caller's GetLastError-based report a reason for the refusal.
        SetLastError(ERROR_REPARSE_TAG_MISMATCH);
        return false;
    }
    SECURITY_ATTRIBUTES attributes;
    if (!makeProtectedAttributes(&attributes)) return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    // owner and dacl point into the descriptor just built. PROTECTED_DACL_SECURITY_INFORMATION
    // stops the parent's inheritable ACEs from being merged in.
    bool read = GetSecurityDescriptorDacl(attributes.lpSecurityDescriptor, &present, &dacl, &defaulted) &&
                GetSecurityDescriptorOwner(attributes.lpSecurityDescriptor, &owner, &defaulted);
    DWORD status = read ? SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                              PROTECTED_DACL_SECURITY_INFORMATION,
                                          owner, nullptr, dacl, nullptr)
                        : GetLastError();
    // Freed only after SetSecurityInfo, since owner and dacl point inside it.
    LocalFree(attributes.lpSecurityDescriptor);
    // SetSecurityInfo returns its error instead of setting it, so it is set here for the report in
    // openMachineFolder.
    if (status != ERROR_SUCCESS) SetLastError(status);
    return status == ERROR_SUCCESS;
}

// One level: made with the protected access list when missing, then opened
// as a real folder and held; one whose owner or access list lets others
// change it is protected again.
bool openLevel(const char* path, HeldFile* folder) {
    SECURITY_ATTRIBUTES attributes;
    if (!makeProtectedAttributes(&attributes)) return false;
    BOOL made = CreateDirectoryA(path, &attributes);
    // Captured before LocalFree, which could overwrite the last error.
    DWORD madeError = GetLastError();
    LocalFree(attributes.lpSecurityDescriptor);
    if (!made && madeError != ERROR_ALREADY_EXISTS) {
        SetLastError(madeError);
        return false;
    }
    // The share mode leaves out FILE_SHARE_DELETE, so while this handle is held the level can't be
    // renamed or deleted.
    folder->reset(CreateFileA(path, READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder->held()) return false;
    if (!isPlainFolderAt(folder->get(), path)) {
        SetLastError(ERROR_REPARSE_TAG_MISMATCH);
        return false;
    }
    // A null extraWriter lets only the administrative SIDs and CREATOR OWNER write.
    if (onlyAdministratorsMayChange(folder->get(), nullptr)) return true;
    return protectFolder(path);
}

} // namespace

bool isPlainFolder(HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(folder, &information)) return false;
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// owner and dacl live inside descriptor, so it is freed only after they have been judged.
bool onlyAdministratorsMayChange(HANDLE object, const char* extraWriter) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    bool trusted = descriptorIsTrusted(owner, dacl, extraWriter);
    LocalFree(descriptor);
    return trusted;
}

// Extends path in place, one name per turn. For relative "a\b" it opens ...\Kestrel, then
// ...\Kestrel\a, then ...\Kestrel\a\b, and returns when next reaches the end. An empty relative
// opens only Kestrel.
bool openMachineFolder(const char* relative, char* path, size_t capacity, HeldFile* folder) {
    DWORD error = ERROR_SUCCESS;
    char base[MAX_PATH];
    if (!programDataFolder(base, sizeof base, &error)) {
        reportSystemError(error, messageText(fileAccessMessage), "%ProgramData%");
        return false;
    }
    if (!joinPath(path, capacity, base, "Kestrel", PathSeparator::whereMissing)) {
        reportSystemError(ERROR_FILENAME_EXCED_RANGE, messageText(fileAccessMessage), base);
        return false;
    }
    const char* next = relative;
    for (;;) {
        if (!openLevel(path, folder)) {
            reportSystemError(GetLastError(), messageText(fileAccessMessage), path);
            return false;
        }
        if (*next == '\0') return true;
        const char* end = strchr(next, '\\');
        size_t length = end != nullptr ? static_cast<size_t>(end - next) : strlen(next);
        size_t used = strlen(path);
        // The 1 is the separator; >= keeps room for the terminating NUL.
        if (used + 1 + length >= capacity) {
            reportSystemError(ERROR_FILENAME_EXCED_RANGE, messageText(fileAccessMessage), path);
            return false;
        }
        path[used] = '\\';
        memcpy(path + used + 1, next, length);
        path[used + 1 + length] = '\0';
        // Without a further '\', next lands on the terminator, so the loop ends after the last
        // level is opened.
        next = end != nullptr ? end + 1 : next + length;
    }
}
