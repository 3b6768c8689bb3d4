// Script values, the variable table and expressions.
//
// Every word a compiled script refers to is a YVariable in the one table
// `theHeap`: names, literals, element references (a.b), substring references
// (a|b|c) and compiled expressions. Statements hold table indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class QXScriptableObject;
class YHeap;
class YVariable;

// One element base.N of a base's table. An element stays a compact record
// (undefined, or a lazily kept integer) until something needs the variable
// itself: the heap then makes the variable named "base.N" at the position
// the record holds (YHeap::at), so every observer sees variables only.
struct YElementSlot {
  YVariable* variable = nullptr;  // the element variable, once there is one
  int32_t integer = 0;            // a compact record's number (when defined)
  uint32_t index : 31 = 0;        // position in the heap; 0: no element yet
  uint32_t defined : 1 = 0;       // a compact record holds `integer`
  bool compact() const { return !variable && index != 0; }
  // The record now holds the number i.
  void store(int32_t i) {
    integer = i;
    defined = 1;
  }
};

// The elements base.N of one base for 0 <= N < count (names "base.N" with
// N written as "%ld"; the text before the last "." is the base). Words of
// two integer indices, base.i.j, find the table of "base.i" among the rows
// of the table of "base".
struct YBaseInfo;
namespace rvar {
struct FlatIndex;
}
struct YElementTable {
  static constexpr int32_t kLimit = 1 << 22;  // larger N are looked up by name
  YElementSlot* slots = nullptr;
  int32_t count = 0;
  int32_t id = 0;               // position in the heap's list of tables
  const char* base = nullptr;   // the base's text (the heap's key)
  int32_t baseLength = 0;
  YBaseInfo* info = nullptr;    // the base's entry among the heap's bases, once known
  YElementTable** rows = nullptr;  // the tables of "base.i", null where not looked up yet
  int32_t rowCount = 0;
  // The elements base.key with a plain text key, by the key's hash (made
  // on first use, YHeap::textElement).
  rvar::FlatIndex* texts = nullptr;
  YElementSlot* at(int32_t n) const {
    return static_cast<uint32_t>(n) < static_cast<uint32_t>(count) ? slots + n : nullptr;
  }
  YElementTable* row(int32_t i) const {
    return static_cast<uint32_t>(i) < static_cast<uint32_t>(rowCount) ? rows[i] : nullptr;
  }
};

// ---------------------------------------------------------------------------
// Engine error code (0 none). Expression compilation sets 1, 2, 3; evaluation
// sets 2, 4, 5, 7; the statement compiler's word scanner sets 6. Defined in
// this module, shared with the statement side.
extern int scriptError;

// Statement-end hook: the interpreter calls this after each statement it
// executes, so that an expression error affects only the statement that
// evaluated the failing expression. (Compilation must not call it between
// statements: there a nonzero code stops compiling.)
void clearPendingScriptError();

// How a word reads (YVariable::type).
enum YVarType : int32_t {
  kYName = 0,
  kYLiteral = 1,
  kYElement = 2,
  kYSubstring = 3,
  kYExpression = 4,
  kYUntyped = 5,
};

// What a variable holds (YVariable::valueType).
enum YValueType : int32_t {
  kYUndefined = 0,
  kYObject = 1,
  kYText = 2,
  kYInteger = 3,
  kYDouble = 4,
};

// Ownership mode (YVariable::mode).
enum YMode : int32_t {
  kYOwner = 0,
  kYReference = 1,  // a named reference is a constant for setText
  kYAlias = -1,     // forwards to `link` while it is nonzero
};

// Size of the caller buffers of evaluate/textInto. Copies into them are
// bounded: at most kYBufferSize-1 characters and a NUL.
constexpr int kYBufferSize = 128;

// The one-character text of an object value.
constexpr char kYObjectMark = '\xA5';

// "name= term op term" prepared once (YVariable::prepareQuick): the
// variables taking part, fixed for the life of the table.
struct YQuickAssign {
  static constexpr int kTerms = 8;
  YVariable* target = nullptr;
  YVariable* expression = nullptr;
  YVariable* left = nullptr;   // terms[0] and terms[1] of one operator
  YVariable* right = nullptr;
  char op = 0;                 // 0: a longer expression
  int32_t termCount = 0;
  YVariable* terms[kTerms] = {};
  // A longer expression in postfix order: a step below kTerms pushes the
  // number of that term, 'z' pushes 0, an operator takes the two on top.
  // No steps: runQuick declines.
  static constexpr int kSteps = 24;
  int32_t stepCount = 0;
  char steps[kSteps] = {};
  // Steps that run left to right (a*b+c): terms then holds chainCount terms
  // in that order, each after the first taken by its operator in chainOps
  // (the steps are not used then). 0: not such a chain.
  int32_t chainCount = 0;
  char chainOps[kTerms] = {};
  // A chain of three terms with + - * only (the one storeChain runs).
  bool chainPlain = false;
  // The power of ten of this assignment's last rounding (a guess).
  mutable int32_t scale = 14;
  // A comparison with a quoted plain text: the text as evaluate gives it
  // (its literal's name never changes) and whether it is the left term.
  const char* literal = nullptr;
  int32_t literalLength = 0;
  bool literalLeft = false;
};

