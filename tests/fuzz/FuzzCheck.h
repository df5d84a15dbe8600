#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: stops the run the way a sanitizer would, so the
// fuzzer keeps the input and the replay test fails on it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
