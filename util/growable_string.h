#pragma once

// A heap text that grows as texts are appended. A zero-filled record is empty;
// the owner frees buffer and record.
struct GrowableString {
    char* buffer;
    int length;
    int capacity;
};

// Appends text; a null or empty text changes nothing. Returns false only when
// memory runs out, leaving the collected text as it was.
bool appendString(GrowableString* target, const char* text);

// Appends the first count characters of text.
bool appendCharacters(GrowableString* target, const char* text, int count);
