// Shared by the fuzz targets: a failed check prints what broke and aborts, so libFuzzer
// (and the corpus replay) records the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#define QUORVANE_FUZZ_CHECK(condition, what)                                             \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
