#pragma once

#include <cstdio>

// The newest output of the Java side, kept for failure reports: whole lines
// where a line break allows, at most capturedOutputSize - 1 characters and a
// terminating NUL. Appending allocates nothing.
constexpr int capturedOutputSize = 8192;

extern char capturedOutput[capturedOutputSize];
extern int capturedLength;

// Appends length characters of text (whole lines or parts of a line, at most
// capturedOutputSize - 2). When the text does not fit, the oldest lines make
// room for it; when no line break allows that, the buffer starts afresh with
// the text. When echo is not null, the text is also written to it verbatim.
// Callers serialise calls (see appendCapturedOutput).
void storeCapturedOutput(const char* text, int length, FILE* echo);

// Empties the buffer, so that later output starts afresh.
void clearCapturedOutput();
