#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "trust/folder_rule.h"
#include "trust/start_rule.h"
#include "util/sha256.h"

namespace {

constexpr char userSid[] = "S-1-5-21-1-2-3-1001";

TEST(StartRule, PrivilegedStartsAreTheOnesOthersCouldHaveWrittenFor) {
    struct Row {
        const char* sid;
        bool serviceGroup;
        Elevation elevation;
        bool privileged;
    };
    const Row rows[] = {
        {userSid, false, Elevation::limited, false},          // an administrator's ordinary start
        {userSid, false, Elevation::notSplit, false},         // a standard user, or UAC off
        {userSid, false, Elevation::full, true},              // run as administrator
        {"S-1-5-18", false, Elevation::notSplit, true},       // LocalSystem
        {"S-1-5-19", false, Elevation::notSplit, true},       // LocalService
        {"S-1-5-20", false, Elevation::notSplit, true},       // NetworkService
        {"S-1-5-80-1-2-3-4-5", false, Elevation::notSplit, true}, // a virtual service account
        {userSid, true, Elevation::notSplit, true},           // a service running as a user account
        {userSid, false, Elevation::unknown, true},           // token unreadable
        {nullptr, false, Elevation::limited, true},
        {"S-1-5-180", false, Elevation::limited, false},      // not a service account, though it begins alike
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isPrivilegedStart({row.sid, row.serviceGroup, row.elevation}), row.privileged)
            << (row.sid != nullptr ? row.sid : "(no user)") << " elevation " << static_cast<int>(row.elevation);
    }
}

constexpr uint32_t fullAccess = 0x1f01ff;
constexpr uint32_t readExecute = 0x1200a9;
constexpr uint8_t inheritOnly = 0x08;

TEST(FolderRule, OnlyAdministratorsAndTheGivenWriterMayChange) {
    const AceFacts protectedList[] = {{AceKind::allow, 0, fullAccess, "S-1-5-18"},
                                      {AceKind::allow, 0, fullAccess, "S-1-5-32-544"},
                                      {AceKind::allow, 0, readExecute, "S-1-5-32-545"}};
    EXPECT_TRUE(onlyTrustedMayChange("S-1-5-32-544", protectedList, 3, nullptr));
    EXPECT_TRUE(onlyTrustedMayChange("S-1-5-18", protectedList, 3, nullptr));
    // An owner may rewrite the list.
    EXPECT_FALSE(onlyTrustedMayChange(userSid, protectedList, 3, nullptr));
    EXPECT_TRUE(onlyTrustedMayChange(userSid, protectedList, 3, userSid));
    // No list at all lets everyone in.
    EXPECT_FALSE(onlyTrustedMayChange("S-1-5-32-544", nullptr, -1, nullptr));

    struct Row {
        AceFacts ace;
        bool trusted;
    };
    const Row rows[] = {
        {{AceKind::allow, 0, 0x2, "S-1-5-32-545"}, false},            // Users may add files
        {{AceKind::allow, 0, 0x4, "S-1-5-11"}, false},                // Authenticated Users may add folders
        {{AceKind::allow, 0, 0x40000, "S-1-1-0"}, false},             // Everyone may rewrite the list
        {{AceKind::allow, 0, 0x10000000, "S-1-5-4"}, false},          // INTERACTIVE: GENERIC_ALL
        {{AceKind::allow, inheritOnly, 0x2, "S-1-5-32-545"}, false},  // only on what is made inside: still theirs
        {{AceKind::other, 0, 0x2, "S-1-5-32-545"}, false},            // an unknown kind counts as granting
        {{AceKind::deny, 0, fullAccess, "S-1-1-0"}, true},            // denying is never a risk
        {{AceKind::allow, 0, readExecute, "S-1-1-0"}, true},          // reading is not changing
        {{AceKind::allow, inheritOnly, fullAccess, "S-1-3-0"}, true}, // CREATOR OWNER
        {{AceKind::allow, 0, fullAccess,
          "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"}, true}, // TrustedInstaller
        {{AceKind::allow, 0, 0x10000, userSid}, false},               // a user may delete it
    };
    for (const Row& row : rows) {
        AceFacts list[] = {protectedList[0], protectedList[1], row.ace};
        EXPECT_EQ(onlyTrustedMayChange("S-1-5-32-544", list, 3, nullptr), row.trusted)
            << row.ace.sid << " mask " << std::hex << row.ace.mask;
    }
}

std::string hexOf(const unsigned char* digest) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < sha256Size; ++i) {
        snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

TEST(Sha256, KnownDigestsWholeAndInPieces) {
    unsigned char digest[sha256Size];
    sha256Of("", 0, digest);
    EXPECT_EQ(hexOf(digest), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    sha256Of("abc", 3, digest);
    EXPECT_EQ(hexOf(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks of padding: 56 bytes of message.
    const char* twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    sha256Of(twoBlocks, 56, digest);
    EXPECT_EQ(hexOf(digest), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");

    // A million 'a's, fed in uneven pieces across block edges.
    std::string million(1000000, 'a');
    Sha256 hash;
    sha256Start(&hash);
    size_t offset = 0;
    for (size_t piece = 1; offset < million.size(); piece = piece * 7 % 997 + 1) {
        size_t take = piece < million.size() - offset ? piece : million.size() - offset;
        sha256Add(&hash, million.data() + offset, take);
        offset += take;
    }
    sha256Finish(&hash, digest);
    EXPECT_EQ(hexOf(digest), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

} // namespace