// "name= base.index" prepared once (YVariable::prepareElement): the
// variables taking part, fixed for the life of the table.
struct YQuickElement {
  YVariable* target = nullptr;
  YVariable* element = nullptr;  // the word base.index
  YVariable* index = nullptr;
};

class YVariable {
 public:
  // Interned entry of the given type; the word is not classified.
  // (An expression, type kYExpression, takes the code and terms of the last
  // YHeap::compileExpression.)
  YVariable(const char* name, int32_t length, int32_t type);
  // A word met by the compiler: classified (sub-words are created in
  // theHeap), then setText(initialText, -1) when initialText is given.
  YVariable(const char* word, int32_t length, const char* initialText);
  // Defaults of a compiled-script record before it is read: size -1, no
  // name, no text, mode reference, type name, value type text, no indices.
  YVariable();
  ~YVariable();
  YVariable(const YVariable&) = delete;
  YVariable& operator=(const YVariable&) = delete;

  void setName(const char* word, int32_t length);

  // ---- writing -----------------------------------------------------------
  // length -1: measured. text null with length -2: undefined. Refused for
  // constants (named references) and for words that are not names. Texts
  // beginning with a digit, '.', '-' or '+' store their number beside them.
  void setText(const char* text, int32_t length);
  // Same effect as `int32_t n; const char* t = source->text(&n); setText(t, n);`
  // but keeps numbers as numbers (no formatting/parsing of integers).
  void setTextOf(YVariable* source);
  void setRawText(const char* text);
  // Holds an object. A null object makes the variable undefined. An owner
  // that is given an object nobody owns yet becomes its owner (it deletes it
  // when released); an object that already has an owning variable is only
  // shared, so no object ever has two deleting owners.
  void setObject(QXScriptableObject* object);
  // Holds an object without ever owning it.
  void setObjectShared(QXScriptableObject* object);
  void setNumber(double value);
  void setInteger(int32_t value) {
    if (valueType_ == kYObject || text_ || stripped_) {
      setIntegerSlow(value);
      return;
    }
    setLazyNumber(kYInteger);
    value_.integer = value;
  }
  void normalizeNumber();
  // The assignment of one variable to another: owner to owner (by mode)
  // copies the object (clone), an alias destination aliases the source,
  // otherwise the object is shared without ownership; texts are copied.
  void assign(YVariable* source);
  // Deletes an owned object; always stops holding it. valueType is left to
  // the caller.
  void releaseObject();

  // ---- reading (each follows an alias that has a target) ------------------
  // Value as text for display and comparison, quotes removed (unless an
  // expression error is pending). Never null. Evaluated texts live in
  // rotating static buffers: the results of several consecutive calls stay
  // valid together (at least two).
  const char* text(int32_t* length = nullptr);
  // Raw value text into a caller buffer of kYBufferSize bytes. 0: the buffer
  // holds the text; -n: it holds a text of n characters ("?" literal);
  // positive: the value came from an element variable, whose index it is.
  int32_t evaluate(char* buffer);
  // evaluate, and for an element the element variable's evaluate.
  void textInto(char* buffer);
  // text of the element variable when evaluate reports one, else own text.
  const char* resolvedText(int32_t* length = nullptr);
  // The element variable an element reference stands for, else this.
  YVariable* resolved();
  // Held object: names holding an object, elements through their element.
  QXScriptableObject* object();
  void object(QXScriptableObject*& out) { out = object(); }
  // The object the word stands for (elements resolved).
  QXScriptableObject* objectOf();
  void objectOf(QXScriptableObject*& out) { out = objectOf(); }
  double number();
  void number(double& out) { out = number(); }
  int32_t integer();
  void integer(int32_t& out) { out = integer(); }
  // `size` (through an alias).
  int32_t length();
  bool isDefined();
  bool isUndefined() { return !isDefined(); }
  // A condition's judgement of the word: false exactly when the first
  // character of its raw value text (evaluate, elements resolved) is '0'.
  // Numbers are judged without making their text where that is sure.
  bool isTrue();
  // The text a name or a literal gives when it is a plain text: no number,
  // no quote to remove, no object, shorter than kYBufferSize; false
  // otherwise. (Not NUL-terminated: a literal's closing quote follows.)
  bool plainText(const char** text, int32_t* length);
  // Table index of the variable an element reference currently stands for
  // (made when absent; create false: 0 then).
  int32_t elementIndex(bool create = true);
  // theHeap.at(elementIndex()), at once when the index is an integer whose
  // element variable the base's table already holds.
  inline YVariable* elementVariable();
  // elementVariable when that variable exists, else null (nothing made):
  // for the quick ways, which must not make variables before the general
  // way would.
  inline YVariable* existingElement();
  // That element variable when the table holds it, else null.
  inline YVariable* tabledElement() const;
  // For one key that is a name holding a plain text: the element variable
  // the base's table of text keys already knows (elementIndex's answer,
  // nothing made), else null.
  YVariable* keyedElement();
  // runElement's copy of an element holding a plain text (false: nothing done).
  static bool copyPlainText(YVariable* target, YVariable* source);
  // The table's record of that element when it has one, else null.
  inline YElementSlot* tabledSlot() const;
  // True with the number when that element is a lazily kept integer, as
  // a compact record or as a variable (no alias).
  inline bool tabledInteger(int32_t* out) const;
  // The record of the element an element word with one integer index
  // stands for, made (an undefined compact record) when no variable of that
  // name exists; null when the word takes the general way.
  YElementSlot* elementSlot() {
    if (YElementSlot* s = tabledSlot(); s && mode_ != kYAlias) return s;
    return newElementSlot();
  }
  // isTrue of a name holding a lazily kept integer, at once: true with the
  // judgement; false when isTrue must judge.
  bool integerTruth(int32_t* out) const {
    if (type_ != kYName || mode_ == kYAlias || valueType_ != kYInteger || !lazyText_) return false;
    *out = value_.integer != 0;
    return true;
  }

