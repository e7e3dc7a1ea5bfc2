#pragma once
// ASSERT_ENDS_NORMALLY(statements) runs the statements in a child process
// first, so that a lost guard that would crash the test program (a
// division by a tile size of 0, a write past the end of a list) shows as a
// failed check and stops the test there, before the test makes the same
// call itself. An error that the statements raise counts as a normal end:
// the test's own checks look at it.

#include <gtest/gtest.h>

#include <cstdlib>

#define ASSERT_ENDS_NORMALLY(...) \
    ASSERT_EXIT(                  \
        {                         \
            try {                 \
                __VA_ARGS__;      \
            } catch (...) {       \
            }                     \
            std::_Exit(0);        \
        },                        \
        ::testing::ExitedWithCode(0), "")
