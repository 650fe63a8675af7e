#pragma once

// The arguments main receives: the split static arguments, then the call's
// own arguments, or the split default arguments when the call brings none.
// The new vector holds the call's own texts and new heap texts for the rest.
struct MainArguments {
    int count;
    char** texts;
};
MainArguments composeMainArguments(const char* staticArguments, int count, char** arguments,
                                   const char* defaultArguments);