  // ---- expressions --------------------------------------------------------
  // Runs this expression variable's code; writes the raw result into buffer
  // (kYBufferSize bytes) when no error occurred. Returns scriptError.
  int32_t evaluateExpression(char* buffer);
  // setText with the "%.15g" text of value, without making it when it can.
  void storeNumberResult(double value);
  // Evaluates an expression made only of numbers and numeric operators:
  // true with its value; false (nothing changed) when the full evaluation
  // is needed.
  bool numericResult(double* value);
  // setTextOf(this expression) into target after numericResult said no:
  // true when stored; false with nothing stored when the result is a text
  // naming a class (the caller's general way makes the object), or when
  // a second evaluation might differ (a random digit, "$"), as the general
  // way evaluates again.
  bool storeTextResult(YVariable* target);
  // execAssignment's copy of this substring's text into target (an owner
  // name holding no object): false with nothing stored when the text names
  // a class or a second reading might differ (a random digit).
  bool storeSubstringText(YVariable* target);
  // True when word= value is a name given an expression of terms and
  // numeric operators (the YQuickAssign is filled in).
  static bool prepareQuick(YVariable* word, YVariable* value, YQuickAssign* out);
  // The expression part of prepareQuick (the target stays null): true when
  // value is an expression of terms and numeric operators.
  static bool prepareExpression(YVariable* value, YQuickAssign* out);
  // A condition on a prepared expression (prepareExpression) as
  // isTrue judges it, when every part reads as a number now: true with the
  // condition (1 or 0); false (nothing changed) otherwise.
  static bool runCondition(const YQuickAssign& q, int32_t* condition);
  // runCondition of a name compared with a quoted plain text (q.literal)
  // while the name holds a plain text; false (nothing changed) otherwise.
  // (Defined in rvar_quick.h.)
  static inline bool literalCondition(const YQuickAssign& q, int32_t* condition);
  // runCondition with a comparison of two integers as they are inline.
  // (Defined in rvar_quick.h.)
  [[gnu::always_inline]] static inline bool conditionOf(const YQuickAssign& q, int32_t* condition);

