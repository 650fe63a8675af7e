/*
 * Tests composeMainArguments, which builds the main method's argument array from a split static
 * text followed by either the call's own arguments or, when there are none, a split default text.
 * Quotes keep blanks inside one argument. Also tests javaCommandOption, which builds the
 * -Dsun.java.command option from a MainTarget and those arguments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "invoke/main_arguments.h"

namespace {

struct ArgumentCase {
    const char* staticArguments;
    std::vector<const char*> callArguments;
    const char* defaultArguments;
    std::vector<std::string> expected;
};

class MainArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(MainArgumentsTest, ComposesStaticThenCallOrDefaultArguments) {
    const ArgumentCase& c = GetParam();
    std::vector<char*> call;
    // The API takes char**. The texts are only read here, so casting away const is harmless.
    for (const char* text : c.callArguments) call.push_back(const_cast<char*>(text));
    MainArguments result = composeMainArguments(c.staticArguments, static_cast<int>(call.size()), call.data(),
                                                c.defaultArguments);
    std::vector<std::string> texts;
    for (int i = 0; i < result.count; ++i) texts.emplace_back(result.texts[i]);
    EXPECT_EQ(texts, c.expected);
    // The call's own texts are the caller's; the split ones are new.
    int splitCount = result.count - static_cast<int>(call.size());
    for (int i = 0; i < splitCount; ++i) free(result.texts[i]);
    free(result.texts);
}

// A call with arguments drops the default text, even when its only argument is the empty string
// "".
INSTANTIATE_TEST_SUITE_P(
    Table, MainArgumentsTest,
    ::testing::Values(ArgumentCase{"a b", {"x", "y"}, "d e", {"a", "b", "x", "y"}},
                      ArgumentCase{"a", {}, "d \"e f\"", {"a", "d", "e f"}},
                      ArgumentCase{"", {}, "", {}},
                      ArgumentCase{"", {"x"}, "d", {"x"}},
                      ArgumentCase{"", {}, "d", {"d"}},
                      ArgumentCase{"\"s t\"", {""}, "d", {"s t", ""}}));

// As java: dots in the class name (a main module as given), the arguments after single blanks, as
// they are (java does not quote them either).
TEST(JavaCommandOption, IsTheDottedClassThenTheArguments) {
    // Writable arrays give char* without casting away const.
    char a[] = "a";
    char spaced[] = "b c";
    char empty[] = "";
    char* texts[] = {a, spaced, empty};
    struct Case {
        MainTarget target;
        MainArguments arguments;
        const char* expected;
    } cases[] = {
        {{"org/example/Main", false}, {0, nullptr}, "-Dsun.java.command=org.example.Main"},
        {{"org/example/Main", false}, {3, texts}, "-Dsun.java.command=org.example.Main a b c "},
        {{"app/app.Main", true}, {1, texts}, "-Dsun.java.command=app/app.Main a"},
        {{"app", true}, {0, nullptr}, "-Dsun.java.command=app"},
    };
    for (const Case& c : cases) {
        char* option = javaCommandOption(c.target, c.arguments);
        ASSERT_NE(option, nullptr);
        EXPECT_STREQ(option, c.expected);
        free(option);
    }
}

} // namespace
