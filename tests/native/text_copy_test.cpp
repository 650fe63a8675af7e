/*
 * Tests the text helpers joinPath, copyText, joinTexts and duplicateText. Each bounded helper
 * either writes its whole result with the terminator or returns false with the buffer emptied. The
 * tests prefill buffers with 'x' to tell an emptied buffer from one left partly written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "util/text_copy.h"

namespace {

constexpr const char* refused = "<refused>";

// The buffer starts full of 'x', so a refusal that leaves anything behind shows.
std::string joined(const char* folder, const char* name, PathSeparator separator, size_t size) {
    char out[32];
    memset(out, 'x', sizeof out);
    // A failure that emptied the buffer maps to refused; a failure that left anything else maps to
    // a distinct marker so the case fails.
    if (!joinPath(out, size, folder, name, separator)) return out[0] == '\0' ? refused : "<not emptied>";
    return out;
}

TEST(JoinPath, FitsWholeOrLeavesNothing) {
    constexpr PathSeparator always = PathSeparator::always;
    constexpr PathSeparator whereMissing = PathSeparator::whereMissing;
    struct Case { const char* folder; const char* name; PathSeparator separator; size_t size; const char* expected; };
    // always adds a backslash even after a trailing one or to an empty folder, while whereMissing
    // adds none after a trailing backslash or to an empty folder. Sizes count the terminator, as
    // in the fits-exactly and one-short rows.
    const Case cases[] = {
        {"C:\\a", "b.jar", always, 32, "C:\\a\\b.jar"},
        {"C:\\a", "b.jar", whereMissing, 32, "C:\\a\\b.jar"},
        {"C:\\a", "b.jar", always, 11, "C:\\a\\b.jar"},   // exactly fits: ten characters and the terminator
        {"C:\\a", "b.jar", always, 10, refused},           // one short
        {"C:\\a", "b.jar", whereMissing, 10, refused},
        {"C:\\a\\", "b", always, 32, "C:\\a\\\\b"},         // a trailing backslash is kept and one more added
        {"C:\\a\\", "b", whereMissing, 32, "C:\\a\\b"},     // ... or used as the separator
        {"C:\\a\\", "b", whereMissing, 7, "C:\\a\\b"},
        {"C:\\a\\", "b", whereMissing, 6, refused},
        {"", "b", always, 32, "\\b"},
        {"", "b", whereMissing, 32, "b"},
        {"C:\\a", "", always, 32, "C:\\a\\"},
        {"C:\\a", "", whereMissing, 32, "C:\\a\\"},
        {"", "", always, 32, "\\"},
        {"", "", whereMissing, 32, ""},
        {"", "", whereMissing, 1, ""},
        {"", "", always, 1, refused},
        {"a", "b", always, 0, refused},
    };
    for (const Case& c : cases) {
        // A size of zero cannot even hold a terminator, so the call must fail and leave the single
        // byte untouched.
        if (c.size == 0) {
            char untouched = 'x';
            EXPECT_FALSE(joinPath(&untouched, 0, c.folder, c.name, c.separator));
            EXPECT_EQ(untouched, 'x');
            continue;
        }
        EXPECT_EQ(joined(c.folder, c.name, c.separator, c.size), c.expected)
            << c.folder << " + " << c.name << " in " << c.size;
    }
}

TEST(CopyText, FitsWholeOrLeavesNothing) {
    struct Case { const char* text; size_t size; const char* expected; };
    const Case cases[] = {
        {"C:\\jdk", 32, "C:\\jdk"}, {"C:\\jdk", 7, "C:\\jdk"}, {"C:\\jdk", 6, refused},
        {"", 1, ""},                {"jdk\\", 5, "jdk\\"},      {"jdk\\", 4, refused},
    };
    for (const Case& c : cases) {
        char out[32];
        memset(out, 'x', sizeof out);
        // Sizes count the terminator: "C:\jdk" has six characters, so 7 fits and 6 is refused.
        bool copied = copyText(out, c.size, c.text);
        EXPECT_EQ(copied ? std::string(out) : out[0] == '\0' ? refused : "<not emptied>", c.expected)
            << c.text << " in " << c.size;
    }
}

TEST(JoinTexts, PutsThePartsEndToEnd) {
    char out[8];
    // out holds 8 bytes: AB-CDEF is seven characters plus the terminator, while one more character
    // is refused and leaves out empty.
    EXPECT_TRUE(joinTexts(out, sizeof out, "AB", "-", "CDEF"));
    EXPECT_STREQ(out, "AB-CDEF");
    EXPECT_FALSE(joinTexts(out, sizeof out, "AB", "-", "CDEFG"));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(joinTexts(out, sizeof out, "", "", ""));
    EXPECT_STREQ(out, "");
}

TEST(DuplicateText, CopiesTheWholeText) {
    // Covers an empty text and a text of non-ASCII bytes. Each copy must be a separate allocation
    // with the same bytes, released with free.
    for (const char* text : {"", "C:\\Program Files\\Java", "\xc3\xa9\xe6\x97\xa5"}) {
        char* copy = duplicateText(text);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, text);
        EXPECT_STREQ(copy, text);
        free(copy);
    }
}

} // namespace
