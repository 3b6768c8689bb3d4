// Helpers shared by the value-side sources (not part of the public API).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/rvar.h"

namespace rvar {

inline bool isNumberStart(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

// A text starting so is no plain text: a quote left in it, or a number.
inline bool quotedOrNumberStart(char c) { return c == '\'' || c == '"' || c == '`' || isNumberStart(c); }

// A text an operator takes as a plain text: shorter than a working value's
// buffer, no quote left at its start, no number.
inline bool isPlainText(const char* t, int32_t n) { return n < kYBufferSize && (n == 0 || !quotedOrNumberStart(t[0])); }

// l op r on two texts as the general comparison judges them (byte order,
// then length), op one of < > = #.
inline bool compareTexts(const char* lt, int32_t ln, const char* rt, int32_t rn, char op) {
  if (op == '=' || op == '#') {
    // Texts of different lengths differ.
    bool same = ln == rn;
    if (same && ln <= 16) {
      // Short texts (the usual words) without a library call.
      for (int32_t k = 0; same && k < ln; ++k) same = lt[k] == rt[k];
    } else if (same) {
      same = std::memcmp(lt, rt, static_cast<size_t>(ln)) == 0;
    }
    return (op == '=') == same;
  }
  const int32_t n = ln < rn ? ln : rn;
  int c = 0;
  for (int32_t i = 0; i < n && c == 0; ++i)
    c = static_cast<int>(static_cast<unsigned char>(lt[i])) - static_cast<int>(static_cast<unsigned char>(rt[i]));
  if (c == 0) c = ln < rn ? -1 : (ln > rn ? 1 : 0);
  return op == '<' ? c < 0 : c > 0;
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
// True when the "%.15g" text of value reads back as value.
bool readsBack(double value);
// The number the "%.15g" text of value reads back as, without making the
// text. False when the quick way cannot decide (the text is then needed).
bool roundTo15Digits(double value, double* out);

// Powers of ten that are exact doubles.
// (10^22 is the last: 5^23 needs more than 53 bits.)
inline constexpr int kPow10Count = 23;
inline constexpr double kPow10[kPow10Count] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// The power of ten (0..22) that last gave 15 digits: results in a row tend
// to share it.
inline int roundScale = 14;

// The same powers split in halves of 26 bits, for exact products.
struct SplitDouble {
  double high, low;
};
constexpr SplitDouble splitDouble(double x) {
  const double c = 134217729.0 * x;  // 2^27 + 1
  const double high = c - (c - x);
  return {high, x - high};
}
inline constexpr auto kPow10Split = [] {
  struct {
    SplitDouble at[kPow10Count];
  } table{};
  for (int k = 0; k < kPow10Count; ++k) table.at[k] = splitDouble(kPow10[k]);
  return table;
}();

// roundTo15Digits the quick way, with a power of ten k (0..22) that gave
// 15 digits before and one product: below 1e15 the product is off by at most 1/16, so a whole number
// m nearer than 0.4375 is the one the exact product rounds to; nearer a tie
// the exact error of the product decides. m / 10^k is how the text reads
// back. False: not decided this way.
[[gnu::always_inline]] inline bool roundTo15Fast(double value, int k, double* out) {
  const double p = kPow10[k];
  const double hi = value * p;
  const double m = (hi + 6755399441055744.0) - 6755399441055744.0;  // 1.5 * 2^52: nearest whole number
  const double a = std::fabs(hi);
  if (!(a >= 1e14 && a < 999999999999999.5)) return false;
  double f = hi - m;
  if (f < 0.4375 && f > -0.4375) {
    *out = m / p;
    return true;
  }
  // hi + error is value * p exactly (products of 26-bit halves). hi may
  // have rounded onto a half, which m took to the even side.
  const SplitDouble v = splitDouble(value);
  const SplitDouble s = kPow10Split.at[k];
  f += v.low * s.low - (((hi - v.high * s.high) - v.low * s.high) - v.high * s.low);
  double n = m;
  if (f > 0.5) {
    n = m + 1.0;
    f -= 1.0;
  } else if (f < -0.5) {
    n = m - 1.0;
    f += 1.0;
  }
  const double b = std::fabs(n);
  if (f < 0.5 && f > -0.5 && b >= 1e14 && b < 1e15) {
    *out = n / p;
    return true;
  }
  return false;
}
// roundTo15Fast with the last power of ten, else roundTo15Digits.
inline bool roundTo15Quick(double value, double* out) {
  if (roundTo15Fast(value, roundScale, out)) return true;
  double shown;  // out stays in a register
  if (!roundTo15Digits(value, &shown)) return false;
  *out = shown;
  return true;
}
// Length of the "%ld" text of value.
int32_t intTextLength(int32_t value);

// The integral-value test of number normalisation (range and exactness).
inline bool doubleToInt(double value, int32_t* out) {
  if (!(value >= -2000000000.0 && value <= 2000000000.0)) return false;
  int32_t i = static_cast<int32_t>(value);
  if (static_cast<double>(i) != value) return false;
  *out = i;
  return true;
}
// A 32-bit integer from a double by dropping the fraction (clamped).
int32_t truncateToInt(double value);

// Rotating result buffers of YVariable::text (each at least kYBufferSize).
char* ringBuffer();

// Quote removal of YVariable::text (no-op while an expression error is
// pending). A text not in a ring buffer is copied into one when its end must
// go.
const char* stripQuotes(const char* text, int32_t* length, bool inRing);

// Recursion guard for nested evaluations (alias chains, element parts,
// nested "$" expressions). Depth beyond the limit reads as empty.
struct DepthGuard {
  static int depth;
  bool ok;
  DepthGuard() : ok(++depth <= 400) {}
  ~DepthGuard() { --depth; }
};

// The judgement of an expression's number by the first character of its
// text: "%ld" of an integer, "%.15g" of any other double (0.5 is false,
// 1e-05 true).
inline bool numberIsTrue(double value) {
  int32_t k;
  if (doubleToInt(value, &k)) return k != 0;
  char buf[32];
  formatDouble(buf, value);
  return buf[0] != '0';
}

void assertionFailed(const char* condition, const char* file, int line);

// Name hash (type mixes in; -1 for the untyped name index).
inline uint32_t hashName(const char* p, size_t n, int32_t type) {
  uint32_t h = 2166136261u ^ static_cast<uint32_t>(type * 0x9E3779B1u);
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 16777619u;
  }
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// The hash of a name of the given type from its untyped hashName.
inline uint32_t typedHash(uint32_t h, int32_t type) {
  h ^= static_cast<uint32_t>(type + 2) * 0x9E3779B1u;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

// Hash for the standard containers keyed by names.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return hashName(s.data(), s.size(), 0); }
};

// Open-addressing index of table positions: each slot packs a hash and a
// position + 1 (0: empty). Keys are compared through the variables.
struct FlatIndex {
  std::vector<uint64_t> slots;
  size_t used = 0;

  template <class Eq>
  int32_t find(uint32_t h, Eq eq) const {
    if (slots.empty()) return -1;
    size_t mask = slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      uint64_t s = slots[i];
      if (!s) return -1;
      if (static_cast<uint32_t>(s >> 32) == h) {
        int32_t index = static_cast<int32_t>(s & 0xFFFFFFFFu) - 1;
        if (eq(index)) return index;
      }
    }
  }
  void insert(uint32_t h, int32_t index) {
    if ((used + 1) * 2 > slots.size()) grow();
    size_t mask = slots.size() - 1;
    size_t i = h & mask;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = (static_cast<uint64_t>(h) << 32) | static_cast<uint32_t>(index + 1);
    ++used;
  }
  void grow() {
    std::vector<uint64_t> old;
    old.swap(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, 0);
    size_t mask = slots.size() - 1;
    for (uint64_t s : old) {
      if (!s) continue;
      size_t i = static_cast<uint32_t>(s >> 32) & mask;
      while (slots[i]) i = (i + 1) & mask;
      slots[i] = s;
    }
  }
  void clear() {
    slots.clear();
    used = 0;
  }
};



}  // namespace rvar

#define RVAR_ASSERT(cond) \
  ((cond) ? (void)0 : ::rvar::assertionFailed(#cond, __FILE__, __LINE__))
