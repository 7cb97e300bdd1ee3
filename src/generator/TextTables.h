// The tables of the text transforms (generator/TextTransforms.h), made from the Unicode
// character data by scripts/text-tables.py into TextTables.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// Characters First..Last, every Stride-th one, each mapped to itself + Delta (Unicode's
// simple case mappings within the Basic Multilingual Plane).
struct TCaseRun {
  char16_t First;
  char16_t Last;
  uint8_t Stride;
  int32_t Delta;
};

// A Latin letter and its ASCII spelling (one to three letters).
struct TAsciiFold {
  char16_t Letter;
  char Ascii[4];
};

// Sorted by their first character.
extern const TCaseRun kLowerRuns[];
extern const size_t kLowerRunsCount;
extern const TCaseRun kUpperRuns[];
extern const size_t kUpperRunsCount;
extern const TAsciiFold kAsciiFolds[];
extern const size_t kAsciiFoldsCount;
