#pragma once
// A property that must hold for every input: on violation the fuzzer stops with
// the failed condition, and keeps the input that caused it.

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition)                                                                     \
  do {                                                                                              \
    if (!(condition)) {                                                                             \
      (void)std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                                 \
    }                                                                                               \
  } while (false)
