#pragma once

// Cuts text into arguments: only spaces separate, a double quote toggles a
// quoted state, and a token that starts with a quote loses its first and last
// character. The vector has exactly *count slots; with reserveFirst, slot 0 is
// left null and the tokens start at slot 1. A null or empty text has no tokens.
// Vector and strings are heap memory that the caller owns.
void splitArguments(const char* text, int* count, char*** vector, bool reserveFirst);
