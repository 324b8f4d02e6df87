#pragma once
// What a harness asserts beyond "no crash": a broken property aborts, so libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

#define TESSARY_FUZZ_CHECK(condition)                                                       \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
