#pragma once

#include <vector>

#include "archive_test_support.h"

// The entries of fixture_archive.rc, which the fixture programs carry.
inline const std::vector<TestEntry>& fixtureEntries() {
    static const std::vector<TestEntry> entries = {
        {"\\KLV.jar", 0x01D9A1B289ABCDEFull, "KLV content"},
        {"\\derby.jar", 0x01D0000000000001ull, ""},
        {"\\swing-layout-1.0.4.jar", 0x01DA000012345679ull, "swing layout"},
    };
    return entries;
}
