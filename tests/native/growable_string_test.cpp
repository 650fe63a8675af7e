/*
 * Tests how GrowableString sizes its buffer on the first append and grows it later, keeping one
 * byte free for the terminator. Null or empty text leaves it unallocated. Text frees the buffer
 * when each test ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "util/growable_string.h"

namespace {

struct Text {
    GrowableString value{};
    ~Text() { free(value.buffer); }
};

TEST(GrowableString, FirstAppendSizesTheBuffer) {
    struct Case { size_t length; int capacity; };
    // The first append takes 1024 bytes for up to 256 characters and four times the length above
    // that: 257 gives 1028 and 300 gives 1200.
    for (Case c : {Case{1, 1024}, Case{100, 1024}, Case{256, 1024}, Case{257, 1028}, Case{300, 1200}}) {
        Text text;
        ASSERT_TRUE(appendString(&text.value, std::string(c.length, 'a').c_str()));
        EXPECT_EQ(text.value.capacity, c.capacity) << c.length;
        EXPECT_EQ(text.value.length, static_cast<int>(c.length));
    }
}

TEST(GrowableString, GrowsOnlyPastTheLastFreeByte) {
    Text text;
    appendString(&text.value, std::string(100, 'a').c_str());
    // 100 + 923 = 1023 characters fill every byte except the terminator's, so the buffer does not
    // grow.
    appendString(&text.value, std::string(923, 'b').c_str()); // length + n == capacity - 1
    EXPECT_EQ(text.value.capacity, 1024);
    appendString(&text.value, "c");
    // One more character doubles the capacity to 2048.
    EXPECT_EQ(text.value.capacity, 2048);
    appendString(&text.value, std::string(3000, 'd').c_str());
    // Doubling is not enough for 3000 characters. The capacity grows by 4 × 3000 = 12000 instead.
    EXPECT_EQ(text.value.capacity, 2048 + 12000);
    EXPECT_EQ(std::string(text.value.buffer),
              std::string(100, 'a') + std::string(923, 'b') + "c" + std::string(3000, 'd'));
}

TEST(GrowableString, NullAndEmptyChangeNothing) {
    Text text;
    appendString(&text.value, nullptr);
    appendString(&text.value, "");
    // Nothing is allocated for null or empty text.
    EXPECT_EQ(text.value.buffer, nullptr);
    EXPECT_EQ(text.value.capacity, 0);
}

} // namespace