  // Runs a prepared assignment as setTextOf would when every part reads as
  // a number now; false (nothing changed) otherwise.
  static bool runQuick(const YQuickAssign& q);
  // runQuick of one operator on two terms (op set).
  static bool runQuickPair(const YQuickAssign& q);
  // runQuick with its most common case inline: a sum or difference of two
  // terms that read as numbers as they are, giving an integral value.
  static bool runPrepared(const YQuickAssign& q) {
    if (q.op != '+' && q.op != '-') return q.op ? runQuickPair(q) : runQuick(q);
    return (sumReady(q) && storeSum(q)) || runQuickPair(q);
  }
  // The conditions of runPrepared's inline way, all but the one on the
  // result; they stay true while only storeSum and setInteger write the
  // variables.
  static bool sumReady(const YQuickAssign& q) {
    return q.target->mode_ == kYOwner && q.target->valueType_ != kYObject && q.expression->mode_ != kYAlias &&
           codeStands(q) && q.left->numberAsIs() && q.right->numberAsIs();
  }
  // The expression still holds its code: a number or an object written into
  // the word (as a loop counter, say) replaces it, and no such text begins
  // with 's'.
  static bool codeStands(const YQuickAssign& q) {
    const char* code = q.expression->text_;
    return code && code[0] == 's';
  }
  // The rest of the inline way once sumReady holds: false (nothing changed)
  // when the value is not integral. kept: the target holds a kept number
  // (see setKeptInteger), so only the number changes.
  template <bool kept = false>
  static bool storeSum(const YQuickAssign& q) {
    YVariable* const t = q.target;
    YVariable* const l = q.left;
    YVariable* const r = q.right;
    const bool plus = q.op == '+';
    int64_t w;
    if (l->valueType_ == kYInteger && r->valueType_ == kYInteger) {
      const int64_t a = l->value_.integer, b = r->value_.integer;
      w = plus ? a + b : a - b;
      if (w >= -2000000000 && w <= 2000000000) goto integer;
    }
    {
      const double a = l->numberField();
      const double b = r->numberField();
      const double v = plus ? a + b : a - b;
      if (!(v > -1e15 && v < 1e15)) return false;
      w = static_cast<int64_t>(v);
      if (static_cast<double>(w) != v) return false;
      // Up to ten characters an integer, else its digits.
      if (w < -2000000000 || w > 2000000000) {
        if (kept) {
          t->valueType_ = kYDouble;
          t->value_.real = v;
          t->size_ = -1;
        } else {
          t->storeIntegralDouble(v);
        }
        scriptError = 0;
        return true;
      }
    }
  integer:
    if (!kept) {
      t->storeIntegerText(static_cast<int32_t>(w));
    } else if (w >= -999999999) {  // as storeIntegerText
      t->setKeptInteger(static_cast<int32_t>(w));
    } else {
      t->valueType_ = kYDouble;
      t->value_.real = static_cast<double>(w);
    }
    scriptError = 0;
    return true;
  }
  // setInteger of a variable that holds a kept number: a lazily kept exact
  // number without text, object or link, as setInteger and storeSum leave
  // it. Only the number changes.
  void setKeptInteger(int32_t value) {
    // No store when the type stays: a read of the type and its neighbours
    // just after a narrower store waits for it.
    if (valueType_ != kYInteger) valueType_ = kYInteger;
    value_.integer = value;
  }
  // A term that reads as an integer as it is (numberAsIs with an integer,
  // or an element whose record or variable holds a lazily kept integer).
  [[gnu::always_inline]] bool integerAsIs(int32_t* out) const {
    if (type_ == kYElement) return tabledInteger(out);
    if (valueType_ != kYInteger || !numberAsIs()) return false;
    *out = value_.integer;
    return true;
  }
  // A term that reads as its number as it is: no alias, and a lazily kept
  // exact number (names) or a number word read as it stands (literals).
  [[gnu::always_inline]] bool numberAsIs() const {
    if (mode_ == kYAlias || (valueType_ != kYInteger && valueType_ != kYDouble)) return false;
    if (type_ == kYName) return lazyText_ && textExact_;
    return type_ == kYLiteral && nameLength_ < kYBufferSize && size_ == nameLength_;
  }
  // True when word= value is a name given an element reference with one
  // index word (the YQuickElement is filled in).
  static bool prepareElement(YVariable* word, YVariable* value, YQuickElement* out);
  // Runs a prepared element assignment as the general way would when the
  // index is an integer whose element variable is known and holds a number
  // that setTextOf copies as it is; false (nothing changed) otherwise.
  // (Defined in rvar_quick.h.) settled: the same cell went the inline way
  // in the last pass and nothing since wrote the target or the base, so
  // their checks still hold.
  template <bool settled = false>
  static inline bool runElement(const YQuickElement& q);
  // True when word= value is a name given a name (the YQuickElement's
  // target and element; no index).
  static bool prepareCopy(YVariable* word, YVariable* value, YQuickElement* out);
  // Runs a prepared copy as plainAssignment would when the target is an
  // owner-mode name holding no object and the value a number or a plain
  // text naming no class; false (nothing changed) otherwise.
  static inline bool runCopy(const YQuickElement& q);
  // True when word= value is a name given a quoted plain text (no NUL):
  // out's target, its literal as expression and the text as literal.
  static bool prepareText(YVariable* word, YVariable* value, YQuickAssign* out);
  // Runs a prepared text assignment as plainAssignment would when the
  // target is an owner-mode name holding no object and the text names no
  // class; false (nothing changed) otherwise.
  static bool runText(const YQuickAssign& q);
  // True when word= value is an element reference with one index word
  // given any value (the YQuickElement holds the element reference as its
  // target, the value as its element).
  static bool prepareStore(YVariable* word, YVariable* value, YQuickElement* out);
  // Runs a prepared store as plainAssignment would when the element is a
  // compact record and the value a lazily kept integer as it stands (a
  // number word, a name or an element) or an expression (prepared in
  // value, prepareExpression) of integers giving one; false (nothing
  // changed) otherwise.
  // (value's target is set to the element variable when it is one.)
  static inline bool runStore(const YQuickElement& q, YQuickAssign& value);
  // runStore's way when the element is a variable e (null: a text key's,
  // keyedElement).
  static bool runVariableStore(const YQuickElement& q, YQuickAssign& value, YVariable* e);
  // The integer of a prepared expression when every term and step stays
  // an exact integer (as numericResult would give it); false otherwise.
  static bool expressionInteger(const YQuickAssign& q, int64_t* out);
  // The usual longer assignment, a op b op c with + - * on terms that read
  // as numbers as they are, into an owner name without a kept text
  // (all but the conditions on the result). Defined in rvar_quick.h.
  static inline bool chainReady(const YQuickAssign& q);
  // The rest once chainReady holds: the result rounded to 15 digits when
  // that is decided at once and has a fraction; false (nothing changed)
  // otherwise.
  static inline bool storeChain(const YQuickAssign& q);

