/*
 * Tests expandMachineText, which replaces each %NAME% in a text with the value a lookup callback
 * supplies; here the callback is machineLookup with three fixed names. The whole text is refused
 * if the lookup cannot supply a name, if a name is empty, if a '%' is unmatched, or if the result
 * is too big for the buffer. expanded also reports whether a refusal left the buffer emptied.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jvm/machine_environment.h"

namespace {

// The machine-level names of the cases; anything else is unknown (as a name
// only the user's environment holds is).
bool machineLookup(const char* name, char* value, size_t size) {
    const struct {
        const char* name;
        const char* value;
    } known[] = {{"SystemRoot", "C:\\Windows"}, {"JAVA_HOME", "C:\\Program Files\\Java\\jdk-21"}, {"Empty", ""}};
    for (const auto& entry : known) {
        if (strcmp(name, entry.name) != 0) continue;
        // A value that cannot fit with its terminator is reported as not found, the same as an
        // unknown name.
        if (strlen(entry.value) >= size) return false;
        strcpy(value, entry.value);
        return true;
    }
    return false;
}

std::string expanded(const char* text, size_t size = 260) {
    // Filling with 'x' makes an emptied buffer visible: a leading NUL gives "<refused>", anything
    // else "<not emptied>".
    std::string out(size, 'x');
    if (!expandMachineText(text, machineLookup, &out[0], size)) return out[0] == '\0' ? "<refused>" : "<not emptied>";
    return out.c_str();
}

TEST(MachineEnvironment, ExpandsMachineNamesAndRefusesAnyOther) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"C:\\Java\\bin", "C:\\Java\\bin"},
        {"%SystemRoot%\\system32", "C:\\Windows\\system32"},
        {"%JAVA_HOME%\\bin", "C:\\Program Files\\Java\\jdk-21\\bin"},
        {"%SystemRoot%;%JAVA_HOME%", "C:\\Windows;C:\\Program Files\\Java\\jdk-21"},
        {"a%Empty%b", "ab"},
        {"", ""},
        // A name of the user's environment, an empty name, a lone '%': the
        // entry is not used at all.
        {"%USERPROFILE%\\jdk\\bin", "<refused>"},
        {"%SystemRoot%\\%LOCALAPPDATA%", "<refused>"},
        {"%%", "<refused>"},
        {"C:\\100%", "<refused>"},
        {"%SystemRoot", "<refused>"},
    };
    for (const auto& c : cases) EXPECT_EQ(expanded(c.text), c.expected) << c.text;
}

TEST(MachineEnvironment, RefusesWhatDoesNotFit) {
    // "C:\Windows" is 10 bytes, so a size of 11 holds it with its NUL and 10 does not, whether the
    // text is literal or expanded. The trailing "x" would need a twelfth byte.
    EXPECT_EQ(expanded("%SystemRoot%", 11), "C:\\Windows");
    EXPECT_EQ(expanded("%SystemRoot%", 10), "<refused>");
    EXPECT_EQ(expanded("C:\\Windows", 10), "<refused>");
    EXPECT_EQ(expanded("%SystemRoot%x", 11), "<refused>");
    std::string longName = "%" + std::string(300, 'N') + "%";
    // A 300-character name is refused, though no value for it would be looked up successfully
    // anyway.
    EXPECT_EQ(expanded(longName.c_str()), "<refused>");
}

} // namespace
