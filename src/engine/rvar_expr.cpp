// Expressions: the compiler (code written backwards into a small buffer) and
// the evaluator (working values on the C stack, no heap allocation).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/qxscriptable.h"
#include "engine/rvar.h"
#include "engine/rvar_internal.h"
#include "engine/rvar_quick.h"

using namespace rvar;

int scriptError = 0;

void clearPendingScriptError() { scriptError = 0; }

namespace {

constexpr const char kSumOps[] = "+-<>=#";
constexpr const char kProductOps[] = "*/\\%@^!";
constexpr const char kPrefixOps[] = "`~$";
const char kObjectText[2] = {kYObjectMark, '\0'};

// Operator classes by byte: bit 1 sum, 2 product, 4 prefix, 8 needs numbers.
struct OperatorTable {
  uint8_t bits[256] = {};
  constexpr OperatorTable() {
    for (const char* p = kSumOps; *p; ++p) bits[static_cast<unsigned char>(*p)] |= 1;
    for (const char* p = kProductOps; *p; ++p) bits[static_cast<unsigned char>(*p)] |= 2;
    for (const char* p = kPrefixOps; *p; ++p) bits[static_cast<unsigned char>(*p)] |= 4;
    for (const char* p = "-*/\\%^"; *p; ++p) bits[static_cast<unsigned char>(*p)] |= 8;
  }
};
constexpr OperatorTable kOperators;
inline uint8_t classOf(char c) { return kOperators.bits[static_cast<unsigned char>(c)]; }
inline bool isIn(const char* set, char c) {
  uint8_t bit = set == kSumOps ? 1 : set == kProductOps ? 2 : 4;
  return (classOf(c) & bit) != 0;
}
inline bool isPrefix(char c) { return (classOf(c) & 4) != 0; }
inline bool isOperator(char c) { return (classOf(c) & 7) != 0; }
inline bool needsNumbers(char c) { return (classOf(c) & 8) != 0; }
inline void fail(int code) {
  if (scriptError == 0) scriptError = code;
}

// ---------------------------------------------------------------------------
// Compiler state: code is written backwards from the end of exprBuffer, whose
// last byte stays NUL.

char exprBuffer[kYBufferSize];
char* codeCursor = exprBuffer + kYBufferSize - 1;
int16_t termList[kYBufferSize];
int32_t termCount = 0;

// One piece of a split.
struct YExpression {
  char op;
  const char* start;
  int32_t length;
};
constexpr int kPoolSize = 512;
YExpression piecePool[kPoolSize];
int32_t livePieces = 0;

void emit(char c) {
  if (codeCursor <= exprBuffer) {
    fail(2);  // more code than the buffer holds
    return;
  }
  *--codeCursor = c;
}

enum Level { kSum, kProduct, kPrimary };
void compilePiece(Level level, const YExpression& piece);

// Splits text at the operators of one class and compiles the parts.
void splitExpression(const char* text, int32_t length, const char* ops, Level next) {
  int32_t depth = 0;
  char quote = 0;
  const int32_t base = livePieces;
  int32_t pieceStart = 0;
  char prevOp = 0;
  bool overflow = false;
  auto addPiece = [&](int32_t from, int32_t to, char endingOp) {
    int32_t n = to - from;
    if (n > 0) {
      if (livePieces >= kPoolSize) {
        overflow = true;
        return;
      }
      piecePool[livePieces++] = YExpression{prevOp, text + from, n};
    } else if (prevOp != 0) {
      fail(3);
    } else if (from == 0 && endingOp != 0 && !isPrefix(endingOp)) {
      emit('z');
    }
  };
  for (int32_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      if (!quote) quote = c;
      else if (quote == c) quote = 0;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) fail(1);
    }
    if (!quote && depth == 0 && isIn(ops, c)) {
      addPiece(pieceStart, i, c);
      prevOp = c;
      pieceStart = i + 1;
    }
  }
  if (depth != 0 || quote) {
    fail(1);
    livePieces = base;
    return;
  }
  if (length - pieceStart > 0) addPiece(pieceStart, length, 0);
  if (overflow) fail(2);
  // A prefix operator stands only before the one term of its piece.
  if (next == kPrimary && livePieces - base > 1) fail(3);
  if (scriptError == 0) {
    for (int32_t k = base; k < livePieces && scriptError == 0; ++k) {
      char* before = codeCursor;
      compilePiece(next, piecePool[k]);
      if (codeCursor == before && scriptError == 0) fail(3);  // a piece of operators only
    }
  }
  livePieces = base;
}

void compileSumPiece(const YExpression& piece) {
  splitExpression(piece.start, piece.length, kProductOps, kProduct);
  if (piece.op) {
    emit(piece.op);
    emit('s');
  }
}

void compileProductPiece(const YExpression& piece) {
  splitExpression(piece.start, piece.length, kPrefixOps, kPrimary);
  if (piece.op) {
    emit(piece.op);
    emit('s');
  }
}

void compileTerm(const char* text, int32_t length) {
  if (termCount >= kYBufferSize) {
    fail(2);
    return;
  }
  int32_t index = theHeap.findOrCreate(text, length, nullptr);
  termList[termCount++] = static_cast<int16_t>(index >= 0 && index <= INT16_MAX ? index : -1);
  emit('t');
}

void compilePrimaryPiece(const YExpression& piece) {
  if (piece.start[0] == '(') {
    if (piece.length >= 2 && piece.start[piece.length - 1] == ')') {
      if (piece.length == 2) fail(1);  // "()" holds no operand
      else splitExpression(piece.start + 1, piece.length - 2, kSumOps, kSum);
    } else {
      fail(1);
      compileTerm(piece.start, piece.length);
    }
  } else {
    compileTerm(piece.start, piece.length);
  }
  if (piece.op) {
    emit(piece.op);
    emit('s');
  }
}

void compilePiece(Level level, const YExpression& piece) {
  switch (level) {
    case kSum:
      compileSumPiece(piece);
      break;
    case kProduct:
      compileProductPiece(piece);
      break;
    case kPrimary:
      compilePrimaryPiece(piece);
      break;
  }
}