  // ---- fields -------------------------------------------------------------
  int32_t type() const { return type_; }
  int32_t valueType() const { return valueType_; }  // own field, no alias
  int32_t mode() const { return mode_; }
  void setMode(int32_t mode) { mode_ = mode; }
  int32_t link() const { return link_; }
  void setLink(int32_t link) { link_ = link; }
  int32_t elementCount() const { return elementCount_; }
  void setElementCount(int32_t n) { elementCount_ = n; }
  const char* name() const { return name_; }
  int32_t nameLength() const { return nameLength_; }
  // The Part's `size` field of this variable itself (no alias).
  int32_t size();
  // Stored value text (no alias, no quote removal); null when none.
  // For an expression: its byte code.
  const char* valueText();
  // valueText, but an integer kept without its text is formatted into
  // buffer (32 bytes) instead of being stored.
  const char* valueTextIn(char* buffer);
  const int16_t* indices() const { return indices_; }
  int32_t indexCount() const { return indexCount_; }
  // Held object pointer of this variable itself (no alias), or null.
  QXScriptableObject* heldObject() const { return valueType_ == kYObject ? value_.object : nullptr; }
  bool ownsObject() const { return owns_; }
  // Position in theHeap, -1 when not stored there.
  int32_t tableIndex() const { return tableIndex_; }

  // ---- procedure calls ---------------------------------------------------
  // The text of a name holding a text that starts with '+' (a procedure's
  // cell), as text() gives it; null for anything else.
  const char* procedureText(int32_t* length) const {
    if (type_ != kYName || mode_ == kYAlias || valueType_ == kYUndefined || lazyText_ || !text_ ||
        textLength_ <= 0 || text_[0] != '+')
      return nullptr;
    *length = textLength_;
    return text_;
  }
  // setTextOf(source) for an owner name given a number kept as a number (a
  // name or a number word, text short enough to stay inline); false, with
  // nothing changed, for every other case.
  bool copyNumberQuick(YVariable* source) {
    YVariable* s = source;
    if (type_ != kYName || mode_ != kYOwner || s == this || s->mode_ == kYAlias ||
        (s->valueType_ != kYInteger && s->valueType_ != kYDouble))
      return false;
    const char* t;
    int32_t n;
    if (s->type_ == kYName && s->textExact_) {
      if (s->lazyText_) {
        // A lazily kept exact number reads back from its own text: it is
        // what setText of that text stores.
        if (s->valueType_ == kYInteger) storeIntegerText(s->value_.integer);
        else storeReadBack(s->value_.real);
        return true;
      }
      if (!s->text_) return false;
      t = s->text_;
      n = s->textLength_;
    } else if (s->type_ == kYLiteral && s->size_ == s->nameLength_ && s->nameLength_ > 0 && s->name_[0] != '?') {
      t = s->name_;
      n = s->nameLength_;
      if (s->valueType_ == kYInteger && isIntegerText(t, n, s->value_.integer)) {
        storeIntegerText(s->value_.integer);  // the text it would make is this one
        return true;
      }
    } else {
      return false;
    }
    // storeNumberText into the inline buffer.
    if (n <= 0 || n >= kInline || valueType_ == kYObject || stripped_ || (text_ && text_ != inline_)) return false;
    int32_t i = 0;
    do inline_[i] = t[i];
    while (++i < n);
    inline_[n] = '\0';
    text_ = inline_;
    textLength_ = n;
    lazyText_ = false;
    keepNumberBesideText(n, s->valueType_, s->value_.real, s->value_.integer);
    return true;
  }

  // (public for the run-on loop)
  [[gnu::always_inline]] void storeIntegerText(int32_t value) {
    // As setText with the "%ld" text of value, without making the text.
    if (valueType_ == kYObject || text_ || stripped_) dropHeld();
    if (value >= -999999999) {  // at most ten characters
      setLazyNumber(kYInteger);
      value_.integer = value;
    } else {
      setLazyNumber(kYDouble);
      value_.real = value;
    }
  }
  // The integer copyNumberQuick(this) stores as a lazily kept integer
  // (storeIntegerText), when it does that.
  bool keptIntegerCopy(int32_t* out) const {
    if (mode_ == kYAlias || valueType_ != kYInteger || value_.integer < -999999999) return false;
    if (type_ == kYName) {
      if (!textExact_ || !lazyText_) return false;
    } else if (type_ != kYLiteral || size_ != nameLength_ || nameLength_ <= 0 || name_[0] == '?' ||
               !isIntegerText(name_, nameLength_, value_.integer)) {
      return false;
    }
    *out = value_.integer;
    return true;
  }
  // True with i when storeNumberResult(value) into an owner name stores
  // the lazily kept integer i.
  static bool integerTextOf(double value, int32_t* i);

