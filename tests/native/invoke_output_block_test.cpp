/*
 * Tests the line splitter used for captured child output. feed copies a string into the block's
 * free space in chunks no larger than outputBlockRoom reports, and after each chunk
 * takeOutputBytes hands every completed line to collect, which appends it to passed. The tests
 * then compare passed with the expected lines, and read block.fill and block.bytes to see what is
 * held back for the next read. Each test starts from a zeroed block and an emptied passed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "invoke/output_block.h"

namespace {

// Shared by collect and the tests. SetUp clears it, because collect is a plain function pointer
// and cannot carry per-test state.
std::vector<std::string> passed;

bool collect(const char* text, int length) {
    passed.emplace_back(text, static_cast<size_t>(length));
    return true;
}

// Feeds bytes the way the reader does: each read fills at most the free part.
void feed(OutputBlock* block, const std::string& bytes) {
    size_t offset = 0;
    while (offset < bytes.size()) {
        // Capping the chunk at the room left means the loop runs more than once whenever the text
        // exceeds the free space. The long-line test needs at least three reads for 2 *
        // outputBlockSize + 11 bytes.
        size_t count = std::min(bytes.size() - offset, static_cast<size_t>(outputBlockRoom(block)));
        memcpy(outputBlockSpace(block), bytes.data() + offset, count);
        // takeOutputBytes is told only how many new bytes were written; bytes held from earlier
        // reads are already inside the block.
        takeOutputBytes(block, static_cast<int>(count), collect);
        offset += count;
    }
}

class OutputBlockTest : public ::testing::Test {
protected:
    void SetUp() override { passed.clear(); }
    OutputBlock block{};
};

TEST_F(OutputBlockTest, PassesEveryWholeLineOfOneRead) {
    feed(&block, "first\r\nsecond\nthird");
    EXPECT_EQ(passed, (std::vector<std::string>{"first\r\n", "second\n"}));
    // The unterminated "third" stays at the start of the block, five bytes long, until a later
    // read brings its newline.
    EXPECT_EQ(block.fill, 5);
    EXPECT_EQ(std::string(block.bytes, 5), "third");
}

TEST_F(OutputBlockTest, JoinsALineSplitAcrossReads) {
    feed(&block, "hel");
    feed(&block, "lo\nwor");
    feed(&block, "ld\n");
    EXPECT_EQ(passed, (std::vector<std::string>{"hello\n", "world\n"}));
    // fill 0 shows that "hel" and "lo" were joined inside the block and passed as one line, with
    // nothing left over.
    EXPECT_EQ(block.fill, 0);
}

TEST_F(OutputBlockTest, PassesALongLineInBlockSizedParts) {
    // With 2 * outputBlockSize + 10 characters before the newline, the block fills twice with no
    // newline and is passed whole each time. That leaves 10 x's plus the newline as the third
    // line.
    std::string line(2 * outputBlockSize + 10, 'x');
    feed(&block, line + "\n");
    ASSERT_EQ(passed.size(), 3u);
    EXPECT_EQ(passed[0], std::string(outputBlockSize, 'x'));
    EXPECT_EQ(passed[1], std::string(outputBlockSize, 'x'));
    EXPECT_EQ(passed[2], std::string(10, 'x') + "\n");
}

TEST_F(OutputBlockTest, AFullBlockEndingInANewlineIsOneLine) {
    // outputBlockSize - 1 characters plus the newline fill the block exactly. A full block that
    // ends in a newline must go out as one line, not as a block-sized part.
    std::string line(outputBlockSize - 1, 'y');
    feed(&block, line + "\n");
    EXPECT_EQ(passed, (std::vector<std::string>{line + "\n"}));
    EXPECT_EQ(block.fill, 0);
}

TEST_F(OutputBlockTest, KeepsALastLineWithoutNewline) {
    feed(&block, "done\npartial");
    EXPECT_EQ(passed, (std::vector<std::string>{"done\n"}));
    // Seven is the length of "partial", which is held back because no newline ends it.
    EXPECT_EQ(block.fill, 7);
}

} // namespace
