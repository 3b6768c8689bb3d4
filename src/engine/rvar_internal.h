// Helpers shared by the value-side sources (not part of the public API).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/rvar.h"

namespace rvar {

inline bool isNumberStart(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

// Text-to-double as the C library's classic conversion: leading blanks, a
// sign, digits, a fraction, an exponent; stops at the first other character;
// 0 when nothing converts. No hexadecimal, infinity or NaN forms.
double parseDouble(const char* text, size_t length);
// Text-to-integer: leading blanks, a sign, decimal digits; clamped to 32 bits.
int32_t parseInt(const char* text, size_t length);

// "%ld" and "%.15g" texts. The buffer must hold 32 bytes; returns the length.
int32_t formatInt(char* buffer, int32_t value);
int32_t formatDouble(char* buffer, double value);
// Length of the "%ld" text of value.
int32_t intTextLength(int32_t value);

// The integral-value test of number normalisation (range and exactness).
bool doubleToInt(double value, int32_t* out);
// A 32-bit integer from a double by dropping the fraction (clamped).
int32_t truncateToInt(double value);

// Rotating result buffers of YVariable::text (each at least kYBufferSize).
char* ringBuffer(size_t capacity = kYBufferSize);

// Quote removal of YVariable::text (no-op while an expression error is
// pending). A text not in a ring buffer is copied into one when its end must
// go.
const char* stripQuotes(const char* text, int32_t* length, bool inRing);

// Recursion guard for nested evaluations (alias chains, element parts,
// nested "$" expressions). Depth beyond the limit reads as empty.
struct DepthGuard {
  static int depth;
  bool ok;
  DepthGuard() : ok(++depth <= 96) {}
  ~DepthGuard() { --depth; }
};

void assertionFailed(const char* condition, const char* file, int line);

}  // namespace rvar

#define RVAR_ASSERT(cond) \
  ((cond) ? (void)0 : ::rvar::assertionFailed(#cond, __FILE__, __LINE__))