  // True when t (n characters) is the "%ld" text of value.
  static bool isIntegerText(const char* t, int32_t n, int32_t value) {
    const bool negative = t[0] == '-';
    int32_t i = negative ? 1 : 0;
    if (n > 10 || i >= n || (t[i] == '0' && (negative || n > 1))) return false;
    int64_t w = 0;
    for (; i < n; ++i) {
      const unsigned d = static_cast<unsigned char>(t[i]) - unsigned{'0'};
      if (d > 9) return false;
      w = w * 10 + d;
    }
    return (negative ? -w : w) == value;
  }

  // ---- compiled script records -------------------------------------------
  // One variable record (type, valueType, value, elementCount, link, size,
  // mode, name, valueText, indices) in the writer's byte order (swap: the
  // other order). readMem advances `cursor`, never past `end`; false on a
  // truncated or invalid record.
  bool readMem(const uint8_t*& cursor, const uint8_t* end, bool swap);
  bool read(std::FILE* file, bool swap);
  bool write(std::FILE* file);

 private:
  friend class YHeap;
  friend class QXScriptableObject;
  friend struct YEval;

  YVariable* target() { return mode_ == kYAlias && link_ != 0 ? aliasTarget() : this; }  // alias target, or this
  YVariable* aliasTarget();
  YVariable* textTarget();   // where setText stores, null when refused
  void classify();
  void clearText();
  void storeText(const char* text, int32_t length);
  void storeTextAndParse(const char* text, int32_t length);
  void setIntegerSlow(int32_t value);
  // A number whose text is made on read; nothing held before.
  void setLazyNumber(int32_t valueType) {
    valueType_ = valueType;
    textLength_ = 0;
    lazyText_ = true;
    textExact_ = true;
    link_ = 0;
  }
  YElementSlot* newElementSlot();  // elementSlot's other ways
  // The text of an index word as text() gives it, when it is a name holding
  // a plain text (it keys YElementTable::texts); false otherwise.
  static bool keyText(const YVariable* part, const char** text, int32_t* length);
  // The lazily kept integer of an index word (no alias) at that position.
  static inline bool indexInteger(int32_t position, int32_t* out);
  void dropHeld();  // releaseObject and clearText
  void materialize();  // formats a lazily kept number text
  void holdObject(QXScriptableObject* object, bool owning);
  void detachFromObject();  // stops holding, deletes nothing
  void forgetDeleted();     // detach and become undefined
  const char* nameOrEmpty() const { return name_ ? name_ : ""; }
  int32_t evaluateInto(char* buffer);
  const char* textAt(int32_t* length);
  const char* strippedOwn(const char* text, int32_t* length);
  const char* strippedName(int32_t* length);
  // Evaluates an expression: true with an integer result, else false with
  // the text that text() would give.
  // Evaluates an expression: 1 with an integer result (value), 2 with an
  // integral double below 1e15 that is no integer (real), else 0 with the
  // text that text() would give.
  int32_t expressionResult(int32_t* value, double* real, const char** text, int32_t* length);
  void storeNumberText(const char* text, int32_t length, int32_t valueType, double real, int32_t integer);
  // The number held, integer or double (valueType is one of them).
  double numberField() const {
    return valueType_ == kYInteger ? static_cast<double>(value_.integer) : value_.real;
  }
  // The number fields beside a number text of length characters just
  // stored, as setText leaves them.
  void keepNumberBesideText(int32_t length, int32_t valueType, double real, int32_t integer) {
    size_ = length;
    link_ = 0;
    textExact_ = true;
    valueType_ = valueType;
    if (valueType == kYInteger && length > 10) {
      valueType_ = kYDouble;  // more than ten characters stay a double
      value_.real = integer;
    } else if (valueType == kYInteger) {
      value_.integer = integer;
    } else {
      value_.real = real;
    }
  }
  // storeNumberText of source's kept number text.
  inline void copyNumberText(const YVariable* source);
  void storeIntegralDouble(double value) {
    // The "%.15g" text of an integral double below 1e15 is its digits, which
    // read back as the same double; more than ten characters keep it a double.
    if (valueType_ == kYObject || text_ || stripped_) dropHeld();
    setLazyNumber(kYDouble);
    value_.real = value;
    size_ = -1;
  }
  void storeShownDouble(double value) {
    // value reads back from its own "%.15g" text; the text is made on read.
    if (valueType_ == kYObject) releaseObject();
    if (text_ || stripped_) clearText();
    link_ = 0;
    textExact_ = true;
    lazyText_ = true;
    valueType_ = kYDouble;
    value_.real = value;
    size_ = -1;
  }
  void setShownDouble(double value);
  // As setText of the "%.15g" text of a value that reads back from it.
  void storeReadBack(double value);
  bool readRecord(void* reader);