bool onlyOperators(const char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (!isOperator(text[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Working values

int dollarDepth = 0;
int dollarWork = 0;  // "$" operations under the outermost one

}  // namespace

struct YWork {
  int32_t vt = kYUndefined;
  union {
    QXScriptableObject* obj;
    int32_t i;
    double d;
  };
  const char* ext = nullptr;  // raw text held elsewhere (stable while evaluating)
  int32_t len = -1;           // raw text length; -1: not made yet
  char buf[kYBufferSize];

  YWork() : d(0.0) {}

  bool isNumber() const { return vt == kYInteger || vt == kYDouble; }
  double number() const { return vt == kYInteger ? static_cast<double>(i) : d; }

  void setInt(int32_t v) {
    vt = kYInteger;
    i = v;
    ext = nullptr;
    len = -1;
  }
  void setNumber(double v) {
    int32_t k;
    if (doubleToInt(v, &k)) {
      setInt(k);
      return;
    }
    vt = kYDouble;
    d = v;
    ext = nullptr;
    len = -1;
  }
  void setObject(QXScriptableObject* o) {
    vt = kYObject;
    obj = o;
    ext = kObjectText;
    len = 1;
  }
  void setText(const char* t, int32_t n) {
    if (n < 0) n = 0;
    if (n > kYBufferSize - 1) n = kYBufferSize - 1;
    if (n > 0 && t != buf) std::memmove(buf, t, static_cast<size_t>(n));
    buf[n] = '\0';
    ext = nullptr;
    len = n;
    if (n > 0 && isNumberStart(buf[0])) {
      double v = parseDouble(buf, static_cast<size_t>(n));
      int32_t k;
      if (n <= 10 && doubleToInt(v, &k)) {
        vt = kYInteger;
        i = k;
      } else {
        vt = kYDouble;
        d = v;
      }
    } else {
      vt = kYText;
    }
  }
  const char* raw(int32_t* n) {
    if (len < 0) {
      ext = nullptr;
      if (vt == kYInteger) len = formatInt(buf, i);
      else if (vt == kYDouble) len = formatDouble(buf, d);
      else {
        buf[0] = '\0';
        len = 0;
      }
    }
    *n = len;
    return ext ? ext : buf;
  }
  const char* text(int32_t* n) {
    const char* p = raw(n);
    return stripQuotes(p, n, false);
  }
};

struct YEval {
  const char* p;
  const char* end;
  const int16_t* terms;
  int32_t remaining;
  int32_t depth;

  static void copyNumber(YWork& w, YVariable* v) {
    w.vt = v->valueType_;
    if (w.vt == kYInteger) w.i = v->value_.integer;
    else w.d = v->value_.real;
    if (v->lazyText_) {
      w.ext = nullptr;
      w.len = -1;
    } else {
      w.ext = v->text_ ? v->text_ : "";
      w.len = v->text_ ? v->textLength_ : 0;
    }
  }
  static bool termNumber(YVariable* term, double* out);
  // True when reading the word (depth 0: and its index words) draws no
  // random digit.
  static bool readsTheSame(const YVariable* v, int depth);
  // The variable a term reads from: an alias's target, an element's
  // variable (null when it is not known or is no name).
  [[gnu::always_inline]] static inline YVariable* termSource(YVariable* term);
  // termNumber and termText of such a variable.
  static bool sourceNumber(YVariable* src, double* out);
  // termNumber; when the term reads as a variable but not as a number,
  // false with that variable through source (else null).
  static bool termRead(YVariable* term, double* out, YVariable** source);
  [[gnu::always_inline]] static inline bool sourceText(YVariable* src, const char** text, int32_t* length);
  // l op r on two texts, op a comparison: 1 or 0 through out.
  // l op r on two such variables, op a comparison: true with the result.
  [[gnu::always_inline]] static inline bool compareSources(YVariable* l, YVariable* r, char op, double* out);
  // The text a term gives an operator when it reads as a plain text (not a
  // number, no quote to remove, shorter than a working value's buffer);
  // false otherwise.
  [[gnu::always_inline]] static inline bool termText(YVariable* term, const char** text, int32_t* length);
  // runQuick of a longer expression (op 0).
  static bool runSteps(const YQuickAssign& q);
  [[gnu::noinline]] static bool runAnySteps(const YQuickAssign& q);
  // The number of a prepared longer expression (op 0) whose terms read as
  // numbers now; false (nothing changed) otherwise.
  static bool quickValue(const YQuickAssign& q, double* out);
  // The finite result v of a prepared assignment stored as storeNumberResult
  // stores it into its owner-name target; false (nothing changed) when not finite.
  static bool storeResult(const YQuickAssign& q, double v);
  // The same on integers only (see integerOperator); false (nothing
  // changed) when a term or a step leaves the integers.
  static bool integerValue(const YQuickAssign& q, int64_t* out);
  static int64_t integerOf(const YVariable* v) { return v->value_.integer; }
  static bool lazyExact(YVariable* v) { return v->lazyText_ && v->textExact_; }
  static bool literalCopyable(YVariable* src) {
    return (src->valueType_ == kYInteger || src->valueType_ == kYDouble) && src->nameLength_ < kYBufferSize &&
           src->size_ == src->nameLength_;
  }
  static double numberOf(YVariable* v) { return v->numberField(); }
  static bool numberCopyable(YVariable* v) {
    return (v->valueType_ == kYInteger || v->valueType_ == kYDouble) && v->textExact_ &&
           (v->lazyText_ || (v->text_ && v->textLength_ < kYBufferSize));
  }

  // YVariable::assign onto a nameless working value.
  static void assignFrom(YWork& w, YVariable* term) {
    YVariable* src = term->target();
    switch (src->type_) {
      case kYElement: {
        if (const YElementSlot* s = src->tabledSlot(); s && s->compact() && s->defined) {
          w.vt = kYInteger;  // copyNumber of a lazily kept integer
          w.i = s->integer;
          w.ext = nullptr;
          w.len = -1;
          return;
        }
        YVariable* e = src->elementVariable();
        if (!e || e == src || e->type_ == kYElement) {
          w.setText("", 0);
          return;
        }
        YVariable* et = e->target();
        if (et->type_ == kYName && et->valueType_ == kYObject && et->value_.object) {
          w.setObject(et->value_.object);
          return;
        }
        if (et->type_ == kYName && numberCopyable(et)) {
          copyNumber(w, et);
          return;
        }
        if (et->lazyText_) et->materialize();
        int32_t n;
        const char* t = e->text(&n);
        w.setText(t, n);
        return;
      }
      case kYName:
        if (src->valueType_ == kYObject && src->value_.object) {
          w.setObject(src->value_.object);
          return;
        }
        if (numberCopyable(src)) {
          copyNumber(w, src);
          return;
        }
        if (src->lazyText_) src->materialize();  // a number whose text reads back differently
        if (src->valueType_ == kYUndefined) w.setText(src->nameOrEmpty(), src->nameLength_);
        else if (src->text_) w.setText(src->text_, src->textLength_);
        else w.setText("", 0);
        return;
      case kYLiteral:
        if (literalCopyable(src)) {
          w.vt = src->valueType_;
          if (w.vt == kYInteger) w.i = src->value_.integer;
          else w.d = src->value_.real;
          w.ext = src->nameOrEmpty();
          w.len = src->nameLength_;
          return;
        }
        [[fallthrough]];
      default: {
        int32_t r = src->evaluate(w.buf);
        w.setText(w.buf, r < 0 ? -r : static_cast<int32_t>(std::strlen(w.buf)));
        return;
      }
    }
  }

  static void applyOperator(YWork& result, char op, YWork& right, YWork& left) {
    if (scriptError) return;
    if (left.vt == kYObject && right.vt == kYObject) {
      result.setInt(0);
      return;
    }
    const bool numbers = left.isNumber() && right.isNumber();
    if (!numbers && needsNumbers(op)) {
      fail(7);
      return;
    }
    double l = 0.0, r = 0.0;
    if (numbers) {
      l = left.number();
      r = right.number();
    }
    auto compare = [&]() {
      int32_t ln, rn;
      const char* lt = left.text(&ln);
      const char* rt = right.text(&rn);
      int c = std::memcmp(lt, rt, static_cast<size_t>(std::min(ln, rn)));
      if (c == 0) c = ln < rn ? -1 : (ln > rn ? 1 : 0);
      return c;
    };
    switch (op) {
      case '+':
        if (numbers) {
          result.setNumber(l + r);
        } else {
          int32_t ln, rn;
          const char* lt = left.text(&ln);
          const char* rt = right.text(&rn);
          if (ln + rn >= kYBufferSize) {
            fail(2);
            return;
          }
          char joined[kYBufferSize];
          std::memcpy(joined, lt, static_cast<size_t>(ln));
          std::memcpy(joined + ln, rt, static_cast<size_t>(rn));
          result.setText(joined, ln + rn);
        }
        break;
      case '-':
        result.setNumber(l - r);
        break;
      case '<':
        result.setInt(numbers ? (l < r) : (compare() < 0));
        break;
      case '>':
        result.setInt(numbers ? (l > r) : (compare() > 0));
        break;
      case '=':
        result.setInt(numbers ? (l == r) : (compare() == 0));
        break;
      case '#':
        result.setInt(numbers ? (l != r) : (compare() != 0));
        break;
      case '*':
        result.setNumber(l * r);
        break;
      case '/':
        if (r * r < 0.00000001) fail(5);
        else result.setNumber(l / r);
        break;
      case '\\':
      case '%': {
        int32_t rt = truncateToInt(r);
        if (rt == 0) {
          fail(4);
          break;
        }
        int64_t lt = truncateToInt(l);
        result.setNumber(static_cast<double>(op == '\\' ? lt / rt : lt % rt));
        break;
      }
      case '^':
        if (l < 0 && r != std::floor(r)) fail(5);
        else result.setNumber(std::pow(l, r));
        break;
      case '@': {
        int32_t ln, rn;
        const char* lt = left.text(&ln);
        const char* rt = right.text(&rn);
        int32_t pos = 0;
        if (ln == 0) pos = 1;
        else
          for (int32_t k = 0; k + ln <= rn; ++k)
            if (std::memcmp(rt + k, lt, static_cast<size_t>(ln)) == 0) {
              pos = k + 1;
              break;
            }
        result.setInt(pos);
        break;
      }
      case '!':
        result.setInt(0);
        break;
      case '`': {
        int32_t n;
        const char* t = right.raw(&n);
        char quoted[kYBufferSize];
        quoted[0] = '`';
        int32_t m = std::min(n, kYBufferSize - 2);
        std::memcpy(quoted + 1, t, static_cast<size_t>(m));
        result.setText(quoted, m + 1);
        break;
      }
      case '~': {
        int32_t n;
        right.raw(&n);
        result.setInt(n);
        break;
      }
      case '$':
        dollar(result, right);
        break;
      default:
        fail(1);
        break;
    }
  }

  static void dollar(YWork& result, YWork& operand) {
    // Nested texts may name themselves again (x holding $x+$x): bound both
    // the depth and the total work, or one word could run for ever.
    if (dollarDepth == 0) dollarWork = 0;
    if (dollarDepth >= 16 || ++dollarWork > 4096) {
      fail(2);
      return;
    }
    int32_t n;
    const char* t = operand.text(&n);
    char word[kYBufferSize];
    n = std::min(n, kYBufferSize - 1);
    std::memcpy(word, t, static_cast<size_t>(n));
    word[n] = '\0';
    // The compiler's shared state belongs to whoever compiled last: keep it.
    char savedCode[kYBufferSize];
    std::memcpy(savedCode, exprBuffer, sizeof exprBuffer);
    char* savedCursor = codeCursor;
    int16_t savedTerms[kYBufferSize];
    std::memcpy(savedTerms, termList, sizeof termList);
    int32_t savedCount = termCount;

    theHeap.compileExpression(word, n);
    YVariable* v = nullptr;
    if (scriptError == 0) {
      if (YHeap::compiledCode()[0] == 's') v = theHeap.at(theHeap.intern(word, n, kYExpression));
      else if (YHeap::compiledTermCount() > 0) v = theHeap.at(YHeap::compiledTerm(0));
    }
    std::memcpy(exprBuffer, savedCode, sizeof exprBuffer);
    codeCursor = savedCursor;
    std::memcpy(termList, savedTerms, sizeof termList);
    termCount = savedCount;
    if (scriptError) return;
    if (!v) {
      result.setText("", 0);
      return;
    }
    ++dollarDepth;
    int32_t m;
    const char* vt = v->text(&m);
    --dollarDepth;
    result.setText(vt, m);
  }

  void eval(YWork& result) {
    if (++depth > 200 || p >= end) {
      fail(1);
      --depth;
      return;
    }
    char b = *p++;
    switch (b) {
      case 'z':
        result.setInt(0);
        break;
      case 't':
        if (remaining <= 0) {
          fail(1);
          break;
        }
        --remaining;
        if (YVariable* v = theHeap.at(terms[remaining])) assignFrom(result, v);
        else fail(1);
        break;
      case 's': {
        if (p >= end || !isOperator(*p)) {
          fail(1);
          break;
        }
        char op = *p++;
        YWork right;
        eval(right);
        if (isPrefix(op)) {
          applyOperator(result, op, right, right);
        } else {
          YWork left;
          eval(left);
          applyOperator(result, op, right, left);
        }
        break;
      }
      default:
        fail(1);
        break;
    }
    --depth;
  }

  static void run(YVariable* v, YWork& result) {
    if (v->type_ != kYExpression || !v->text_) {
      fail(1);
      return;
    }
    YEval e{v->text_, v->text_ + v->textLength_, v->indices_,
            std::min(v->size_, v->indexCount_), 0};
    e.eval(result);
  }
};

namespace {

// The number of a term that reads as a number without side effects, as
// YEval::assignFrom would copy it; false otherwise.
inline bool termNumber(YVariable* term, double* out) { return YEval::termNumber(term, out); }
}  // namespace

inline YVariable* YEval::termSource(YVariable* term) {
  YVariable* src = term->mode_ == kYAlias ? term->target() : term;
  if (src->type_ != kYElement) return src;
  // As assignFrom: the element variable, when there is one (none is made).
  YVariable* e = src->existingElement();
  if (!e || e == src || e->type_ == kYElement) return nullptr;
  src = e->target();
  return src->type_ == kYName ? src : nullptr;
}

bool YEval::sourceNumber(YVariable* src, double* out) {
  if (src->type_ == kYName) {
    if (!numberCopyable(src)) return false;
  } else if (src->type_ != kYLiteral || !literalCopyable(src)) {
    return false;
  }
  *out = numberOf(src);
  return true;
}

inline bool YEval::sourceText(YVariable* src, const char** text, int32_t* length) {
  const char* t;
  int32_t n;
  if (src->type_ == kYName && src->valueType_ == kYText && src->text_ && !src->lazyText_) {
    t = src->text_;
    n = src->textLength_;
  } else if (src->type_ == kYName && src->valueType_ == kYUndefined && src->name_) {
    t = src->name_;
    n = src->nameLength_;
  } else if (src->type_ == kYLiteral && src->valueType_ == kYText && src->name_ && src->size_ == src->nameLength_ &&
             src->nameLength_ >= 2 && (src->name_[0] == '\'' || src->name_[0] == '"')) {
    t = src->name_ + 1;  // as evaluate gives it
    n = src->nameLength_ - 2;
  } else {
    return false;
  }
  if (!isPlainText(t, n)) return false;
  *text = t;
  *length = n;
  return true;
}

bool YVariable::prepareText(YVariable* word, YVariable* value, YQuickAssign* out) {
  if (!word || !value || word->type_ != kYName || value->type_ != kYLiteral || value->mode_ == kYAlias) return false;
  YQuickAssign q;
  if (!YEval::sourceText(value, &q.literal, &q.literalLength) ||
      std::memchr(q.literal, 0, static_cast<size_t>(q.literalLength)))
    return false;
  q.target = word;
  q.expression = value;
  *out = q;
  return true;
}

bool YVariable::runText(const YQuickAssign& q) {
  YVariable* const t = q.target;
  const YVariable* const v = q.expression;
  // What sourceText reads of the literal that a store could change.
  if (((t->mode_ != kYOwner) | (t->valueType_ == kYObject) | (v->valueType_ != kYText) |
       (v->size_ != v->nameLength_) | (v->mode_ == kYAlias)) != 0 ||
      QXSR::exists(q.literal, static_cast<size_t>(q.literalLength)))
    return false;
  // setText's store of the text (owner-mode name: no alias to follow).
  t->storeTextAndParse(q.literal, q.literalLength);
  return true;
}

bool YVariable::plainText(const char** text, int32_t* length) {
  return (type_ == kYName || type_ == kYLiteral) && mode_ != kYAlias && YEval::sourceText(this, text, length);
}

bool YEval::termNumber(YVariable* term, double* out) {
  YVariable* source;
  return termRead(term, out, &source);
}

bool YEval::termRead(YVariable* term, double* out, YVariable** source) {
  *source = nullptr;
  YVariable* src = term->mode_ == kYAlias ? term->target() : term;
  if (src->type_ == kYElement) {
    // A compact record's number, as its variable would give it.
    if (const YElementSlot* s = src->tabledSlot(); s && s->compact()) {
      if (!s->defined) return false;
      *out = s->integer;
      return true;
    }
  }
  src = termSource(src);
  if (!src) return false;
  if (sourceNumber(src, out)) return true;
  *source = src;
  return false;
}

inline bool YEval::termText(YVariable* term, const char** text, int32_t* length) {
  YVariable* src = termSource(term);
  return src && sourceText(src, text, length);
}

namespace {
inline bool isComparison(char op) { return op == '<' || op == '>' || op == '=' || op == '#'; }
}  // namespace

inline bool YEval::compareSources(YVariable* l, YVariable* r, char op, double* out) {
  if (!isComparison(op)) return false;
  const char *lt, *rt;
  int32_t ln, rn;
  if (!sourceText(r, &rt, &rn) || !sourceText(l, &lt, &ln)) return false;
  *out = compareTexts(lt, ln, rt, rn, op);
  return true;
}


namespace {

// applyOperator on two numbers; false where it would fail.
inline bool applyNumeric(char op, double l, double r, double* out) {
  switch (op) {
    case '+': *out = l + r; break;
    case '-': *out = l - r; break;
    case '<': *out = l < r; break;
    case '>': *out = l > r; break;
    case '=': *out = l == r; break;
    case '#': *out = l != r; break;
    case '*': *out = l * r; break;
    case '/':
      if (r * r < 0.00000001) return false;
      *out = l / r;
      break;
    case '\\':
    case '%': {
      int32_t rt = truncateToInt(r);
      if (rt == 0) return false;
      int64_t lt = truncateToInt(l);
      *out = static_cast<double>(op == '\\' ? lt / rt : lt % rt);
      break;
    }
    case '^':
      if (l < 0 && r != std::floor(r)) return false;
      *out = std::pow(l, r);
      break;
    default:  // '!'
      *out = 0.0;
      break;
  }
  return true;
}

// YEval::eval for code of numbers and numeric operators only. Any other
// case gives false before anything with an effect has been done.
struct YNumericEval {
  const char* p;
  const char* end;
  const int16_t* terms;
  int32_t remaining;
  int32_t depth;

  static bool whole(double v) {
    int32_t k;
    return doubleToInt(v, &k);
  }

  bool eval(double* out) {
    if (++depth > 200 || p >= end) return false;
    char b = *p++;
    if (b == 't') {
      if (remaining <= 0) return false;
      --remaining;
      YVariable* v = theHeap.at(terms[remaining]);
      return v && termNumber(v, out);
    }
    if (b == 'z') {
      *out = 0.0;
      return true;
    }
    if (b != 's' || p >= end) return false;
    char op = *p++;
    double r, l;
    switch (op) {
      case '+': case '-': case '<': case '>': case '=': case '#':
      case '*': case '/': case '\\': case '%': case '^': case '!':
        break;
      default:
        return false;  // texts, prefix operators, faults
    }
    if (!eval(&r) || !eval(&l)) return false;
    --depth;
    return applyNumeric(op, l, r, out);
  }
};

}  // namespace

namespace {
inline bool isNumericOperator(char op) {
  switch (op) {
    case '+': case '-': case '<': case '>': case '=': case '#':
    case '*': case '/': case '\\': case '%': case '^': case '!':
      return true;
    default:
      return false;
  }
}
}  // namespace

namespace {
// The postfix steps of the code tree at p (terms taken from the end, the
// right operand first, as YEval reads them). False when the code is cut
// short or needs more steps than there is room for.
bool postfixSteps(const char*& p, const char* end, int32_t& remaining, char* steps, int32_t& count) {
  if (p >= end) return false;
  char b = *p++;
  if (b == 't' || b == 'z') {
    if (count >= YQuickAssign::kSteps || (b == 't' && remaining <= 0)) return false;
    steps[count++] = b == 't' ? static_cast<char>(--remaining) : 'z';
    return true;
  }
  if (b != 's' || p >= end) return false;
  const char op = *p++;
  char right[YQuickAssign::kSteps];
  int32_t rightCount = 0;
  if (!postfixSteps(p, end, remaining, right, rightCount) || !postfixSteps(p, end, remaining, steps, count) ||
      count + rightCount >= YQuickAssign::kSteps)
    return false;
  std::memcpy(steps + count, right, static_cast<size_t>(rightCount));
  count += rightCount;
  steps[count++] = op;
  return true;
}
}  // namespace

bool YVariable::prepareQuick(YVariable* word, YVariable* value, YQuickAssign* out) {
  if (!word || word->type_ != kYName || !prepareExpression(value, out)) return false;
  out->target = word;
  return true;
}

bool YVariable::prepareExpression(YVariable* value, YQuickAssign* out) {
  if (!value || value->type_ != kYExpression || !value->text_) return false;
  const char* code = value->text_;
  const int32_t n = value->textLength_;
  const int32_t terms = std::min(value->size_, value->indexCount_);
  if (terms < 1 || terms > YQuickAssign::kTerms) return false;
  for (int32_t i = 0; i < n; ++i) {
    char c = code[i];
    if (c == 's') {
      if (i + 1 >= n || !isNumericOperator(code[i + 1])) return false;
      ++i;
    } else if (c != 't' && c != 'z') {
      return false;
    }
  }
  YQuickAssign q;
  q.expression = value;
  q.termCount = terms;
  for (int32_t i = 0; i < terms; ++i)
    if (!(q.terms[i] = theHeap.at(value->indices_[i]))) return false;
  if (n == 4 && code[0] == 's' && code[2] == 't' && code[3] == 't' && terms == 2) {
    q.op = code[1];
    q.left = q.terms[0];
    q.right = q.terms[1];
  } else {
    const char* p = code;
    int32_t remaining = terms;
    int32_t count = 0;
    if (postfixSteps(p, code + n, remaining, q.steps, count)) {
      q.stepCount = count;
      bool chain = count >= 3 && count % 2 == 1;
      for (int32_t i = 0; i < count; ++i)
        if ((q.steps[i] < YQuickAssign::kTerms) != (i == 0 || i % 2 == 1)) chain = false;
      YVariable* inOrder[YQuickAssign::kTerms];
      for (int32_t i = 0; chain && i < count; i += 2) {
        inOrder[q.chainCount] = q.terms[static_cast<int>(q.steps[i == 0 ? 0 : i - 1])];
        q.chainOps[q.chainCount++] = i == 0 ? 0 : q.steps[i];
      }
      for (int32_t i = 0; i < q.chainCount; ++i) q.terms[i] = inOrder[i];
      q.chainPlain = q.chainCount == 3;
      for (int32_t i = 1; i < q.chainCount; ++i)
        if (q.chainOps[i] != '+' && q.chainOps[i] != '-' && q.chainOps[i] != '*') q.chainPlain = false;
    }
  }
  if (q.op && isComparison(q.op)) {
    for (YVariable* term : {q.right, q.left}) {
      if (term->type_ != kYLiteral || term->mode_ == kYAlias) continue;
      if (!YEval::sourceText(term, &q.literal, &q.literalLength)) continue;
      q.literalLeft = term == q.left;
      break;
    }
  }
  *out = q;
  return true;
}

namespace {

// The number of a prepared term as YNumericEval reads it.
inline bool quickTerm(YVariable* v, double* out) {
  if (v->numberAsIs()) {
    *out = YEval::numberOf(v);
    return true;
  }
  double number;  // out stays in a register
  if (!YEval::termNumber(v, &number)) return false;
  *out = number;
  return true;
}

// YNumericEval over the steps (kept apart: its stack would weigh on the
// usual shapes).
[[gnu::noinline]] bool stepsNumber(const YQuickAssign& q, double* out) {
  if (!q.stepCount) return false;
  double stack[YQuickAssign::kSteps];
  int32_t top = 0;
  for (int32_t i = 0; i < q.stepCount; ++i) {
    const char s = q.steps[i];
    if (s < YQuickAssign::kTerms) {
      YVariable* const term = q.terms[static_cast<int>(s)];
      YVariable* source = nullptr;
      if (term->numberAsIs()) {
        stack[top] = YEval::numberOf(term);
      } else if (!YEval::termRead(term, &stack[top], &source)) {
        // Two terms compared as texts, this one read once.
        const char s2 = i + 2 < q.stepCount ? q.steps[i + 1] : 'z';
        const char op = s2 < YQuickAssign::kTerms ? q.steps[i + 2] : 0;
        const char *lt, *rt;
        int32_t ln, rn;
        if (!source || !isComparison(op) || !YEval::termText(q.terms[static_cast<int>(s2)], &rt, &rn) ||
            !YEval::sourceText(source, &lt, &ln))
          return false;
        stack[top] = compareTexts(lt, ln, rt, rn, op) ? 1.0 : 0.0;
        i += 2;
      }
      ++top;
    } else if (s == 'z') {
      stack[top++] = 0.0;
    } else {
      --top;
      if (!applyNumeric(s, stack[top - 1], stack[top], &stack[top - 1])) return false;
    }
  }
  *out = stack[0];
  return true;
}

}  // namespace

bool YEval::runSteps(const YQuickAssign& q) {
  // The usual case, a*b+c of numbers as they are giving a number with a
  // fraction for a name without a kept text, on a way without calls.
  if (q.chainPlain && YVariable::chainReady(q)) {
    // chainReady holds the target's and the expression's checks.
    int64_t w;
    if (integerValue(q, &w) && w >= -2000000000 && w <= 2000000000) {
      scriptError = 0;
      q.target->storeIntegerText(static_cast<int32_t>(w));
      return true;
    }
    if (YVariable::storeChain(q)) return true;
  }
  return runAnySteps(q);
}

namespace {
// One operator on two integers as applyNumeric gives it on their doubles,
// while every value stays an exact double (below 2^53) and the operands of
// % and \ are 32-bit; false otherwise (also for / and ^).
inline bool integerOperator(char op, int64_t l, int64_t r, int64_t* out) {
  constexpr int64_t kExact = int64_t{1} << 53;
  switch (op) {
    case '+': *out = l + r; break;
    case '-': *out = l - r; break;
    case '*':
      if (l > INT32_MAX || l < INT32_MIN || r > INT32_MAX || r < INT32_MIN) return false;
      *out = l * r;
      break;
    case '<': *out = l < r; break;
    case '>': *out = l > r; break;
    case '=': *out = l == r; break;
    case '#': *out = l != r; break;
    case '!': *out = 0; break;
    case '%':
    case '\\':
      if (r == 0 || l > INT32_MAX || l < INT32_MIN || r > INT32_MAX || r < INT32_MIN) return false;
      *out = op == '%' ? l % r : l / r;
      break;
    default:
      return false;
  }
  return *out < kExact && *out > -kExact;
}

// The term's integer when it holds one as it is.
inline bool integerTerm(const YVariable* v, int64_t* out);
}  // namespace

bool YEval::integerValue(const YQuickAssign& q, int64_t* out) {
  int64_t v, right;
  if (q.chainCount) {
    if (!integerTerm(q.terms[0], &v)) return false;
    for (int32_t i = 1; i < q.chainCount; ++i)
      if (!integerTerm(q.terms[i], &right) || !integerOperator(q.chainOps[i], v, right, &v)) return false;
    *out = v;
    return true;
  }
  if (!q.stepCount) return false;
  int64_t stack[YQuickAssign::kSteps];
  int32_t top = 0;
  for (int32_t i = 0; i < q.stepCount; ++i) {
    const char s = q.steps[i];
    if (s < YQuickAssign::kTerms) {
      if (!integerTerm(q.terms[static_cast<int>(s)], &stack[top])) return false;
      ++top;
    } else if (s == 'z') {
      stack[top++] = 0;
    } else {
      --top;
      if (!integerOperator(s, stack[top - 1], stack[top], &stack[top - 1])) return false;
    }
  }
  *out = stack[0];
  return true;
}

namespace {
inline bool integerTerm(const YVariable* v, int64_t* out) {
  int32_t i;  // elements too
  if (!v->integerAsIs(&i)) {
    // An element keyed by a text: the integer its variable holds as it is.
    if (v->type() != kYElement || v->mode() == kYAlias) return false;
    const YVariable* e = const_cast<YVariable*>(v)->keyedElement();
    if (!e || e->type() != kYName || !e->integerAsIs(&i)) return false;
  }
  *out = i;
  return true;
}
}  // namespace

bool YEval::quickValue(const YQuickAssign& q, double* out) {
  if (!q.chainCount) return stepsNumber(q, out);
  double v, right;
  if (!quickTerm(q.terms[0], &v)) return false;
  for (int32_t i = 1; i < q.chainCount; ++i)
    if (!quickTerm(q.terms[i], &right) || !applyNumeric(q.chainOps[i], v, right, &v)) return false;
  *out = v;
  return true;
}


bool YVariable::runCondition(const YQuickAssign& q, int32_t* condition) {
  if (q.expression->mode_ == kYAlias || !codeStands(q)) return false;
  double v;
  if (q.op) {
    YVariable* const l = q.left;
    YVariable* const r = q.right;
    // A text on either side rules the integers out at once.
    if (((l->valueType_ == kYText) | (r->valueType_ == kYText)) == 0 && l->numberAsIs() && r->numberAsIs() &&
        l->valueType_ == kYInteger && r->valueType_ == kYInteger) {
      // Integers give an integer whose text begins with '0' only when it is 0.
      const int64_t a = l->value_.integer, b = r->value_.integer;
      int64_t w;
      switch (q.op) {
        case '<': w = a < b; break;
        case '>': w = a > b; break;
        case '=': w = a == b; break;
        case '#': w = a != b; break;
        case '+': w = a + b; break;
        case '-': w = a - b; break;
        case '*': w = a * b; break;
        case '%':
          if (b == 0) return false;
          w = a % b;
          break;
        case '\\':
          if (b == 0) return false;
          w = a / b;
          break;
        default: goto numbers;
      }
      scriptError = 0;
      *condition = w != 0;
      return true;
    }
  numbers:
    if (l->numberAsIs() && r->numberAsIs()) {
      // Numbers as they are; a comparison gives 0 or 1, judged at once.
      const double a = YEval::numberOf(l), b = YEval::numberOf(r);
      switch (q.op) {
        case '<': *condition = a < b; break;
        case '>': *condition = a > b; break;
        case '=': *condition = a == b; break;
        case '#': *condition = a != b; break;
        default:
          if (!applyNumeric(q.op, a, b, &v)) return false;
          goto judge;
      }
      scriptError = 0;
      return true;
    }
    // Two texts as they stand (a name's, a quoted literal's): compared at once.
    if (((l->mode_ == kYAlias) | (r->mode_ == kYAlias) | (l->type_ == kYElement) | (r->type_ == kYElement)) == 0 &&
        YEval::compareSources(l, r, q.op, &v)) {
      scriptError = 0;
      *condition = v != 0;
      return true;
    }
    // Each term resolved once: two numbers, or two plain texts compared.
    YVariable* const rs = YEval::termSource(r);
    YVariable* const ls = rs ? YEval::termSource(l) : nullptr;
    if (!ls) return false;
    double lv, rv;
    if (!YEval::sourceNumber(rs, &rv) || !YEval::sourceNumber(ls, &lv)) {
      if (!YEval::compareSources(ls, rs, q.op, &v)) return false;
    } else if (!applyNumeric(q.op, lv, rv, &v)) {
      return false;
    }
  } else {
    int64_t w;
    if (YEval::integerValue(q, &w)) {
      scriptError = 0;
      *condition = w != 0;
      return true;
    }
    if (!YEval::quickValue(q, &v)) return false;
  }
judge:
  if (!std::isfinite(v)) return false;
  scriptError = 0;
  *condition = numberIsTrue(v);
  return true;
}

bool YEval::runAnySteps(const YQuickAssign& q) {
  YVariable* t = q.target;
  if (t->mode_ != kYOwner || t->valueType_ == kYObject || q.expression->mode_ == kYAlias ||
      !YVariable::codeStands(q))
    return false;
  int64_t w;
  if (integerValue(q, &w) && w >= -2000000000 && w <= 2000000000) {
    scriptError = 0;
    t->storeIntegerText(static_cast<int32_t>(w));
    return true;
  }
  double v;
  return quickValue(q, &v) && storeResult(q, v);
}

bool YEval::storeResult(const YQuickAssign& q, double v) {
  // storeNumberResult for the usual result, a number with a fraction
  // (which is finite), rounded at this assignment's last power of ten.
  double shown;
  if (roundTo15Fast(v, q.scale, &shown) && static_cast<double>(static_cast<int64_t>(shown)) != shown) {
    scriptError = 0;
    q.target->storeShownDouble(shown);
    return true;
  }
  if (!std::isfinite(v)) return false;
  scriptError = 0;
  q.target->storeNumberResult(v);
  q.scale = roundScale;  // the power of ten found, for the next time
  return true;
}

bool YVariable::expressionInteger(const YQuickAssign& q, int64_t* out) {
  if (q.expression->mode_ == kYAlias || !codeStands(q)) return false;
  if (!q.op) return YEval::integerValue(q, out);
  int64_t l, r;
  return integerTerm(q.left, &l) && integerTerm(q.right, &r) && integerOperator(q.op, l, r, out);
}

bool YVariable::runQuick(const YQuickAssign& q) {
  if (!q.op) return YEval::runSteps(q);
  return runQuickPair(q);
}

bool YVariable::runQuickPair(const YQuickAssign& q) {
  YVariable* const t = q.target;
  YVariable* const l = q.left;
  YVariable* const r = q.right;
  if (t->mode_ != kYOwner || t->valueType_ == kYObject || q.expression->mode_ == kYAlias || !codeStands(q))
    return false;
  double v;
  if (!l->numberAsIs() || !r->numberAsIs()) {
    // Elements holding integers as integers, as integerValue takes them.
    int32_t li, ri;
    int64_t w;
    if (l->integerAsIs(&li) && r->integerAsIs(&ri) && integerOperator(q.op, li, ri, &w) && w >= -2000000000 &&
        w <= 2000000000) {
      scriptError = 0;
      t->storeIntegerText(static_cast<int32_t>(w));
      return true;
    }
    double l2, r2;
    return YEval::termNumber(r, &r2) && YEval::termNumber(l, &l2) && applyNumeric(q.op, l2, r2, &v) &&
           YEval::storeResult(q, v);
  }
  // The common case: two numbers that read as numbers as they are.
  if (l->valueType_ == kYInteger && r->valueType_ == kYInteger) {
    const int64_t a = l->value_.integer, b = r->value_.integer;
    int64_t w;
    switch (q.op) {
      case '+': w = a + b; break;
      case '-': w = a - b; break;
      case '<': w = a < b; break;
      case '>': w = a > b; break;
      case '=': w = a == b; break;
      case '#': w = a != b; break;
      case '*': w = a * b; break;
      case '%':
      case '\\':
        if (b == 0) goto real;
        w = q.op == '%' ? a % b : a / b;
        break;
      default: goto real;
    }
    if (w >= -2000000000 && w <= 2000000000) {
      t->storeIntegerText(static_cast<int32_t>(w));
      scriptError = 0;
      return true;
    }
    v = static_cast<double>(w);  // the double sum or difference, exactly
  } else {
  real:
    if (!applyNumeric(q.op, YEval::numberOf(l), YEval::numberOf(r), &v)) return false;
  }
  if (std::fabs(v) < 1e15) {
    // An integral value: up to ten characters an integer, else its digits.
    const int64_t w = static_cast<int64_t>(v);
    if (static_cast<double>(w) == v) {
      if (w >= -2000000000 && w <= 2000000000) t->storeIntegerText(static_cast<int32_t>(w));
      else t->storeIntegralDouble(v);
      scriptError = 0;
      return true;
    }
  }
  return YEval::storeResult(q, v);
}

bool YVariable::numericResult(double* value) {
  if (type_ != kYExpression || !text_) return false;
  double v;
  const char* code = text_;
  if (textLength_ == 4 && code[0] == 's' && code[2] == 't' && code[3] == 't' && std::min(size_, indexCount_) == 2) {
    // One operator on two terms, the right one read first.
    YVariable* right = theHeap.at(indices_[1]);
    YVariable* left = theHeap.at(indices_[0]);
    double l, r;
    if (!right || !left || !YEval::termNumber(right, &r) || !YEval::termNumber(left, &l)) return false;
    switch (code[1]) {
      case '+': case '-': case '<': case '>': case '=': case '#':
      case '*': case '/': case '\\': case '%': case '^': case '!':
        break;
      default:
        return false;
    }
    if (!applyNumeric(code[1], l, r, &v)) return false;
  } else {
    YNumericEval e{code, code + textLength_, indices_, std::min(size_, indexCount_), 0};
    if (!e.eval(&v)) return false;
  }
  if (!std::isfinite(v)) return false;
  scriptError = 0;
  *value = v;
  return true;
}

// A word whose reading draws no random digit: a name, or a literal,
// element or substring of such words (their index words are read too).
bool YEval::readsTheSame(const YVariable* v, int depth) {
  if (!v) return false;
  switch (v->type_) {
    case kYName: return true;
    case kYLiteral: return v->nameLength_ <= 0 || v->name_[0] != '?';
    case kYElement:
    case kYSubstring:
      if (depth > 0 || !v->indices_) return false;
      for (int32_t k = 0; k < v->indexCount_; ++k)
        if (v->indices_[k] >= 0 && !readsTheSame(theHeap.at(v->indices_[k]), 1)) return false;
      return true;
    default: return false;
  }
}

bool YVariable::storeTextResult(YVariable* target) {
  if (type_ != kYExpression || !text_ || std::memchr(text_, '$', static_cast<size_t>(textLength_))) return false;
  for (int32_t k = 0; k < std::min(size_, indexCount_); ++k)
    if (!YEval::readsTheSame(theHeap.at(indices_[k]), 0)) return false;
  int32_t value, n;
  double real;
  const char* t;
  switch (expressionResult(&value, &real, &t, &n)) {
    case 1:
      if (YVariable* d = target->textTarget()) d->storeIntegerText(value);
      return true;
    case 2:
      if (YVariable* d = target->textTarget()) d->storeIntegralDouble(real);
      return true;
    default:
      // execAssignment looks for a class under the stored text up to its NUL.
      if (QXSR::exists(t, strnlen(t, static_cast<size_t>(n)))) return false;
      target->setText(t, n);
      return true;
  }
}

bool YVariable::storeSubstringText(YVariable* target) {
  if (type_ != kYSubstring || mode_ == kYAlias || !YEval::readsTheSame(this, 0)) return false;
  int32_t n;
  const char* t = text(&n);
  // The general way reads the substring again for an object: it has none.
  if (!t || QXSR::exists(t)) return false;
  target->setText(t, n);
  return true;
}

int32_t YVariable::evaluateExpression(char* buffer) {
  scriptError = 0;
  YWork result;
  YEval::run(this, result);
  if (scriptError == 0) {
    int32_t n;
    const char* r = result.raw(&n);
    n = std::min(n, kYBufferSize - 1);
    std::memmove(buffer, r, static_cast<size_t>(n));
    buffer[n] = '\0';
  }
  return scriptError;
}

int32_t YVariable::expressionResult(int32_t* value, double* real, const char** text, int32_t* length) {
  scriptError = 0;
  YWork result;
  YEval::run(this, result);
  if (scriptError != 0) {
    char* b = ringBuffer();
    int32_t n = std::min(nameLength_, kYBufferSize - 1);
    std::memcpy(b, nameOrEmpty(), static_cast<size_t>(n));
    b[n] = '\0';
    *text = b;
    *length = n;
    return 0;
  }
  // A number made by an operator has no text yet; a joined text that starts
  // like a number ("1x5") keeps its text.
  if (result.vt == kYInteger && result.len < 0) {
    *value = result.i;
    return 1;
  }
  if (result.vt == kYDouble && result.len < 0 && std::fabs(result.d) < 1e15 && std::floor(result.d) == result.d) {
    *real = result.d;
    return 2;
  }
  int32_t n;
  const char* r = result.raw(&n);
  char* b = ringBuffer();
  n = std::min(n, kYBufferSize - 1);
  std::memcpy(b, r, static_cast<size_t>(n));
  b[n] = '\0';
  *text = stripQuotes(b, &n, true);
  *length = n;
  return 0;
}

// ---------------------------------------------------------------------------

void YHeap::compileExpression(const char* text, int32_t length) {
  codeCursor = exprBuffer + kYBufferSize - 1;
  *codeCursor = '\0';
  termCount = 0;
  livePieces = 0;
  if (!text || length <= 0 || length >= kYBufferSize) {
    fail(2);
  } else if (onlyOperators(text, length)) {
    if (scriptError == 0) compileTerm(text, length);
  } else {
    splitExpression(text, length, kSumOps, kSum);
  }
  if (scriptError != 0) {
    codeCursor = exprBuffer + kYBufferSize - 1;
    *codeCursor = '\0';
  }
}

const char* YHeap::compiledCode() { return codeCursor; }
int32_t YHeap::compiledTermCount() { return termCount; }
int16_t YHeap::compiledTerm(int32_t i) { return i >= 0 && i < termCount ? termList[i] : int16_t(-1); }
