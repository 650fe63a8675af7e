/*
 * Builds main's argument vector and the sun.java.command option. composeMainArguments splits the
 * static arguments, and also the default arguments when the call brings none. It then copies the
 * text pointers into one new vector: the static ones first, then the call's own or the defaults.
 * javaCommandOption sizes one buffer from the target name and every argument before writing
 * anything, so the write pass stays within it.
 */
#include "invoke/main_arguments.h"

#include <cstdlib>
#include <cstring>

#include "util/split_arguments.h"

namespace {

struct SplitText {
    int count = 0;
    char** texts = nullptr;
};

SplitText splitText(const char* text) {
    SplitText split;
    if (text != nullptr && text[0] != '\0') splitArguments(text, &split.count, &split.texts, false);
    return split;
}

} // namespace

MainArguments composeMainArguments(const char* staticArguments, int count, char** arguments,
                                   const char* defaultArguments) {
    SplitText fixed = splitText(staticArguments);
    SplitText own;
    // A count of zero or below means the default arguments are used.
    bool ownSplit = count <= 0;
    if (ownSplit) {
        own = splitText(defaultArguments);
    } else {
        own.count = count;
        own.texts = arguments;
    }
    // For example, 2 static and 3 own arguments give a vector of 5.
    MainArguments result{fixed.count + own.count, nullptr};
    if (result.count == 0) return result;
    // Out of memory leaves the texts null; turning them into Java strings
    // then fails and is reported.
    result.texts = static_cast<char**>(calloc(static_cast<size_t>(result.count), sizeof(char*)));
    if (result.texts != nullptr) {
        for (int i = 0; i < fixed.count; ++i) result.texts[i] = fixed.texts[i];
        for (int i = 0; i < own.count; ++i) result.texts[fixed.count + i] = own.texts[i];
    }
    // The texts moved over; the vectors of the splits are no longer needed.
    free(fixed.texts);
    // The caller's own vector is never freed; only one made by splitting is.
    if (ownSplit) free(own.texts);
    return result;
}

char* javaCommandOption(const MainTarget& target, const MainArguments& arguments) {
    static const char prefix[] = "-Dsun.java.command=";
    // sizeof prefix counts its terminating zero, which is the room for the final '\0'. With name
    // "a/B" the size is 20 + 3 = 23, and an argument "x" adds 1 + 1 for a total of 25.
    size_t size = sizeof prefix + strlen(target.name);
    for (int i = 0; i < arguments.count; ++i) {
        // A missing vector or element gives null before anything is allocated.
        if (arguments.texts == nullptr || arguments.texts[i] == nullptr) return nullptr;
        size += 1 + strlen(arguments.texts[i]);
    }
    char* option = static_cast<char*>(malloc(size));
    if (option == nullptr) return nullptr;
    char* end = option;
    memcpy(end, prefix, sizeof prefix - 1);
    end += sizeof prefix - 1;
    // Slashes become dots only for a class; a module name is copied as it is.
    for (const char* c = target.name; *c != '\0'; ++c) *end++ = *c == '/' && !target.isModule ? '.' : *c;
    for (int i = 0; i < arguments.count; ++i) {
        *end++ = ' ';
        size_t length = strlen(arguments.texts[i]);
        memcpy(end, arguments.texts[i], length);
        end += length;
    }
    *end = '\0';
    return option;
}