  static constexpr int kInline = 24;

  int32_t size_ = -1;
  char* name_ = nullptr;
  int32_t nameLength_ = 0;
  char* text_ = nullptr;  // value text, NUL-terminated; inline_ or heap
  int32_t textLength_ = 0;
  int32_t mode_ = kYOwner;
  int32_t link_ = 0;
  int32_t elementCount_ = 0;
  int32_t type_ = kYUntyped;
  int32_t valueType_ = kYUndefined;
  union {
    QXScriptableObject* object;
    int32_t integer;
    double real;
  } value_{};
  int16_t* indices_ = nullptr;
  int32_t indexCount_ = 0;
  int32_t tableIndex_ = -1;
  bool lazyText_ = false;      // number text not formatted yet
  bool textExact_ = true;  // number equals what its text (lazily: its "%.15g" text) parses to
  bool owns_ = false;
  // Holders of one object, linked through the object.
  YVariable* holderPrev_ = nullptr;
  YVariable* holderNext_ = nullptr;
  // a.i with i an integer: the element variables of the base a, by value,
  // shared by every such word of that base and owned by the table (found
  // on first use; variables live as long as the table).
  YElementTable* elements_ = nullptr;
  int32_t keyAt_ = 0;  // base.key with a text key: the last element found (elementIndex)
  char* stripped_ = nullptr;      // value text without its quotes
  char* strippedName_ = nullptr;  // word without its quotes
  char inline_[kInline];
};

// The one table of script values.
class YHeap {
 public:
  YHeap();
  ~YHeap();
  YHeap(const YHeap&) = delete;
  YHeap& operator=(const YHeap&) = delete;

  // Makes "SYSTEM" (index 0, constant "WIN") and "RECEIVER" (index 1, alias
  // without target) when not ready.
  void init();
  // Deletes every variable (and the objects they own); not ready afterwards.
  void clear();
  void grow();
  bool ready() const { return ready_ != 0; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }

  // Appends a variable read from a compiled script; returns its index.
  int32_t append(YVariable* variable);
  // Writes the records of variables 2..count-1.
  bool write(std::FILE* file);

  // First variable whose name is exactly these bytes; -1 when none.
  int32_t find(const char* name, int32_t length) const;
  // Null when not ready or out of range. A compact element record there
  // becomes its variable first.
  YVariable* at(int32_t index) const {
    if (!ready_ || static_cast<uint32_t>(index) >= static_cast<uint32_t>(count_)) return nullptr;
    YVariable* v = items_[index];
    if (reinterpret_cast<uintptr_t>(v) & 1) [[unlikely]]
      return promote(index);
    return v;
  }
  // First variable with the same type and name; -1 when none.
  int32_t indexOf(const YVariable* variable) const;
  // index: found index, else count. True when not found.
  bool findOrReserve(const char* name, int32_t length, int32_t* index);
  // Index of the variable of that name, created (classified) when absent;
  // 0 when not ready.
  int32_t findOrCreate(const char* name, int32_t length,
                       const char* initialText = nullptr);
  // Index of the variable of that type and text, created unclassified when
  // absent (type kYExpression takes the code just compiled); 0 when not ready.
  int32_t intern(const char* text, int32_t length, int32_t type);
  // text() of the variable of that name (created when absent); null when not
  // ready.
  const char* textOf(const char* name);

  // The element table of a base (the text before the first "."); null when
  // not ready.
  YElementTable* elementTable(const char* base, int32_t length);
  // A new element base.n (none of that name exists, 0 <= n <
  // YElementTable::kLimit): an undefined compact record at the next
  // position, as intern would have made the variable. Null when refused.
  YElementSlot* newCompactElement(YElementTable* table, int32_t n);
  // The position of the element base.key (key a plain text of n
  // characters) as the table knows it; 0 when not known yet.
  int32_t textElement(const YElementTable* table, const char* key, int32_t n) const;
  // True when the variable at index, an element of that table, is base.key.
  bool isTextElement(const YElementTable* table, int32_t index, const char* key, int32_t n) const;
  // The table knows base.key at that position from now on (names are never
  // removed, so the position stays that name's first).
  void noteTextElement(YElementTable* table, const char* key, int32_t n, int32_t index);
  // The table of "base.i" (0 <= i < YElementTable::kLimit), kept among the
  // rows of the table of base; null when refused.
  YElementTable* elementRow(YElementTable* table, int32_t i);

  // Arrays: base.1, base.2, ...
  int32_t appendElement(int32_t base);
  void dropElements(int32_t base);
  void dropScope() {}
  // Walk in index order from the base's link; null when the base has no link
  // or the walk passes the end of the table.
  YVariable* firstElement(int32_t base);
  YVariable* nextElement();

