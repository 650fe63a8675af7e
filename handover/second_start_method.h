#pragma once

#include <cstddef>

// "org.example.Main.openFromSecondStart" (slashes are taken too): the class
// in slash form, "org/example/Main", and the method, "openFromSecondStart".
// False when there is no class before the last dot or no method after it,
// or a part does not fit.
bool splitSecondStartMethod(const char* text, char* className, size_t classSize, char* methodName,
                            size_t methodSize);
