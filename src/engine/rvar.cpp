// Script values (YVariable).
#include "engine/rvar.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/qxscriptable.h"
#include "engine/rvar_internal.h"
#include "platform/random.h"

namespace rvar {

// Counts nesting for the whole program. Besides the guards, keyedElement and newElementSlot read
// it directly and give up from 400 on, so their shortcuts stop while reads nest deeply.
int DepthGuard::depth = 0;

void assertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
  // abort need not flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

// Measures the longest number at the start of the text by hand and hands just that range to
// from_chars, which takes neither leading blanks nor a plus sign. Trailing text is ignored:
// "12abc" gives 12, ".5" gives 0.5. Without a mantissa digit the result is 0, so "inf", "nan" and
// "abc" all read as 0.
double parseDouble(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  size_t signAt = i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  size_t digitsAt = i;
  size_t mantissaDigits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return 0.0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent belongs to the number only if it has a digit. For "2e" or "2e+" i stays on the
    // e and the value is 2.
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expAt = j;
    while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
    if (j > expAt) i = j;
  }
  // from_chars reads a minus sign but rejects a plus, so the sign is part of the range only when
  // it is negative.
  const char* first = s + (negative ? signAt : digitsAt);
  double d = 0.0;
  auto res = std::from_chars(first, s + i, d, std::chars_format::general);
  if (res.ec == std::errc()) return d;
  // Out of range: the classic conversion gives +-HUGE_VAL or a tiny value.
  std::string copy(first, s + i);
  // strtod needs a terminating zero, which the copy supplies; s is bounded by n alone.
  return std::strtod(copy.c_str(), nullptr);
}

