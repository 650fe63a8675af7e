#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/capture_buffer.h"

namespace {

class CaptureBuffer : public ::testing::Test {
protected:
    void SetUp() override { clearCapturedOutput(); }

    static void store(const std::string& text, FILE* echo = nullptr) {
        storeCapturedOutput(text.data(), static_cast<int>(text.size()), echo);
    }

    static std::string held() {
        EXPECT_EQ(capturedOutput[capturedLength], '\0');
        return std::string(capturedOutput, capturedLength);
    }
};

TEST_F(CaptureBuffer, CollectsChunksInOrder) {
    store("Error occurred during initialization of VM\r\n");
    store("Could not reserve enough space\r\n");
    EXPECT_EQ(held(), "Error occurred during initialization of VM\r\nCould not reserve enough space\r\n");
}

TEST_F(CaptureBuffer, OverflowDropsTheOldestWholeLines) {
    // 8000 characters in lines of 100; a 300-character chunk needs room.
    std::string lines;
    for (int i = 0; i < 80; ++i) {
        std::string line = std::to_string(i);
        line.resize(98, '.');
        lines += line + "\r\n";
    }
    store(lines);
    std::string chunk(298, 'x');
    chunk += "\r\n";
    store(chunk);
    // The first line break at or after index 299 ends line 2: lines 0 to 2 go.
    EXPECT_EQ(held(), lines.substr(300) + chunk);
    EXPECT_LE(capturedLength, capturedOutputSize - 1);
}

TEST_F(CaptureBuffer, ExactFitKeepsEverything) {
    std::string first(8000, 'a');
    first += "\n";
    store(first);
    std::string second(190, 'b');
    store(second);
    EXPECT_EQ(capturedLength, 8191);
    EXPECT_EQ(held(), first + second);
}

TEST_F(CaptureBuffer, ChunkWithoutALineBreakToCutAtStartsAfresh) {
    store(std::string(8190, 'a'));
    store("tail\n");
    EXPECT_EQ(held(), "tail\n");

    // A line break before index length - 1 does not free enough room.
    clearCapturedOutput();
    std::string text = "ab\n" + std::string(8100, 'c');
    store(text);
    store(std::string(100, 'd'));
    EXPECT_EQ(held(), std::string(100, 'd'));
}

TEST_F(CaptureBuffer, ManyAppendsNeverExceedTheLimitAndKeepTheNewest) {
    std::string all;
    for (int i = 0; i < 3000; ++i) {
        std::string line = "line " + std::to_string(i) + "\r\n";
        store(line);
        all += line;
        ASSERT_LE(capturedLength, capturedOutputSize - 1);
    }
    std::string text = held();
    EXPECT_EQ(all.substr(all.size() - text.size()), text);
    EXPECT_EQ(text.compare(0, 5, "line "), 0);
    EXPECT_GT(text.size(), 8000u);
}

TEST_F(CaptureBuffer, LargestChunkFitsAfterAnything) {
    store(std::string(5000, 'a') + "\n");
    std::string big(8190, 'z');
    store(big);
    EXPECT_EQ(held(), big);
}

TEST_F(CaptureBuffer, OversizedChunkKeepsItsNewestPart) {
    std::string huge(9000, 'h');
    huge += "end";
    store(huge);
    EXPECT_EQ(capturedLength, 8191);
    EXPECT_EQ(held(), huge.substr(huge.size() - 8191));
}

TEST_F(CaptureBuffer, EchoWritesTheChunkVerbatim) {
    FILE* echo = tmpfile();
    ASSERT_NE(echo, nullptr);
    store("100% done %s %d %n\r\n", echo);
    store("second\n", echo);
    store("not echoed\n");
    rewind(echo);
    char buffer[128] = {};
    size_t read = fread(buffer, 1, sizeof buffer - 1, echo);
    fclose(echo);
    EXPECT_EQ(std::string(buffer, read), "100% done %s %d %n\r\nsecond\n");
}

TEST_F(CaptureBuffer, ClearingEmptiesTheText) {
    store("something\n");
    clearCapturedOutput();
    EXPECT_EQ(capturedLength, 0);
    EXPECT_STREQ(capturedOutput, "");
    store("fresh\n");
    EXPECT_EQ(held(), "fresh\n");
}

} // namespace
