// The hand-over message as the running instance reads it from a later start:
// what is sent comes back exactly, and every damaged form is refused with its
// fault before a byte past the message is read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handover/client_rule.h"
#include "handover/hand_over_message.h"
#include "handover/pipe_name.h"
#include "handover/second_start_method.h"

namespace {

std::vector<unsigned char> encode(const std::vector<std::u16string>& texts) {
    std::vector<const char16_t*> pointers;
    std::vector<uint32_t> lengths;
    for (const std::u16string& text : texts) {
        pointers.push_back(text.data());
        lengths.push_back(static_cast<uint32_t>(text.size()));
    }
    size_t size = writeHandOverMessage(pointers.data(), lengths.data(), static_cast<uint32_t>(texts.size()), nullptr);
    std::vector<unsigned char> bytes(size);
    if (size > 0) writeHandOverMessage(pointers.data(), lengths.data(), static_cast<uint32_t>(texts.size()), bytes.data());
    return bytes;
}

// Reads a message as the instance does: header, then the body it announces.
HandOverFault decode(const std::vector<unsigned char>& bytes, std::vector<std::u16string>* texts) {
    size_t bodyLength = 0;
    HandOverFault fault = readHandOverHeader(bytes.data(), bytes.size(), &bodyLength);
    if (fault != HandOverFault::none) return fault;
    if (bytes.size() - handOverHeaderBytes < bodyLength) return HandOverFault::cutShort;
    // The body alone, in a buffer of its own size, so a read past it is caught.
    std::vector<unsigned char> body(bytes.begin() + handOverHeaderBytes,
                                    bytes.begin() + static_cast<long>(handOverHeaderBytes + bodyLength));
    uint32_t count = 0;
    fault = checkHandOverBody(body.data(), body.size(), &count);
    if (fault != HandOverFault::none) return fault;
    size_t at = handOverFirstText;
    for (uint32_t i = 0; i < count; ++i) {
        HandOverText text = nextHandOverText(body.data(), &at);
        std::u16string units(text.length, u'\0');
        copyHandOverUnits(text, &units[0]);
        texts->push_back(units);
    }
    return HandOverFault::none;
}

// The bound also tells GCC's optimiser that the copy it writes into is not
// empty: without it, -Wstringop-overflow warns of a write into zero bytes.
void putU32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    ASSERT_LE(at + 4, bytes.size());
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

TEST(HandOverMessage, CarriesEveryTextExactly) {
    const std::vector<std::vector<std::u16string>> cases = {
        {u"C:\\work"},
        {u"C:\\work", u"a", u"b c"},
        {u"C:\\\u65e5\u672c", u"\u65e5\u672c", u"\u00e9", u"\U0001F600", u""},
        // A lone surrogate and a NUL are units like any other.
        {u"", std::u16string(u"x\0y", 3), std::u16string(1, static_cast<char16_t>(0xD800))},
    };
    for (const auto& texts : cases) {
        std::vector<std::u16string> back;
        ASSERT_EQ(decode(encode(texts), &back), HandOverFault::none);
        EXPECT_EQ(back, texts);
    }
}

TEST(HandOverMessage, KeepsToTheLimitOnBothEnds) {
    // The largest command line there can be fits.
    std::u16string longest(32767, u'x');
    std::vector<std::u16string> back;
    ASSERT_EQ(decode(encode({std::u16string(32767, u'd'), longest}), &back), HandOverFault::none);
    EXPECT_EQ(back[1], longest);
    // What the instance would drop is never written.
    std::u16string tooLong(handOverMaximumBytes / 2, u'x');
    EXPECT_EQ(encode({u"C:\\", tooLong}).size(), 0u);
    // A header that announces more is refused before the body is read.
    std::vector<unsigned char> message = encode({u"C:\\"});
    putU32(message, 4, static_cast<uint32_t>(handOverMaximumBytes));
    EXPECT_EQ(decode(message, &back), HandOverFault::tooLarge);
    putU32(message, 4, 0xFFFFFFFFu);
    EXPECT_EQ(decode(message, &back), HandOverFault::tooLarge);
}

TEST(HandOverMessage, RefusesEveryDamagedForm) {
    const std::vector<unsigned char> good = encode({u"C:\\work", u"a", u"b c"});
    struct Damage {
        const char* what;
        std::vector<unsigned char> bytes;
        HandOverFault fault;
    };
    std::vector<Damage> damages;
    damages.push_back({"empty", {}, HandOverFault::cutShort});
    damages.push_back({"header cut", {good.begin(), good.begin() + 5}, HandOverFault::cutShort});
    damages.push_back({"body cut", {good.begin(), good.end() - 1}, HandOverFault::cutShort});
    std::vector<unsigned char> text(good);
    memcpy(text.data(), "GET ", 4);
    damages.push_back({"another protocol", text, HandOverFault::notAMessage});
    std::vector<unsigned char> noTexts(good);
    putU32(noTexts, 8, 0);
    damages.push_back({"no texts", noTexts, HandOverFault::malformed});
    std::vector<unsigned char> manyTexts(good);
    putU32(manyTexts, 8, 0xFFFFFFFFu);
    damages.push_back({"more texts than bytes", manyTexts, HandOverFault::malformed});
    std::vector<unsigned char> longText(good);
    putU32(longText, 12, 0x7FFFFFFFu);
    damages.push_back({"a text past the end", longText, HandOverFault::malformed});
    std::vector<unsigned char> fewerTexts(good);
    putU32(fewerTexts, 8, 2);
    damages.push_back({"bytes left over", fewerTexts, HandOverFault::malformed});
    std::vector<unsigned char> tinyBody(good.begin(), good.begin() + 10);
    putU32(tinyBody, 4, 2);
    damages.push_back({"body shorter than its count", tinyBody, HandOverFault::malformed});
    for (const Damage& damage : damages) {
        std::vector<std::u16string> back;
        EXPECT_EQ(decode(damage.bytes, &back), damage.fault) << damage.what;
        EXPECT_TRUE(back.empty()) << damage.what;
    }
}

// One per session too: the single-instance mutex is a session's own, so a
// start in session 2 must not hand its documents to session 1's instance.
TEST(HandOverPipeName, IsOneForEachApplicationUserAndSession) {
    char a[256], b[256], c[256], d[256];
    ASSERT_TRUE(formatHandOverPipeName(a, sizeof a, "org/example/Main#1a2b3c4d", "S-1-5-21-1-2-3-1001", 1));
    ASSERT_TRUE(formatHandOverPipeName(b, sizeof b, "org/example/Main#99999999", "S-1-5-21-1-2-3-1001", 1));
    ASSERT_TRUE(formatHandOverPipeName(c, sizeof c, "org/example/Main#1a2b3c4d", "S-1-5-21-1-2-3-1002", 1));
    ASSERT_TRUE(formatHandOverPipeName(d, sizeof d, "org/example/Main#1a2b3c4d", "S-1-5-21-1-2-3-1001", 2));
    EXPECT_STRNE(a, b);
    EXPECT_STRNE(a, c);
    EXPECT_STRNE(a, d);
    const char prefix[] = "\\\\.\\pipe\\kestrel-handover-";
    ASSERT_EQ(strncmp(a, prefix, sizeof prefix - 1), 0) << a;
    // Nothing of the name reaches the pipe's name as it stands: a backslash
    // there would name another object.
    EXPECT_EQ(strchr(a + sizeof prefix - 1, '\\'), nullptr) << a;
    const std::string name = a;
    const std::string user = "-S-1-5-21-1-2-3-1001-1";
    EXPECT_EQ(name.substr(name.size() - user.size()), user);
    EXPECT_FALSE(formatHandOverPipeName(a, sizeof a, "x", "S-1-5\\..\\other", 1));
    EXPECT_FALSE(formatHandOverPipeName(a, sizeof a, "x", "", 1));
    EXPECT_FALSE(formatHandOverPipeName(a, 20, "x", "S-1-5-21-1-2-3-1001", 1));
}

TEST(SecondStartMethod, NamesClassAndMethod) {
    struct Case {
        const char* text;
        const char* className;
        const char* methodName;
    };
    const Case cases[] = {
        {"org.example.Main.open", "org/example/Main", "open"},
        {"org/example/Main.open", "org/example/Main", "open"},
        {"Main.open", "Main", "open"},
        {"open", nullptr, nullptr},
        {".open", nullptr, nullptr},
        {"org.example.Main.", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        char className[64] = "";
        char methodName[64] = "";
        bool split = splitSecondStartMethod(c.text, className, sizeof className, methodName, sizeof methodName);
        EXPECT_EQ(split, c.className != nullptr) << c.text;
        if (split && c.className != nullptr) {
            EXPECT_STREQ(className, c.className);
            EXPECT_STREQ(methodName, c.methodName);
        }
    }
    char small[4];
    char methodName[64];
    EXPECT_FALSE(splitSecondStartMethod("org.example.Main.open", small, sizeof small, methodName, sizeof methodName));
}

// A privileged instance takes a hand-over only from a privileged start at
// its integrity level or above, whose token was read whole; an ordinary
// instance from every start.
TEST(HandOverClientRule, APrivilegedInstanceTakesOnlyFromPrivilegedStartsNotBelowIt) {
    struct Row {
        bool instancePrivileged;
        uint32_t instanceIntegrity;
        HandOverClient client;
        bool taken;
    };
    const Row rows[] = {
        {true, highIntegrity, {true, true, highIntegrity}, true},      // another elevated start
        {true, highIntegrity, {true, true, systemIntegrity}, true},    // higher than the instance
        {true, highIntegrity, {true, false, mediumIntegrity}, false},  // an ordinary start of the same user
        {true, highIntegrity, {true, false, highIntegrity}, false},    // not privileged, whatever its level
        {true, highIntegrity, {true, true, mediumIntegrity}, false},   // privileged by the rule, yet lower
        {true, systemIntegrity, {true, true, highIntegrity}, false},   // an elevated start below a SYSTEM instance
        {true, highIntegrity, {false, true, highIntegrity}, false},    // a token not read whole
        {false, mediumIntegrity, {true, false, mediumIntegrity}, true}, // ordinary instances take every start
        {false, mediumIntegrity, {false, false, 0}, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(takesHandOverFrom(row.instancePrivileged, row.instanceIntegrity, row.client), row.taken)
            << "instance " << row.instancePrivileged << "/" << std::hex << row.instanceIntegrity << ", client read "
            << row.client.read << " privileged " << row.client.privileged << " level " << row.client.integrity;
    }
}

} // namespace
