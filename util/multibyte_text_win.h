#pragma once

// Takes the character rules of the process's ANSI code page (UTF-8, a
// double-byte code page or a single-byte one) for the multibyte text walks.
void useActiveCodePageRules();
