#pragma once

// The arguments main receives: the split static arguments, then the call's
// own arguments, or the split default arguments when the call brings none.
// The new vector holds the call's own texts and new heap texts for the rest.
// What main belongs to: a class (slashes between package names), or a main
// module as java -m takes it ("module" or "module/package.Class"), which only
// the runtime's protocol can load.
struct MainTarget {
    const char* name;
    bool isModule;
};

struct MainArguments {
    int count;
    char** texts;
};
MainArguments composeMainArguments(const char* staticArguments, int count, char** arguments,
                                   const char* defaultArguments);

// The VM option "-Dsun.java.command=" as java sets it, which tools that list
// Java processes (jps, jcmd) show: the main class with dots (a main module
// as it is given), then the arguments main receives, separated by blanks. A
// heap text for the caller, or null when there is no memory.
char* javaCommandOption(const MainTarget& target, const MainArguments& arguments);