  // Objects.
  QXScriptableObject* objectNamed(const char* name);
  int32_t setObjectNamed(const char* name, QXScriptableObject* object);
  const char* appendObjectElement(const char* baseName,
                                  QXScriptableObject* object);
  // Name of the first owner-mode variable (lowest index) holding the object;
  // null when none.
  const char* nameOfObject(QXScriptableObject* object);
  // Every variable holding the object becomes undefined; the owning one
  // deletes it. True when a variable owned it (then it is deleted).
  bool forgetObject(QXScriptableObject* object);
  // Every owner-mode variable holding an object becomes undefined (owned
  // objects are deleted).
  void dropObjects();

  // Named variables with a value text not starting with '+' (valueType 0:
  // any value type).
  const char* firstVariable(int32_t valueType);
  const char* nextVariable();
  QXScriptableObject* lastObject();

  // ---- expression compiler -----------------------------------------------
  // Compiles one word (1..127 characters). Sets scriptError 1, 2 or 3 on
  // failure (the code is then empty); does not reset scriptError. Afterwards:
  // compiledCode()[0] == 's' means a real expression, to be interned with
  // intern(text, length, kYExpression); otherwise the word is the single term
  // compiledTerm(0). A word made only of operators compiles to itself as one
  // term.
  void compileExpression(const char* text, int32_t length);
  static const char* compiledCode();
  static int32_t compiledTermCount();
  static int16_t compiledTerm(int32_t i);

 private:
  friend class YVariable;
  struct Index;
  // Appends and indexes; hash: hashName(name, length, -1) of its name.
  int32_t store(YVariable* variable, uint32_t hash);
  int32_t store(YVariable* variable);
  void noteElementBase(YVariable* variable);
  int32_t internFind(const char* text, int32_t length, int32_t type) const;
  // find and internFind with the name's hashName(.., -1) given.
  int32_t findHashed(const char* name, int32_t length, uint32_t hash) const;
  // The index entries alone (no compact records).
  int32_t indexedByName(const char* name, int32_t length, uint32_t hash) const;
  int32_t indexedByType(const char* text, int32_t length, int32_t type, uint32_t hash) const;
  int32_t internFindHashed(const char* text, int32_t length, int32_t type, uint32_t hash) const;
  // The position of a compact element record of that name; -1 when none.
  int32_t compactNamed(const char* name, int32_t length) const;
  // The table and n of a name "base.n" (n as "%ld", 0 <= n < kLimit);
  // null when the name has no such form or (create false) no table.
  YElementTable* tableOfName(const char* name, int32_t length, int32_t* n, bool create) const;
  // The element variable of the compact record at index (made now).
  YVariable* promote(int32_t index) const;

  int32_t ready_ = 0;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  YVariable** items_ = nullptr;
  Index* index_ = nullptr;
  bool clearing_ = false;
  int32_t walk_ = -1;
  int32_t enumValueType_ = 0;
  int32_t enumAt_ = 0;
  int32_t lastReturned_ = -1;
};

extern YHeap theHeap;

inline bool YVariable::indexInteger(int32_t position, int32_t* out) {
  const YVariable* part = theHeap.at(position);
  if (!part || part->mode_ == kYAlias || part->type_ != kYName || part->valueType_ != kYInteger || !part->lazyText_)
    return false;
  *out = part->value_.integer;
  return true;
}

inline YElementSlot* YVariable::tabledSlot() const {
  if (!elements_) return nullptr;
  int32_t i, j;
  YElementSlot* s = nullptr;
  if (size_ == 1 && indexCount_ >= 1) {
    if (indexInteger(indices_[0], &i)) s = elements_->at(i);
  } else if (size_ == 2 && indexCount_ >= 2) {
    if (indexInteger(indices_[0], &i) && indexInteger(indices_[1], &j))
      if (const YElementTable* row = elements_->row(i)) s = row->at(j);
  }
  return s && s->index ? s : nullptr;
}

inline YVariable* YVariable::tabledElement() const {
  YElementSlot* s = tabledSlot();
  if (!s) return nullptr;
  return s->variable ? s->variable : theHeap.at(static_cast<int32_t>(s->index));
}

inline bool YVariable::tabledInteger(int32_t* out) const {
  const YElementSlot* s = tabledSlot();
  if (!s) return false;
  if (const YVariable* e = s->variable) {
    if (e->type_ != kYName || e->mode_ == kYAlias || e->valueType_ != kYInteger || !e->lazyText_ || !e->textExact_)
      return false;
    *out = e->value_.integer;
    return true;
  }
  if (!s->defined) return false;
  *out = s->integer;
  return true;
}

inline YVariable* YVariable::elementVariable() {
  if (YVariable* e = tabledElement()) return e;
  if (YVariable* e = keyedElement()) return e;
  return theHeap.at(elementIndex());
}

inline YVariable* YVariable::existingElement() {
  if (YVariable* e = tabledElement()) return e;
  if (YVariable* e = keyedElement()) return e;
  const int32_t i = elementIndex(false);
  return i > 0 ? theHeap.at(i) : nullptr;
}
