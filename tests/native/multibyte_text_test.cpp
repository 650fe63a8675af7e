/*
 * Tests that text handling across the launcher respects multibyte code pages. setMultibyteRules
 * picks single-byte, UTF-8 or lead-byte rules for every helper, and TearDown resets them to
 * single-byte. Cases cover formatted output, cuts and separator searches, argument splitting,
 * captured output, INI values and archive entry names. Each is compared against a string built
 * from whole characters. In Shift-JIS a trail byte can equal '\', so a byte search alone would
 * find separators inside characters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "config/config_values.h"
#include "config/launcher_config.h"
#include "jvm/library_path.h"
#include "jvm/runtime_layout.h"
#include "ui/capture_buffer.h"
#include "util/bounded_format.h"
#include "util/multibyte_text.h"
#include "util/split_arguments.h"

namespace {

// Characters of one, two, three and four bytes in UTF-8: a, é, 日, U+1F600.
const std::vector<std::string> utf8Characters = {"a", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "b",
                                                 "\xE6\x9C\xAC", "\xC3\xA9"};
// Shift-JIS: 表 is 0x95 0x5C, whose second byte is the backslash; ｱ is one byte.
const std::vector<std::string> shiftJisCharacters = {"C", ":", "\\", "\x95\x5C", "\\", "\xB1", "\x95\x5C"};

void useShiftJisRules() {
    // These are the Shift-JIS lead-byte ranges. 0x95 starts a two-byte character, while 0xB1 lies
    // outside both ranges and stands alone.
    bool leadBytes[256] = {};
    for (int byte = 0x81; byte <= 0x9F; ++byte) leadBytes[byte] = true;
    for (int byte = 0xE0; byte <= 0xFC; ++byte) leadBytes[byte] = true;
    setMultibyteRules(MultibyteKind::leadBytes, leadBytes);
}

struct CodePageCase {
    const char* name;
    void (*use)();
    const std::vector<std::string>* characters;
};

const CodePageCase codePages[] = {
    {"UTF-8", [] { setMultibyteRules(MultibyteKind::utf8, nullptr); }, &utf8Characters},
    {"Shift-JIS", useShiftJisRules, &shiftJisCharacters},
};

class MultibyteText : public testing::Test {
protected:
    // The rules are set for all helpers at once, so resetting here keeps one test's code page from
    // reaching the next.
    void TearDown() override { setMultibyteRules(MultibyteKind::singleByte, nullptr); }
};

std::string joined(const std::vector<std::string>& characters, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += characters[i];
    return text;
}

// The longest run of whole characters from the start within limit bytes.
std::string wholeCharactersWithin(const std::vector<std::string>& characters, size_t limit) {
    size_t count = 0;
    while (count < characters.size() && joined(characters, count + 1).size() <= limit) ++count;
    return joined(characters, count);
}

TEST_F(MultibyteText, FormattedTextsAreCutBeforeTheCharacterThatDoesNotFit) {
    for (const CodePageCase& page : codePages) {
        page.use();
        std::string whole = joined(*page.characters, page.characters->size());
        // Sizes run from 1 to one past the whole text, so every cut point is tried, including no
        // cut.
        for (size_t size = 1; size <= whole.size() + 1; ++size) {
            std::vector<char> buffer(size + 8, '#');
            // A buffer of size bytes leaves size - 1 for text. The expected length is -1 whenever
            // the text had to be cut, and the full length otherwise.
            int length = formatBounded(buffer.data(), size, "%s", whole.c_str());
            std::string expected = wholeCharactersWithin(*page.characters, size - 1);
            EXPECT_EQ(std::string(buffer.data()), expected) << page.name << ", buffer of " << size;
            EXPECT_EQ(length, size > whole.size() ? static_cast<int>(whole.size()) : -1) << page.name << ", " << size;
            // The '#' padding past size catches any write beyond the given bound.
            EXPECT_EQ(buffer[size], '#') << page.name << ", written past the buffer of " << size;
        }
    }
}

TEST_F(MultibyteText, CutsAndSeparatorsNeverSplitACharacter) {
    for (const CodePageCase& page : codePages) {
        page.use();
        std::string whole = joined(*page.characters, page.characters->size());
        for (size_t limit = 0; limit <= whole.size(); ++limit) {
            std::string text = whole;
            cutAtCharacter(&text[0], limit);
            EXPECT_EQ(std::string(text.c_str()), wholeCharactersWithin(*page.characters, limit)) << page.name << " " << limit;
            // The first character that starts at or after limit.
            size_t after = characterBoundaryAfter(whole.data(), whole.size(), limit);
            size_t expectedAfter = whole.size();
            for (size_t count = 0; count <= page.characters->size(); ++count) {
                // Character starts are the lengths of the whole-character prefixes. The first
                // start at or past limit is expected, which is whole.size() when limit is the end.
                size_t start = joined(*page.characters, count).size();
                if (start >= limit) {
                    expectedAfter = start;
                    break;
                }
            }
            EXPECT_EQ(after, expectedAfter) << page.name << " " << limit;
        }
    }
    useShiftJisRules();
    const char* path = "C:\\\x95\x5C\\\xB1\x95\x5C";
    // In these nine bytes the real backslashes are at offsets 2 and 5. The 0x5C bytes at 4 and 8
    // are trail bytes, so the last separator is path + 5 and the full path does not end in one.
    EXPECT_EQ(lastSeparator(path, strlen(path), "\\"), path + 5);
    EXPECT_FALSE(endsWithSeparator(path, strlen(path), "\\"));
    EXPECT_TRUE(endsWithSeparator(path, 6, "\\"));
    EXPECT_FALSE(endsWithSeparator(path, 5, "\\")) << "the second byte of a character";
    char directory[64];
    ASSERT_TRUE(runtimeBinDirectory("C:\\\x95\x5C\\bin\\server\\jvm.dll", directory, sizeof directory));
    EXPECT_STREQ(directory, "C:\\\x95\x5C\\bin");
    // Between "C:" and jvm.dll there are only two-byte characters whose trail bytes are 0x5C, so
    // there is no real separator and no bin folder.
    EXPECT_FALSE(runtimeBinDirectory("C:\x95\x5C\x95\x5Cjvm.dll", directory, sizeof directory));
    char libraryPath[128] = "";
    ASSERT_TRUE(appendRuntimeFolders(libraryPath, sizeof libraryPath, "C:\\\x95\x5C\\bin\\server\\jvm.dll"));
    // The server folder comes first and then the bin folder, each followed by ';'.
    EXPECT_STREQ(libraryPath, "C:\\\x95\x5C\\bin\\server;C:\\\x95\x5C\\bin;");
    // A folder whose name ends in "bin" after a character with a backslash byte.
    EXPECT_FALSE(runtimeOwnBinFolder("C:\\\x95\x5C" "bin\\server\\jvm.dll", directory, sizeof directory));
}

TEST_F(MultibyteText, AQuotedArgumentWithoutItsClosingQuoteLosesItsWholeLastCharacter) {
    const struct {
        const char* name;
        void (*use)();
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"UTF-8 closed", [] { setMultibyteRules(MultibyteKind::utf8, nullptr); },
         "\"\xE6\x97\xA5\xE6\x9C\xAC\" \"\xC3\xA9\"", {"\xE6\x97\xA5\xE6\x9C\xAC", "\xC3\xA9"}},
        {"UTF-8 open", [] { setMultibyteRules(MultibyteKind::utf8, nullptr); }, "\"\xE6\x97\xA5\xE6\x9C\xAC",
         {"\xE6\x97\xA5"}},
        {"UTF-8 emoji", [] { setMultibyteRules(MultibyteKind::utf8, nullptr); }, "\"a\xF0\x9F\x98\x80", {"a"}},
        {"Shift-JIS open", useShiftJisRules, "\"x\x95\x5C", {"x"}},
        {"Shift-JIS closed", useShiftJisRules, "\"\x95\x5C\" \x95\x5C", {"\x95\x5C", "\x95\x5C"}},
    };
    // In the open cases the last character is dropped whole, however many bytes it has. "日本"
    // yields "日", and "a" plus a four-byte character yields "a". The closed cases keep every
    // character, including a Shift-JIS one whose trail byte is 0x5C.
    for (const auto& c : cases) {
        c.use();
        int count = 0;
        char** vector = nullptr;
        splitArguments(c.text, &count, &vector, false);
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i) {
            arguments.emplace_back(vector[i]);
            // splitArguments allocates both the vector and each string, so the test frees each.
            free(vector[i]);
        }
        free(vector);
        EXPECT_EQ(arguments, c.expected) << c.name;
    }
}

TEST_F(MultibyteText, CapturedOutputLargerThanTheBufferStartsAtACharacter) {
    setMultibyteRules(MultibyteKind::utf8, nullptr);
    // 日 is three bytes: with one byte of x in front, the newest part of the
    // text begins one or two bytes inside a character for two of three shifts.
    for (int shift = 0; shift < 3; ++shift) {
        std::string text(static_cast<size_t>(shift), 'x');
        while (text.size() < static_cast<size_t>(capturedOutputSize) + 6) text += "\xE6\x97\xA5";
        clearCapturedOutput();
        storeCapturedOutput(text.data(), static_cast<int>(text.size()), nullptr);
        std::string kept(capturedOutput, static_cast<size_t>(capturedLength));
        EXPECT_TRUE(isValidUtf8(kept.data(), kept.size())) << "shift " << shift;
        // Up to three bytes may be lost to skipping a partial character, but the kept text must be
        // valid UTF-8 and end exactly where the input ends.
        EXPECT_GE(kept.size(), static_cast<size_t>(capturedOutputSize - 3)) << "shift " << shift;
        EXPECT_EQ(text.substr(text.size() - kept.size()), kept) << "the newest part, shift " << shift;
    }
    clearCapturedOutput();
}

int cutIniValue(const char*, char* buffer, int size, void*) {
    // A value longer than the buffer, cut by the profile reader one byte into 日.
    std::string value(static_cast<size_t>(size - 2), 'v');
    value += '\xE6';
    memcpy(buffer, value.c_str(), value.size() + 1);
    return static_cast<int>(value.size());
}

TEST_F(MultibyteText, AnIniValueCutByItsBufferEndsAtACharacter) {
    setMultibyteRules(MultibyteKind::utf8, nullptr);
    LauncherConfig config{};
    applyIniValues(&config, cutIniValue, nullptr);
    ASSERT_NE(config.jvmOptions, nullptr);
    // 1022 'v's means a 1024-byte buffer was offered for JvmOptions and the dangling lead byte was
    // removed.
    EXPECT_EQ(std::string(config.jvmOptions), std::string(1022, 'v'));
    // Every text field applyIniValues may have set is freed.
    for (char* text : {config.jvmOptions, config.appArguments, config.staticArguments, config.stdoutFile,
                       config.stderrFile}) {
        free(text);
    }
}

// After a cut, Wine's profile reader returns a count two bytes beyond what it
// wrote: the 'v's, then the terminating NUL at the buffer's end, with the two
// bytes between left as the previous value had them.
int overcountingIniValue(const char* key, char* buffer, int size, void*) {
    if (strcmp(key, "JvmOptions") == 0) {
        // JvmOptions fills the buffer with 'x' up to the terminator. Every other key writes size -
        // 3 'v's and leaves the two bytes before the terminator untouched.
        memset(buffer, 'x', static_cast<size_t>(size - 1));
    } else {
        memset(buffer, 'v', static_cast<size_t>(size - 3));
    }
    buffer[size - 1] = '\0';
    return size - 1;
}

TEST_F(MultibyteText, AnIniValueEndsAtItsTerminatorWhateverCountTheReaderReturns) {
    setMultibyteRules(MultibyteKind::utf8, nullptr);
    LauncherConfig config{};
    applyIniValues(&config, overcountingIniValue, nullptr);
    ASSERT_NE(config.appArguments, nullptr);
    // 1021 'v's is size - 3 for a 1024-byte buffer, so the two bytes after them are dropped even
    // though the reader counted 1023.
    EXPECT_EQ(std::string(config.appArguments), std::string(1021, 'v'));
    for (char* text : {config.jvmOptions, config.appArguments, config.staticArguments, config.stdoutFile,
                       config.stderrFile}) {
        free(text);
    }
}

TEST_F(MultibyteText, WellFormedUtf8AndArchiveNamesInTheUtf8CodePage) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"caf\xC3\xA9", true},         {"\xE6\x97\xA5\xE6\x9C\xAC", true}, {"\xF0\x9F\x98\x80", true},
        {"caf\xE9", false},            {"\xC3", false},                    {"\xE6\x97", false},
        {"\xC0\xAF", false},           {"\xE0\x80\xAF", false},            {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},   {"\x80", false},                    {"\xF8\x88\x80\x80\x80", false},
    };
    setMultibyteRules(MultibyteKind::utf8, nullptr);
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.text, strlen(c.text)), c.valid) << c.text;
        // Under UTF-8 rules an archive entry name is judged by the same check, so an ill-formed
        // sequence makes the name unsafe.
        EXPECT_EQ(isSafeEntryName(("\\" + std::string(c.text) + ".jar").c_str()), c.valid) << c.text;
    }
    setMultibyteRules(MultibyteKind::singleByte, nullptr);
    EXPECT_TRUE(isSafeEntryName("\\caf\xE9.jar")) << "a single-byte code page takes every byte";
}

} // namespace
