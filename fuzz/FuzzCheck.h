#pragma once
// A property that a fuzz target asserts beyond the sanitizers' own checks.
// One that fails ends the program as a crash, so libFuzzer keeps the input
// that broke it.

#include <cstdio>
#include <cstdlib>

inline void FuzzRequire(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "Property broken: %s\n", property);
        std::abort();
    }
}