// Reads leading digits only, so "3.9" gives 3, "-7x" gives -7 and a text without digits gives 0.
// Values out of range end at the nearest int32_t limit.
int32_t parseInt(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int64_t v = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    // Capping after each digit keeps v from overflowing however long the text is. The cap is 2^31,
    // not INT32_MAX, so that "-2147483648" still comes out whole; the positive case is cut down
    // after the loop.
    if (v > 0x80000000LL) v = 0x80000000LL;
    ++i;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

// Needs a buffer of 32 bytes: up to 31 for the digits and one for the terminator. The returned
// length leaves the terminator out.
int32_t formatInt(char* buffer, int32_t value) {
  auto res = std::to_chars(buffer, buffer + 31, value);
  *res.ptr = '\0';
  return static_cast<int32_t>(res.ptr - buffer);
}

int32_t formatDouble(char* buffer, double value) {
  // to_chars with a precision is defined as printf's "%.15g".
  auto res = std::to_chars(buffer, buffer + 31, value, std::chars_format::general, 15);
  if (res.ec != std::errc()) {
    int n = std::snprintf(buffer, 32, "%.15g", value);
    // snprintf returns the length it wanted to write, which may exceed what fits, so the result is
    // limited to the 31 characters that are there.
    return n < 0 ? 0 : std::min(n, 31);
  }
  *res.ptr = '\0';
  return static_cast<int32_t>(res.ptr - buffer);
}

// Tells whether 15 digits are enough to keep the value. 0.1 reads back, while 0.1 + 0.2 prints as
// "0.3" and does not. NaN and infinities give false because parseDouble reads their texts as 0.
bool readsBack(double value) {
  char buffer[32];
  const int32_t n = formatDouble(buffer, value);
  return parseDouble(buffer, static_cast<size_t>(n)) == value;
}

namespace {
// 10^k as a sum hi + lo of two doubles for the powers past the exact ones
// (products by ten with their rounding errors kept: off by less than 2^-96).
constexpr int kPow10Last = 300;
// An unevaluated sum: lo carries the rounding error that hi alone would lose.
struct TwoDoubles {
  double hi, lo;
};
// Filled once when the program starts. Entries below kPow10Count stay zero, so look there only for
// larger powers; roundTo15Digits takes the smaller ones from kPow10.
const auto kPow10Pairs = [] {
  struct {
    TwoDoubles at[kPow10Last + 1];
  } table{};
  TwoDoubles p{kPow10[kPow10Count - 1], 0.0};
  for (int k = kPow10Count; k <= kPow10Last; ++k) {
    const double h = p.hi * 10.0;
    // fma yields the exact error of the rounded product h; the old error, scaled by the same ten,
    // is added to it.
    const double e = std::fma(p.hi, 10.0, -h) + p.lo * 10.0;
    // Splits h + e again so that hi is the rounded sum and lo what that rounding dropped. This
    // works because e is tiny beside h.
    p.hi = h + e;
    p.lo = e - (p.hi - h);
    table.at[k] = p;
  }
  return table;
}();

// The double nearest to m / 10^k for 10^k past the exact powers; false when
// it is too near halfway between two doubles to be sure.
bool quotientByPower(double m, const TwoDoubles& p, double* out) {
  // A first quotient that may be a place off, since p.hi is itself a rounded power. The remainder
  // below decides whether to keep it or move it.
  const double q = m / p.hi;
  // m - q * 10^k, and what it moves q by in units of q's last place.
  const double t = q * p.hi;
  // t is a rounded product, so fma brings back what the rounding dropped, and q * p.lo adds the
  // share of the power's small part. With m - t alone the remainder would miss terms of its own
  // size.
  const double rest = (m - t) - (std::fma(q, p.hi, -t) + q * p.lo);
  uint64_t bits;
  std::memcpy(&bits, &q, sizeof bits);
  const uint64_t mantissa = bits & 0xFFFFFFFFFFFFFull;
  double unit;
  // Lowering the exponent field by 52 and clearing the mantissa gives the value of q's last place:
  // for 1.5 that is 2^-52. With m at least 1e14 and k at most 300, q is about 1e-286 or more, so
  // the field stays above 52 and the subtraction cannot wrap.
  const uint64_t unitBits = (bits & 0x7FF0000000000000ull) - (52ull << 52);
  std::memcpy(&unit, &unitBits, sizeof unit);
  const double steps = rest / p.hi / unit;
  // The bands leave gaps around the halves: 0.3 steps keeps q, 0.8 moves one place up, and 0.5 is
  // left undecided because the remainder has a small error of its own.
  if (std::fabs(steps) < 0.499) {
    *out = q;
    return true;
  }
  // One place up, or down unless q is a power of two (the place below halves).
  if (steps > 0.501 && steps < 1.499) {
    *out = q + unit;
    return true;
  }
  if (steps < -0.501 && steps > -1.499 && mantissa != 0) {
    *out = q - unit;
    return true;
  }
  return false;
}
}  // namespace

// Finds the k that puts |value| * 10^k between 1e14 and 1e15, rounds it to a whole m and divides
// again. For 0.1 + 0.2, k is 15, m is 300000000000000 and the result is 0.3. False means
// undecided, not that the value has no such rounding; *out is then untouched.
bool roundTo15Digits(double value, double* out) {
  // For |value| < 1e15 "%.15g" writes m / 10^k (below 1e-4 in the exponent
  // form) with m the value times 10^k rounded to 15 digits. Up to 10^22
  // both are exact doubles, so the text reads back as their correctly
  // rounded quotient; past that 10^k is a sum of two doubles and the
  // quotient is rounded from its remainder.
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  if (field == 0 || field == 0x7FF) return false;  // zero, tiny, infinite or NaN
  const double a = std::fabs(value);
  // 2^(e-1) <= a < 2^e; 78913 / 2^18 is just below log10(2). The estimate
  // may be one off; the loop below moves to the right power.
  const int e = field - 1022;
  // The shift rounds down for negative exponents too. For 5, e is 3 and k becomes 14. For 10, e is
  // 4 and k is 14 as well, which gives m = 1e15, so the loop goes on with 13.
  int k = 14 - ((e - 1) * 78913 >> 18);
  // Every pass either returns or moves k by one; the limit ends the search if it does not settle.
  for (int tries = 0; tries < 4; ++tries) {
    // A negative k belongs to values of 1e15 and up, which have no decimals among their first 15
    // digits.
    if (k < 0 || k > kPow10Last) return false;
    const bool exact = k < kPow10Count;
    const TwoDoubles p = exact ? TwoDoubles{kPow10[k], 0.0} : kPow10Pairs.at[k];
    double hi = a * p.hi;
    // The rounding below adds 2^52 so that the fraction falls off the end of the sum, then
    // subtracts it again. That gives a whole number only for products below 2^52, and only if the
    // compiler does not reorder floating-point sums.
    if (!(hi < 4503599627370496.0)) {  // 2^52: too many digits at this power
      --k;
      continue;
    }
    // Nearest whole number (ties to even) of hi, below 2^52.
    double m = (hi + 4503599627370496.0) - 4503599627370496.0;
    double fraction = hi - m;
    // Below 1e15 hi is off by at most 1/16: only near a tie is the exact
    // product needed.
    if (!exact || !(std::fabs(fraction) < 0.4375 && hi < 1e15)) {
      // The product's own rounding error, plus the share of the power's small part for inexact
      // powers. Near a tie this decides which way m goes.
      double lo = std::fma(a, p.hi, -hi) + a * p.lo;  // hi + lo is the product
      fraction += lo;
      // With the error added the true product may lie past the half, so m moves by one and
      // fraction is measured from the new m.
      if (fraction > 0.5) {
        m += 1.0;
        fraction -= 1.0;
      } else if (fraction < -0.5) {
        m -= 1.0;
        fraction += 1.0;
      }
      if (!(std::fabs(fraction) < 0.4999)) return false;  // too near a tie to be sure
    }
    if (m < 1e14) {
      ++k;
      continue;
    }
    // Rounding can carry into a sixteenth digit. 9.999999999999999 gives m = 1e15 at k = 14; at k
    // = 13 it gives 1e14, and the result is 10.
    if (m >= 1e15) {
      --k;
      continue;
    }
    double r;
    if (exact) {
      r = m / p.hi;
      // Set for exact powers only; after a quotient by a larger power roundScale still holds what
      // an earlier call left.
      roundScale = k;
    } else if (!quotientByPower(m, p, &r)) {
      return false;
    }
    *out = value < 0 ? -r : r;
    return true;
  }
  return false;
}

// Length of the decimal text without writing it, minus sign included: -120 gives 4. Working in 64
// bits lets INT32_MIN be negated.
int32_t intTextLength(int32_t value) {
  int64_t v = value;
  int32_t n = 1;
  if (v < 0) {
    ++n;
    v = -v;
  }
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Drops the fraction and stops at the int32_t limits. The range is tested before the cast because
// casting a double that does not fit is undefined in C++.
int32_t truncateToInt(double value) {
  // Only NaN differs from itself; it becomes 0.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Hands out eight slots in turn, so the ninth request overwrites the first. A caller must be done
// with its text before eight more requests are made, including those made by nested reads.
char* ringBuffer() {
  // Fixed slots that are never moved or freed, so a result stays readable
  // (if overwritten, never dangling) whatever nested reads do.
  static char ring[8][kYBufferSize];
  static unsigned pos = 0;
  return ring[pos++ & 7u];
}

// Looks at the first character only. A quote drops the first and the last character, whatever the
// last one is, so 'ab' gives ab. A backquote drops just itself and needs no copy. While
// scriptError is set the text stays as it is. inRing says that p may be changed in place.
const char* stripQuotes(const char* p, int32_t* length, bool inRing) {
  int32_t n = *length;
  if (scriptError != 0 || n <= 0 || (p[0] != '\'' && p[0] != '"' && p[0] != '`')) return p;
  if (p[0] == '`') {
    *length = n - 1;
    return p + 1;
  }
  int32_t m = n >= 2 ? n - 2 : 0;
  char* b;
  if (inRing) {
    b = const_cast<char*>(p);
    // Source and destination overlap by all but one character, so memcpy would not do.
    std::memmove(b, b + 1, static_cast<size_t>(m));
  } else {
    // A text from outside the ring may be longer than a slot, so it is cut to leave room for the
    // terminator.
    m = std::min(m, kYBufferSize - 1);
    b = ringBuffer();
    std::memcpy(b, p + 1, static_cast<size_t>(m));
  }
  b[m] = '\0';
  *length = m;
  return b;
}

}  // namespace rvar

using namespace rvar;

namespace {

// Bounded copy into a caller buffer of kYBufferSize bytes.
int32_t copyBounded(char* buffer, const char* text, int32_t length) {
  if (length < 0) length = 0;
  if (length > kYBufferSize - 1) length = kYBufferSize - 1;
  // memmove lets text lie inside buffer, and the test keeps a null text with length 0 away from
  // it.
  if (length > 0) std::memmove(buffer, text, static_cast<size_t>(length));
  buffer[length] = '\0';
  return length;
}

// The text that a variable holding an object shows; holdObject stores it with a size of 1.
const char kObjectText[2] = {kYObjectMark, '\0'};

}  // namespace

// ---------------------------------------------------------------------------
// Construction

YVariable::YVariable(const char* name, int32_t length, int32_t type) {
  // The type has to be set before setName, which picks its way of reading the word by type_.
  type_ = type;
  setName(name, length);
}

YVariable::YVariable(const char* word, int32_t length, const char* initialText) {
  // The untyped mark makes setName call classify, which finds the real type from the word.
  type_ = kYUntyped;
  setName(word, length);
  // Has an effect only if the word turned out to be a plain name; setText returns early for
  // literals, elements, substrings and expressions.
  if (initialText) setText(initialText, -1);
}

YVariable::YVariable() {
  // A reference with a name is a constant to setText and textTarget. This one has no name, so both
  // still accept writes to it.
  mode_ = kYReference;
  type_ = kYName;
  valueType_ = kYText;
}

YVariable::~YVariable() {
  elements_ = nullptr;  // the table's
  // Unlinks this variable from the object's holder list, which would otherwise keep a pointer to
  // freed memory, and deletes the object if this variable owns it.
  releaseObject();
  std::free(name_);
  std::free(strippedName_);
  clearText();
  delete[] indices_;
}

// Copies the word, then sets up the rest by type_. A negative length means the word is
// zero-terminated, and a null word becomes an empty name. For an expression it takes the code and
// terms that YHeap holds from compiling, so nothing else may be compiled in between.
void YVariable::setName(const char* word, int32_t length) {
  if (!word) length = 0;
  if (length < 0) length = static_cast<int32_t>(std::strlen(word));
  std::free(name_);
  std::free(strippedName_);
  // The unquoted copy was made from the old word.
  strippedName_ = nullptr;
  name_ = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (length > 0) std::memcpy(name_, word, static_cast<size_t>(length));
  name_[length] = '\0';
  nameLength_ = length;
  keyAt_ = 0;
  if (type_ == kYExpression) {
    const char* code = YHeap::compiledCode();
    storeText(code, static_cast<int32_t>(std::strlen(code)));
    int32_t terms = YHeap::compiledTermCount();
    delete[] indices_;
    // At least one entry is allocated, so indices_ is not null even for an expression without
    // terms.
    indices_ = new int16_t[terms > 0 ? terms : 1];
    for (int32_t i = 0; i < terms; ++i) indices_[i] = YHeap::compiledTerm(i);
    indexCount_ = terms;
    size_ = terms;
  } else if (type_ == kYUntyped) {
    classify();
  } else if (type_ == kYLiteral) {
    // An interned literal reads like a classified one.
    size_ = length;
    if (length > 0 && isNumberStart(name_[0])) {
      valueType_ = kYDouble;
      value_.real = parseDouble(name_, static_cast<size_t>(length));
      // normalizeNumber looks at size_, which is why that is set first: "42" becomes an integer,
      // while a number word of more than ten characters stays a double.
      normalizeNumber();
    } else {
      valueType_ = kYText;
    }
  }
}

namespace {
// Index lists hold int16_t, so an index that does not fit becomes -1 instead of wrapping round to
// some other variable's number.
int16_t wordIndex(const char* word, int32_t length) {
  int32_t index = theHeap.findOrCreate(word, length, nullptr);
  return index >= 0 && index <= INT16_MAX ? static_cast<int16_t>(index) : int16_t(-1);
}
}  // namespace

// The order of the tests matters. A bar wins over everything, so "a.b|2" is a substring of the
// element a.b and not an element. Numbers come before dots, so "1.5" is a literal. What passes
// every test is a plain name.
void YVariable::classify() {
  const char* w = name_;
  const int32_t n = nameLength_;
  const char* bar = n > 0 ? static_cast<const char*>(std::memchr(w, '|', static_cast<size_t>(n))) : nullptr;
  if (bar) {
    type_ = kYSubstring;
    delete[] indices_;
    // The slots are base, start and count, with -1 for one not given. "s|2" fills base and start
    // and gets size_ 1; "s|2|3" fills all three and gets size_ 2; "s||3" gets size_ 2 with the
    // start left at -1.
    indices_ = new int16_t[3]{-1, -1, -1};
    indexCount_ = 3;
    size_ = 0;
    const char* end = w + n;
    indices_[0] = wordIndex(w, static_cast<int32_t>(bar - w));
    const char* rest = bar + 1;
    const char* bar2 = static_cast<const char*>(std::memchr(rest, '|', static_cast<size_t>(end - rest)));
    if (bar2) {
      if (bar2 > rest) indices_[1] = wordIndex(rest, static_cast<int32_t>(bar2 - rest));
      size_ = 1;
      rest = bar2 + 1;
    }
    indices_[size_ + 1] = wordIndex(rest, static_cast<int32_t>(end - rest));
    ++size_;
    return;
  }
  if (n > 0 && isNumberStart(w[0])) {
    type_ = kYLiteral;
    size_ = n;
    valueType_ = kYDouble;
    value_.real = parseDouble(w, static_cast<size_t>(n));
    normalizeNumber();
    textExact_ = true;
    return;
  }
  if (n > 0 && (w[0] == '"' || w[0] == '\'' || w[0] == '?')) {
    type_ = kYLiteral;
    size_ = n;
    valueType_ = kYText;
    return;
  }
  const char* dot = n > 0 ? static_cast<const char*>(std::memchr(w, '.', static_cast<size_t>(n))) : nullptr;
  if (dot) {
    const char* end = w + n;
    // Decides between a fixed name and a reference to be resolved on each read. "a.1" stays a
    // plain name because its index is a number; "a.i" and "a.1.j" become elements with one and two
    // indices. An empty part, as in "a.", also makes an element.
    bool allNumbers = true;
    int32_t parts = 0;
    for (const char* p = dot + 1;; ) {
      const char* q = static_cast<const char*>(std::memchr(p, '.', static_cast<size_t>(end - p)));
      const char* partEnd = q ? q : end;
      ++parts;
      if (partEnd == p || !isNumberStart(*p)) allNumbers = false;
      if (!q) break;
      p = q + 1;
    }
    if (!allNumbers) {
      type_ = kYElement;
      size_ = parts;
      delete[] indices_;
      indices_ = new int16_t[parts];
      indexCount_ = parts;
      int32_t k = 0;
      // Second walk over the same parts, now that their count has given the size of the array.
      for (const char* p = dot + 1;; ) {
        const char* q = static_cast<const char*>(std::memchr(p, '.', static_cast<size_t>(end - p)));
        const char* partEnd = q ? q : end;
        indices_[k++] = wordIndex(p, static_cast<int32_t>(partEnd - p));
        if (!q) break;
        p = q + 1;
      }
      return;
    }
  }
  type_ = kYName;
  // A size of -1 goes with a name that has no value yet; the places that reset a variable to
  // undefined set it again.
  size_ = -1;
}

// ---------------------------------------------------------------------------
// Storage helpers

void YVariable::clearText() {
  if (stripped_) {
    std::free(stripped_);
    stripped_ = nullptr;
  }
  // A short text lives in inline_, inside the variable itself, and must not be freed.
  if (text_ && text_ != inline_) std::free(text_);
  text_ = nullptr;
  textLength_ = 0;
}

// Replaces the text and ends the lazy state, but does not touch size_ or the number. Texts shorter
// than kInline stay inside the variable, which leaves room for the terminator.
void YVariable::storeText(const char* text, int32_t length) {
  if (length < 0) length = 0;
  char* dst;
  if (length < kInline) {
    dst = inline_;
    if (length > 0) std::memmove(dst, text, static_cast<size_t>(length));
  } else {
    dst = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    std::memcpy(dst, text, static_cast<size_t>(length));
  }
  dst[length] = '\0';
  // The old buffer goes only after the copy, since text may point into it. The unquoted copy below
  // belongs to the old text and goes too.
  if (text_ && text_ != inline_ && text_ != dst) std::free(text_);
  if (stripped_) {
    std::free(stripped_);
    stripped_ = nullptr;
  }
  text_ = dst;
  textLength_ = length;
  lazyText_ = false;
}

// Writes out the text of a number that was stored without one. storeText clears lazyText_, so
// later calls return at once until the next number is set.
void YVariable::materialize() {
  if (!lazyText_) return;
  char buf[32];
  int32_t n = valueType_ == kYInteger ? formatInt(buf, value_.integer) : formatDouble(buf, value_.real);
  storeText(buf, n);
  size_ = n;
}

// While the text is lazy, size_ can still be that of the value before (setNumber leaves it so);
// writing the text out corrects it.
int32_t YVariable::size() {
  if (lazyText_) materialize();
  return size_;
}

const char* YVariable::valueText() {
  if (lazyText_) materialize();
  return text_;
}

// Formats a lazy integer into the caller's buffer of at least 32 bytes and leaves the variable
// lazy. In the other cases the result is the variable's own text, so use the returned pointer, not
// the buffer.
const char* YVariable::valueTextIn(char* buffer) {
  if (!lazyText_ || valueType_ != kYInteger) return valueText();
  formatInt(buffer, value_.integer);  // as materialize
  return buffer;
}

// A link of 0 means none. Sixteen hops end a ring of aliases, in which case the result is simply
// the last variable reached.
YVariable* YVariable::aliasTarget() {
  YVariable* v = this;
  for (int hops = 0; hops < 16 && v->mode_ == kYAlias && v->link_ != 0; ++hops) {
    YVariable* t = theHeap.at(v->link_);
    if (!t || t == v) break;
    v = t;
  }
  return v;
}

// ---------------------------------------------------------------------------
// Objects and holders

void YVariable::holdObject(QXScriptableObject* object, bool owning) {
  // Expects that an earlier object was released: the pointer and the list links are overwritten
  // here without unlinking.
  value_.object = object;
  valueType_ = kYObject;
  owns_ = owning;
  holderPrev_ = nullptr;
  // Goes in at the head of the object's doubly linked list of holders.
  holderNext_ = object->holders_;
  if (holderNext_) holderNext_->holderPrev_ = this;
  object->holders_ = this;
  storeText(kObjectText, 1);
  size_ = 1;
  link_ = 0;
  textExact_ = true;
}

// Leaves valueType_ at kYObject with a null pointer. Each caller, or the one that called it, has
// to give the variable a new type afterwards.
void YVariable::detachFromObject() {
  // Unlink from the holder list of the object held.
  QXScriptableObject* object = value_.object;
  // Without a predecessor this variable is the head, so the object's own pointer has to move on
  // instead.
  if (holderPrev_) holderPrev_->holderNext_ = holderNext_;
  else if (object && object->holders_ == this) object->holders_ = holderNext_;
  if (holderNext_) holderNext_->holderPrev_ = holderPrev_;
  holderPrev_ = holderNext_ = nullptr;
  value_.object = nullptr;
  owns_ = false;
}

// Becomes undefined without deleting the object, even if this variable was its owner;
// releaseObject is the way that deletes.
void YVariable::forgetDeleted() {
  detachFromObject();
  valueType_ = kYUndefined;
  clearText();
  lazyText_ = false;
  size_ = -1;
  link_ = 0;
}

void YVariable::releaseObject() {
  if (valueType_ != kYObject || !value_.object) return;
  QXScriptableObject* object = value_.object;
  bool owning = owns_;
  // Unlinks first, so that the object no longer lists this variable while it is being deleted.
  // That clears owns_, hence the copy taken above.
  detachFromObject();
  if (owning) delete object;
}

void YVariable::setObject(QXScriptableObject* object) {
  YVariable* v = target();
  // Releasing first would delete an owned object that is about to be stored again, so holding it
  // already ends the call.
  if (v->valueType_ == kYObject && v->value_.object == object && object) return;
  v->releaseObject();
  if (!object) {
    v->valueType_ = kYUndefined;
    v->clearText();
    v->lazyText_ = false;
    v->size_ = -1;
    v->link_ = 0;
    return;
  }
  // An object may have one owner at most, or it would be deleted twice. This variable takes
  // ownership only if its mode is kYOwner and no current holder owns the object.
  bool ownerless = true;
  for (YVariable* h = object->holders_; h; h = h->holderNext_)
    if (h->owns_) ownerless = false;
  v->holdObject(object, v->mode_ == kYOwner && ownerless);
}

// Like setObject, but never takes ownership, so the object has to be deleted by someone else.
void YVariable::setObjectShared(QXScriptableObject* object) {
  YVariable* v = target();
  if (v->valueType_ == kYObject && v->value_.object == object && object) return;
  if (!object) {
    v->setObject(nullptr);
    return;
  }
  v->releaseObject();
  v->holdObject(object, false);
}

// ---------------------------------------------------------------------------
// Writing

void YVariable::normalizeNumber() {
  if (valueType_ != kYDouble) return;
  int32_t i;
  // The limit is on the text length, not the value: "0000000042" has ten characters and becomes an
  // integer, while the same number with one more zero stays a double.
  if (size_ <= 10 && doubleToInt(value_.real, &i)) {
    valueType_ = kYInteger;
    value_.integer = i;
  }
}

// Uses size_ as the length when it is not negative, so a caller sets that first and text must hold
// at least as many characters. valueType_ is not touched.
void YVariable::setRawText(const char* text) {
  link_ = 0;
  if (text) {
    int32_t n = size_ < 0 ? static_cast<int32_t>(std::strlen(text)) : size_;
    storeText(text, n);
    size_ = n;
  } else {
    clearText();
    lazyText_ = false;
    releaseObject();
  }
}

// A negative length means zero-terminated. A null text does not store an empty one: with length -2
// the variable becomes undefined, otherwise a number keeps its value and only loses its text.
void YVariable::setText(const char* text, int32_t length) {
  if (mode_ == kYReference && name_) return;  // a constant
  if (type_ != kYName) return;
  if (mode_ == kYAlias && link_ != 0) {
    YVariable* t = theHeap.at(link_);
    if (t && t != this) {
      // Links can form a ring, and each hop is a nested call; the guard ends it.
      DepthGuard guard;
      if (guard.ok) t->setText(text, length);
    }
    // The alias passes the reset on to its target and is then cut loose, so later writes land in
    // the alias itself.
    if (length == -2) link_ = 0;
    return;
  }
  if (text) {
    if (length < 0) length = static_cast<int32_t>(std::strlen(text));
    storeTextAndParse(text, length);
    return;
  }
  releaseObject();
  // releaseObject has left the type at kYObject without an object.
  if (length == -2 || valueType_ == kYObject) valueType_ = kYUndefined;
  link_ = 0;
  switch (valueType_) {
    case kYUndefined:
      clearText();
      lazyText_ = false;
      size_ = -1;
      break;
    case kYInteger:
    case kYDouble:
      clearText();
      lazyText_ = true;
      // Records whether the text to be written later will parse back to this number, which
      // setTextOf relies on to copy the number directly.
      textExact_ = valueType_ == kYInteger || readsBack(value_.real);
      break;
    default:
      break;
  }
}

void YVariable::storeTextAndParse(const char* text, int32_t length) {
  char small[kInline];
  char* heap = nullptr;
  const char* src = text;
  // Copy out when the text might be freed by releasing an owned object or
  // lives in this variable's own storage.
  if (valueType_ == kYObject || (text_ && text >= text_ && text <= text_ + textLength_)) {
    if (length < kInline) {
      std::memcpy(small, text, static_cast<size_t>(length));
      src = small;
    } else {
      heap = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
      std::memcpy(heap, text, static_cast<size_t>(length));
      src = heap;
    }
  }
  releaseObject();
  storeText(src, length);
  std::free(heap);
  size_ = length;
  link_ = 0;
  textExact_ = true;
  // A leading number is kept beside the full text: "5 apples" keeps its text and gets the integer
  // 5.
  if (length > 0 && isNumberStart(text_[0])) {
    value_.real = parseDouble(text_, static_cast<size_t>(length));
    valueType_ = kYDouble;
    normalizeNumber();
  } else {
    valueType_ = kYText;
  }
}

// Stores the number and leaves its text to be written when first asked for. The length of the old
// text is carried over because normalizeNumber decides by it: after a text of twelve characters,
// setNumber(5) stays a double.
void YVariable::setNumber(double value) {
  int32_t oldSize = size_;
  // size_ may be out of date while the text is lazy. For an integer the length is counted without
  // writing the text out.
  if (lazyText_) oldSize = valueType_ == kYInteger ? intTextLength(value_.integer) : size();
  releaseObject();
  clearText();
  valueType_ = kYDouble;
  value_.real = value;
  size_ = oldSize;
  normalizeNumber();
  lazyText_ = true;
  // Fifteen digits may not give a double back, so only integers are marked as exact here.
  textExact_ = valueType_ == kYInteger;
  link_ = 0;
}

// The old value goes first, because releaseObject still needs valueType_ and the object pointer
// that the number replaces.
void YVariable::setIntegerSlow(int32_t value) {
  dropHeld();
  setLazyNumber(kYInteger);
  value_.integer = value;
}

void YVariable::dropHeld() {
  releaseObject();
  clearText();
}

// Finds the variable that setText would write to, and returns null where setText would do nothing:
// for named constants, for types other than names and for links that lead nowhere or to
// themselves.
YVariable* YVariable::textTarget() {
  YVariable* v = this;
  for (int hops = 0; hops < 16; ++hops) {
    if (v->mode_ == kYReference && v->name_) return nullptr;
    if (v->type_ != kYName) return nullptr;
    if (v->mode_ == kYAlias && v->link_ != 0) {
      YVariable* t = theHeap.at(v->link_);
      if (!t || t == v) return nullptr;
      v = t;
      continue;
    }
    return v;
  }
  return nullptr;
}

// Objects are cloned, linked or shared depending on the modes of both sides; other values go over
// as text or number. The source is read into a local buffer before anything is written, so it may
// depend on this variable.
void YVariable::assign(YVariable* source) {
  if (!source || source == this) return;
  YVariable* src = source->target();
  char buffer[kYBufferSize];
  bool element = false;
  int32_t r;
  if (src->type_ == kYElement) {
    r = src->elementIndex();
    YVariable* e = theHeap.at(r);
    if (e) {
      src = e;
      element = true;
    } else {
      buffer[0] = '\0';
      r = 0;
    }
  } else if (src->type_ == kYName && src->valueType_ == kYObject) {
    r = 0;
  } else {
    r = src->evaluate(buffer);
  }
  // The source may turn out to be this variable after following an alias or an element.
  if (src == this) return;
  if (src->valueType_ == kYObject && src->value_.object) {
    QXScriptableObject* object = src->value_.object;
    // Two owners cannot keep the same object, so the target gets a clone. If clone returns null,
    // the target becomes undefined.
    if (mode_ == kYOwner && src->mode_ == kYOwner) {
      QXScriptableObject* copy = object->clone();
      if (copy) {
        setObject(copy);
      } else {
        setObject(nullptr);
      }
    } else if (mode_ == kYAlias) {
      releaseObject();
      if (valueType_ == kYObject) {
        valueType_ = kYUndefined;
        clearText();
        size_ = -1;
      }
      int32_t index = src->tableIndex_ >= 0 ? src->tableIndex_ : theHeap.indexOf(src);
      // An alias follows the source variable instead of holding its object. Index 0 would mean no
      // link, so a source without a usable index is shared as an object.
      if (index > 0) link_ = index;
      else setObjectShared(object);
    } else {
      setObjectShared(object);
    }
    return;
  }
  if (element) {
    setTextOf(src);
    return;
  }
  // A negative r is the length with its sign turned, as the random digit returns it; otherwise the
  // terminator marks the end.
  setText(buffer, r < 0 ? -r : static_cast<int32_t>(std::strlen(buffer)));
}

// ---------------------------------------------------------------------------
// Reading

bool YVariable::isDefined() {
  // A linked alias counts as defined without a look at its target.
  if (mode_ == kYAlias && link_ != 0) return true;
  return valueType_ != kYUndefined;
}

// A value is false when its text begins with 0, so "0", "0.5" and "05" are false while an empty
// text is true. The branches reach that answer without building the text where they can.
bool YVariable::isTrue() {
  YVariable* v = target();
  if (v->type_ == kYElement) {
    if (const YElementSlot* s = v->tabledSlot(); s && s->compact() && s->defined) return s->integer != 0;
    YVariable* e = v->elementVariable();
    if (!e || e == v || e->type_ != kYName) {
      char buffer[kYBufferSize];
      evaluate(buffer);
      return buffer[0] != '0';
    }
    v = e->target();
  }
  switch (v->type_) {
    case kYName:
      switch (v->valueType_) {
        // An undefined name reads as its own name.
        case kYUndefined: return !v->name_ || v->name_[0] != '0';
        case kYObject: return true;
        default:
          if (v->lazyText_ && v->valueType_ == kYInteger) return v->value_.integer != 0;
          if (v->lazyText_) v->materialize();
          return !v->text_ || v->text_[0] != '0';
      }
    case kYLiteral: {
      if (v->nameLength_ <= 0) return true;
      const char c = v->name_[0];
      if (c == '?') break;  // a new random digit
      // For a quoted word the first character after the quote decides; a word of at most two
      // characters has nothing inside and is true.
      if (c == '\'' || c == '"') return v->size_ <= 2 || v->name_[1] != '0';
      return c != '0';
    }
    case kYExpression: {
      double value;
      if (v->mode_ != kYAlias && v->numericResult(&value)) return numberIsTrue(value);
      break;
    }
    default:
      break;
  }
  char buffer[kYBufferSize];
  v->evaluate(buffer);
  return buffer[0] != '0';
}

int32_t YVariable::length() {
  YVariable* v = target();
  // Gives size_, -1 for a name without a value, although text() returns the name itself in this
  // case.
  if (v->type_ == kYName && v->valueType_ == kYUndefined) return v->size_;
  return v->size();
}

// The result may point into the variable's own storage or into a ring slot, so copy it if it has
// to outlast a write or many further reads. Nested too deep, it is an empty text.
const char* YVariable::text(int32_t* length) {
  DepthGuard guard;
  int32_t n = 0;
  const char* p = "";
  if (guard.ok) p = textAt(&n);
  if (length) *length = n;
  return p;
}

namespace {
// Quote removal for a text held by a variable (its value text or its word):
// the shortened copy is kept in `cache` until that text changes.
const char* stripHeld(char*& cache, const char* p, int32_t* length) {
  int32_t n = *length;
  if (scriptError != 0 || n <= 0 || (p[0] != '\'' && p[0] != '"' && p[0] != '`')) return p;
  if (p[0] == '`') {
    *length = n - 1;
    return p + 1;
  }
  int32_t m = n >= 2 ? n - 2 : 0;
  // The cache is reused without comparing it to p. It stays right because storeText and clearText
  // free stripped_, and setName frees strippedName_.
  if (!cache) {
    cache = static_cast<char*>(std::malloc(static_cast<size_t>(m) + 1));
    std::memcpy(cache, p + 1, static_cast<size_t>(m));
    cache[m] = '\0';
  }
  *length = m;
  return cache;
}
}  // namespace

const char* YVariable::strippedOwn(const char* p, int32_t* length) { return stripHeld(stripped_, p, length); }

// Names never change, so neither does the copy of the word.
const char* YVariable::strippedName(int32_t* length) { return stripHeld(strippedName_, nameOrEmpty(), length); }

// Names and literals return their stored text without a copy; substrings, expressions and the
// random digit are evaluated and go through the ring. An element passes on to its variable.
const char* YVariable::textAt(int32_t* length) {
  YVariable* v = target();
  const char* p;
  int32_t n;
  switch (v->type_) {
    case kYName:
      if (v->valueType_ == kYUndefined) {
        n = v->nameLength_;
        p = v->strippedName(&n);
      } else {
        v->materialize();
        n = v->text_ ? v->textLength_ : 0;
        p = v->text_ ? v->strippedOwn(v->text_, &n) : "";
      }
      *length = n;
      return p;
    case kYLiteral:
      if (!(v->nameLength_ > 0 && v->name_[0] == '?')) {
        n = std::clamp(v->size_, 0, v->nameLength_);
        p = v->strippedName(&n);
        *length = n;
        return p;
      }
      break;
    case kYElement: {
      int32_t index = v->elementIndex();
      YVariable* e = theHeap.at(index);
      // Refusing another element here keeps a reference from leading to itself.
      if (!e || e == v || e->type_ == kYElement) {
        *length = 0;
        return "";
      }
      return e->text(length);
    }
    case kYSubstring:
    case kYExpression:
      break;
    default:
      RVAR_ASSERT(kYUntyped != v->type_);
      *length = 0;
      return "";
  }
  // Evaluated kinds: evaluate first, take a result slot afterwards.
  char local[kYBufferSize];
  int32_t r = v->evaluateInto(local);
  n = r < 0 ? -r : static_cast<int32_t>(std::strlen(local));
  char* b = ringBuffer();
  std::memcpy(b, local, static_cast<size_t>(n) + 1);
  p = stripQuotes(b, &n, true);
  *length = n;
  return p;
}

int32_t YVariable::evaluate(char* buffer) {
  DepthGuard guard;
  if (!guard.ok) {
    buffer[0] = '\0';
    return 0;
  }
  return target()->evaluateInto(buffer);
}

// Fills a buffer of kYBufferSize bytes, cutting longer texts. The result is 0 for a
// zero-terminated text, -1 for the single random digit, and for an element the table index of its
// variable when there is one.
int32_t YVariable::evaluateInto(char* buffer) {
  switch (type_) {
    case kYName:
      if (valueType_ == kYUndefined) copyBounded(buffer, nameOrEmpty(), nameLength_);
      else {
        materialize();
        copyBounded(buffer, text_ ? text_ : "", text_ ? textLength_ : 0);
      }
      return 0;
    case kYLiteral: {
      if (nameLength_ > 0 && name_[0] == '?') {
        buffer[0] = static_cast<char>('0' + platform::nextRandom() % 10);
        buffer[1] = '\0';
        return -1;
      }
      int32_t n = std::clamp(size_, 0, nameLength_);
      if (n > 0 && (name_[0] == '\'' || name_[0] == '"')) {
        copyBounded(buffer, name_ + 1, n >= 2 ? n - 2 : 0);
      } else {
        copyBounded(buffer, nameOrEmpty(), n);
      }
      return 0;
    }
    case kYExpression:
      // If the expression cannot be evaluated, its own source text is the result.
      if (evaluateExpression(buffer) != 0) copyBounded(buffer, nameOrEmpty(), nameLength_);
      return 0;
    case kYElement: {
      int32_t index = elementIndex();
      YVariable* e = theHeap.at(index);
      if (!e || e == this || e->type_ == kYElement) {
        buffer[0] = '\0';
        return 0;
      }
      e->evaluate(buffer);
      return index > 0 ? index : 0;
    }
    case kYSubstring: {
      buffer[0] = '\0';
      if (!indices_ || indexCount_ < 3 || size_ < 1 || size_ > 2) return 0;
      YVariable* base = theHeap.at(indices_[0]);
      if (!base) return 0;
      int32_t b = 0, c = 0;
      bool hasStart = true;
      if (size_ == 1) {
        YVariable* vb = theHeap.at(indices_[1]);
        b = vb ? vb->integer() : 0;
      } else {
        YVariable* vc = theHeap.at(indices_[2]);
        c = vc ? vc->integer() : 0;
        if (indices_[1] == -1) hasStart = false;
        else {
          YVariable* vb = theHeap.at(indices_[1]);
          b = vb ? vb->integer() : 0;
        }
      }
      int32_t L;
      // The indices are read before the base, whose text may sit in a ring slot that further reads
      // could overwrite.
      const char* s = base->text(&L);
      // Positions count from 1. For "abcdef", start 2 and count 3 give "bcd", start 4 alone gives
      // "def", and count 2 without a start gives the last two, "ef". A start past the end leaves
      // an empty text.
      int32_t from = 0, count = 0;
      if (size_ == 1) {
        if (b <= L) {
          from = std::max(b, 1) - 1;
          count = L - from;
        }
      } else {
        c = std::clamp(c, 0, L);
        if (!hasStart) {
          from = L - c;
          count = c;
        } else if (b <= L) {
          from = std::max(b, 1) - 1;
          count = std::min(c, L - from);
        }
      }
      copyBounded(buffer, s + from, count);
      return 0;
    }
    default:
      RVAR_ASSERT(kYUntyped != type_);
      buffer[0] = '\0';
      return 0;
  }
}

void YVariable::textInto(char* buffer) {
  int32_t r = evaluate(buffer);
  if (r > 0) {
    YVariable* e = theHeap.at(r);
    if (e) e->evaluate(buffer);
  }
}

// Swaps an element reference for its variable. In all other cases it returns this, not the end of
// an alias chain.
YVariable* YVariable::resolved() {
  YVariable* v = target();
  if (v->type_ == kYElement) {
    YVariable* e = v->elementVariable();
    if (e && e->type_ != kYElement) return e;
  }
  return this;
}

// An element reference's text already is its element variable's text.
const char* YVariable::resolvedText(int32_t* length) { return text(length); }

QXScriptableObject* YVariable::object() {
  YVariable* v = target();
  if (v->type_ == kYName) return v->valueType_ == kYObject ? v->value_.object : nullptr;
  if (v->type_ == kYElement) {
    YVariable* e = v->elementVariable();
    if (e && e != v && e->type_ == kYName && e->valueType_ == kYObject) return e->value_.object;
  }
  return nullptr;
}

QXScriptableObject* YVariable::objectOf() {
  YVariable* v = target();
  if (v->type_ == kYName || v->type_ == kYElement) return object();
  char buffer[kYBufferSize];
  // Evaluated for its effects only, such as drawing a random digit; these types hold no object.
  evaluate(buffer);
  return nullptr;
}

double YVariable::number() {
  YVariable* v = target();
  if (v->type_ == kYName || v->type_ == kYLiteral) {
    if (v->valueType_ == kYInteger) return v->value_.integer;
    if (v->valueType_ == kYDouble) return v->value_.real;
    return 0.0;
  }
  int32_t n;
  const char* t = text(&n);
  return parseDouble(t, static_cast<size_t>(n));
}

int32_t YVariable::integer() {
  YVariable* v = target();
  if (v->type_ == kYName || v->type_ == kYLiteral) {
    if (v->valueType_ == kYInteger) return v->value_.integer;
    if (v->valueType_ == kYDouble) {
      double d = v->value_.real;
      double f = std::floor(d), c = std::ceil(d);
      // Rounds to the nearest whole number, with ties going down: 2.5 gives 2 and -2.5 gives -3.
      return truncateToInt(d - f <= c - d ? f : c);
    }
    return 0;
  }
  int32_t n;
  const char* t = text(&n);
  // Here the text is cut, not rounded: an expression reading "2.6" gives 2, while a variable
  // holding 2.6 gives 3.
  return parseInt(t, static_cast<size_t>(n));
}

// Turns a reference such as a.i, with i being 3, into the name "a.3" and looks that up. The tables
// tried first save building the name. 0 means that there is no element.
int32_t YVariable::elementIndex(bool create) {
  DepthGuard guard;
  if (!guard.ok || type_ != kYElement) return 0;
  // a.i with i an integer: the same value always names the same variable
  // (names are never removed), so the answer is kept in the base's table.
  // (A base's table is made for the text before the first dot.)
  const char* dot = elements_ ? name_ + elements_->baseLength
                              : static_cast<const char*>(std::memchr(name_, '.', static_cast<size_t>(nameLength_)));
  const YVariable* key = nullptr;  // a plain text index word
  if (size_ == 1 && indexCount_ >= 1) {
    YVariable* part = theHeap.at(indices_[0]);
    YVariable* pv = part ? part->target() : nullptr;
    const char* t;
    int32_t n;
    // Only an integer without a stored text will do. One that was set from "07" reads as 07 and
    // names a.07, not a.7.
    if (pv && pv->type_ == kYName && pv->valueType_ == kYInteger && pv->lazyText_) {
      if (!elements_ && dot) elements_ = theHeap.elementTable(name_, static_cast<int32_t>(dot - name_));
      if (elements_)
        if (const YElementSlot* s = elements_->at(pv->value_.integer); s && s->index)
          return static_cast<int32_t>(s->index);
    } else if (dot && keyText(part, &t, &n)) {
      if (!elements_) elements_ = theHeap.elementTable(name_, static_cast<int32_t>(dot - name_));
      // The last element this word stood for, while the key names it still.
      if (keyAt_ && theHeap.isTextElement(elements_, keyAt_, t, n)) return keyAt_;
      if (const int32_t known = theHeap.textElement(elements_, t, n)) return keyAt_ = known;
      // Kept so that the index found by name can be noted for this key at the end.
      key = part;
    }
  } else if (size_ == 2 && indexCount_ >= 2) {
    int32_t i, j;
    if (!elements_ && dot && indexInteger(indices_[0], &i) && indexInteger(indices_[1], &j))
      elements_ = theHeap.elementTable(name_, static_cast<int32_t>(dot - name_));
    if (const YElementSlot* s = tabledSlot()) return static_cast<int32_t>(s->index);
  }
  char small[kYBufferSize];
  std::string big;
  char* out = small;
  int32_t cap = kYBufferSize;
  int32_t len = 0;
  // Writes to the stack buffer until a piece does not fit, then moves everything to the string.
  // out, cap and len describe whichever buffer is in use.
  auto put = [&](const char* s, int32_t n) {
    if (len + n > cap) {
      big.assign(out, static_cast<size_t>(len));
      big.append(s, static_cast<size_t>(n));
      big.reserve(big.size() * 2);
      out = big.data();
      cap = static_cast<int32_t>(big.capacity());
      len = static_cast<int32_t>(big.size());
      // Makes the whole capacity part of the string, so later pieces can be copied in directly.
      big.resize(static_cast<size_t>(cap));
      out = big.data();
      return;
    }
    std::memcpy(out + len, s, static_cast<size_t>(n));
    len += n;
  };
  put(name_, dot ? static_cast<int32_t>(dot - name_) : nameLength_);
  for (int32_t i = 0; i < indexCount_ && i < size_; ++i) {
    YVariable* part = theHeap.at(indices_[i]);
    if (!part) continue;
    YVariable* pv = part->target();
    if (pv->type_ == kYName && pv->valueType_ == kYInteger && pv->lazyText_) {
      char digits[32];
      int32_t k = formatInt(digits, pv->value_.integer);
      put(".", 1);
      put(digits, k);
      continue;
    }
    int32_t n;
    const char* t = part->text(&n);
    // An empty index adds no dot either: a.i.j with i being 3 and j empty names a.3.
    if (n <= 0) continue;
    put(".", 1);
    put(t, n);
  }
  // A new name variable base.N joins its base's table (YHeap::store).
  const int32_t index = create ? theHeap.intern(out, len, kYName) : std::max(0, theHeap.internFind(out, len, kYName));
  const char* t;
  int32_t n;
  if (index > 0 && key && keyText(key, &t, &n)) {
    theHeap.noteTextElement(elements_, t, n, index);
    keyAt_ = index;
  }
  return index;
}

// Null means only that the quick tables do not know the element; elementIndex may still find or
// create it. Nothing is created here.
YVariable* YVariable::keyedElement() {
  // elementIndex's way for a text key, where it finds what it knows.
  if (type_ != kYElement || size_ != 1 || indexCount_ < 1 || !elements_ || DepthGuard::depth >= 400) return nullptr;
  const char* t;
  int32_t n;
  if (!keyText(theHeap.at(indices_[0]), &t, &n)) return nullptr;
  if (keyAt_ && theHeap.isTextElement(elements_, keyAt_, t, n)) return theHeap.at(keyAt_);
  const int32_t known = theHeap.textElement(elements_, t, n);
  if (!known) return nullptr;
  keyAt_ = known;
  return theHeap.at(known);
}

// The text returned is the variable's own storage, good only until that variable is written.
bool YVariable::keyText(const YVariable* part, const char** text, int32_t* length) {
  if (!part || part->type_ != kYName || part->mode_ == kYAlias || part->valueType_ != kYText || part->lazyText_ ||
      !part->text_ || part->textLength_ <= 0 || !isPlainText(part->text_, part->textLength_))
    return false;
  *text = part->text_;
  *length = part->textLength_;
  return true;
}

// Finds the slot for one or two integer indices and makes a compact one if there is none. Both
// indices must lie from 0 to kLimit - 1; null tells the caller to go by name instead.
YElementSlot* YVariable::newElementSlot() {
  if (type_ != kYElement || mode_ == kYAlias || indexCount_ < size_ || DepthGuard::depth >= 400) return nullptr;
  int32_t n, i = 0;
  if (size_ == 1) {
    if (!indexInteger(indices_[0], &n)) return nullptr;
  } else if (size_ == 2) {
    if (!indexInteger(indices_[0], &i) || !indexInteger(indices_[1], &n) || i < 0 || i >= YElementTable::kLimit)
      return nullptr;
  } else {
    return nullptr;
  }
  if (n < 0 || n >= YElementTable::kLimit) return nullptr;
  if (!elements_) {
    const char* dot = static_cast<const char*>(std::memchr(name_, '.', static_cast<size_t>(nameLength_)));
    if (!dot) return nullptr;
    elements_ = theHeap.elementTable(name_, static_cast<int32_t>(dot - name_));
    if (!elements_) return nullptr;
  }
  YElementTable* table = elements_;
  // For two indices the first picks a row and the second the slot in it: a.i.j with 2 and 5 is
  // slot 5 of row 2.
  if (size_ == 2) {
    table = elements_->row(i);
    if (!table) table = theHeap.elementRow(elements_, i);
    if (!table) return nullptr;
  }
  if (YElementSlot* s = table->at(n); s && s->index) return s;
  // The table holds every name variable base.N there is: none has this name.
  return theHeap.newCompactElement(table, n);
}

bool YVariable::prepareStore(YVariable* word, YVariable* value, YQuickElement* out) {
  if (!word || !value || word->type_ != kYElement || word->size_ < 1 || word->size_ > 2 ||
      word->indexCount_ < word->size_)
    return false;
  YVariable* index = theHeap.at(word->indices_[0]);
  if (!index) return false;
  out->target = word;
  out->element = value;
  out->index = index;
  return true;
}

bool YVariable::copyPlainText(YVariable* target, YVariable* source) {
  // plainAssignment's copy of a plain text that names no class.
  const char* t;
  int32_t n;
  // Returns before writing, so on false the target is unchanged.
  if (!source->plainText(&t, &n) || std::memchr(t, 0, static_cast<size_t>(n)) || QXSR::exists(t, static_cast<size_t>(n)))
    return false;
  if (target != source) target->setText(t, n);
  return true;
}

bool YVariable::runVariableStore(const YQuickElement& q, YQuickAssign& value, YVariable* e) {
  // plainAssignment into an element that is a variable (the table's, or a
  // text key's the base's table knows): a numeric expression run by the
  // quick kinds of assignments with that variable as their target.
  if (q.target->mode_ == kYAlias || q.element->type_ != kYExpression || !value.expression) return false;
  const bool keyed = !e;
  if (keyed) e = q.target->keyedElement();
  if (!e || e->type_ != kYName || e->mode_ != kYOwner || e->valueType_ == kYObject) return false;
  // Integers first for a text key: its terms are usually keyed elements too
  // (expressionInteger takes them, runQuickPair's integers do not).
  int64_t w;
  // The bounds lie inside int32_t, so the cast loses nothing.
  if (keyed && expressionInteger(value, &w) && w >= -2000000000 && w <= 2000000000) {
    scriptError = 0;
    e->storeIntegerText(static_cast<int32_t>(w));
    return true;
  }
  // value keeps this target after the call.
  value.target = e;
  return runQuick(value);
}

bool YVariable::prepareCopy(YVariable* word, YVariable* value, YQuickElement* out) {
  if (!word || !value || word->type_ != kYName || value->type_ != kYName) return false;
  out->target = word;
  out->element = value;
  // A copy between plain names has no index word, and null stands for that.
  out->index = nullptr;
  return true;
}

bool YVariable::prepareElement(YVariable* word, YVariable* value, YQuickElement* out) {
  if (!word || !value || word->type_ != kYName || value->type_ != kYElement || value->size_ != 1 ||
      value->indexCount_ < 1)
    return false;
  YVariable* index = theHeap.at(value->indices_[0]);
  if (!index) return false;
  out->target = word;
  out->element = value;
  out->index = index;
  return true;
}


// ---------------------------------------------------------------------------
// setTextOf: setText(source->text()) without detours through texts.

void YVariable::setTextOf(YVariable* source) {
  if (!source) return;
  YVariable* src = source->target();
  if (src->type_ == kYElement) {
    YVariable* e = src->elementVariable();
    // An element without a usable variable reads as an empty text, so that is what gets stored.
    if (!e || e == src || e->type_ == kYElement) {
      setText("", 0);
      return;
    }
    source = e;  // an element reads as its element variable
    src = e->target();
  }
  if (src->type_ == kYName && (src->valueType_ == kYInteger || src->valueType_ == kYDouble) && src->textExact_) {
    // setText of a number's own text gives back the same number and text.
    YVariable* d = textTarget();
    if (!d || d == src) return;
    if (src->lazyText_ && src->valueType_ == kYInteger) {
      d->storeIntegerText(src->value_.integer);
    } else if (!src->lazyText_ && src->text_) {
      // Copies the text as it is written, so "007" stays "007" with the number 7 beside it.
      d->storeNumberText(src->text_, src->textLength_, src->valueType_, src->value_.real, src->value_.integer);
    } else if (src->lazyText_) {
      d->storeReadBack(src->value_.real);  // textExact_: the value reads back from its text
    } else {
      int32_t n;
      const char* t = src->text(&n);
      d->setText(t, n);
    }
    return;
  }
  if (src->type_ == kYLiteral && (src->valueType_ == kYInteger || src->valueType_ == kYDouble) &&
      src->size_ == src->nameLength_ && src->nameLength_ > 0 && src->name_[0] != '?') {
    // A number word reads as itself, and its number is what its text parses to.
    if (YVariable* d = textTarget())
      d->storeNumberText(src->name_, src->nameLength_, src->valueType_, src->value_.real, src->value_.integer);
    return;
  }
  if (src->type_ == kYExpression) {
    double number;
    if (src->numericResult(&number)) {
      storeNumberResult(number);
      return;
    }
    int32_t value, n;
    double real;
    const char* t;
    // 1 stands for an integer and 2 for a whole number kept as a double; anything else is a text
    // in t and n.
    switch (src->expressionResult(&value, &real, &t, &n)) {
      case 1:
        if (YVariable* d = textTarget()) d->storeIntegerText(value);
        return;
      case 2:
        if (YVariable* d = textTarget()) d->storeIntegralDouble(real);
        return;
      default:
        setText(t, n);
        return;
    }
  }
  int32_t n;
  const char* t = source->text(&n);
  setText(t, n);
}

// Nothing is parsed here: the caller vouches that the number is what the text reads as.
void YVariable::storeNumberText(const char* text, int32_t length, int32_t valueType, double real, int32_t integer) {
  if (valueType_ == kYObject) releaseObject();
  storeText(text, length);
  keepNumberBesideText(length, valueType, real, integer);
}

bool YVariable::integerTextOf(double value, int32_t* i) {
  // storeNumberResult's first way, into storeIntegerText's lazily kept integer.
  return doubleToInt(value, i) && *i >= -999999999;
}

// Tries the cheap forms first: an integer, then a value rounded to 15 digits, then a whole double.
// Only what is left is formatted and parsed as text.
void YVariable::storeNumberResult(double value) {
  // As setText with the number's "%.15g" text.
  int32_t i;
  if (doubleToInt(value, &i)) {
    YVariable* d = type_ == kYName && mode_ == kYOwner ? this : textTarget();
    if (d) d->storeIntegerText(i);
    return;
  }
  double shown;
  if (roundTo15Quick(value, &shown)) {
    // shown is below 1e15 and, when value is a whole number, value itself.
    if (static_cast<double>(static_cast<int64_t>(shown)) != shown) {
      setShownDouble(shown);
      return;
    }
    // The digits before the point only: a whole number text.
    value = shown;
    // Rounding may have made the value whole: 2.9999999999999996 shows as 3 and is stored as the
    // integer 3.
    if (doubleToInt(value, &i)) {
      if (YVariable* d = textTarget()) d->storeIntegerText(i);
      return;
    }
  }
  // Below 1e15 a whole number prints with all its digits and no exponent. 1e20 would print as
  // "1e+20" and takes the text way below.
  if (std::fabs(value) < 1e15 && std::floor(value) == value) {
    if (YVariable* d = textTarget()) d->storeIntegralDouble(value);
    return;
  }
  char buf[32];
  int32_t n = formatDouble(buf, value);
  setText(buf, n);
}

// Only for values that survive their 15-digit text, since no rounding is done here.
void YVariable::storeReadBack(double value) {
  int32_t i;
  if (doubleToInt(value, &i)) storeIntegerText(i);
  else storeShownDouble(value);
}

void YVariable::setShownDouble(double value) {
  // The way setText goes with a number text.
  if (mode_ == kYReference && name_) return;
  if (type_ != kYName) return;
  if (mode_ == kYAlias && link_ != 0) {
    YVariable* t = theHeap.at(link_);
    if (t && t != this) {
      // Stops a ring of aliases, as in setText.
      DepthGuard guard;
      if (guard.ok) t->setShownDouble(value);
    }
    return;
  }
  storeShownDouble(value);
}

