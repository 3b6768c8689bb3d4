// The prepared element assignment of run-on mode, inline for its callers.
#pragma once

#include <cstdlib>
#include <cstring>

#include "engine/rvar.h"
#include "engine/rvar_internal.h"

// The source's text must sit in its own inline buffer, and source must not be this variable, since
// memcpy allows no overlap. runElement makes sure of both before it calls.
inline void YVariable::copyNumberText(const YVariable* source) {
  // storeNumberText of a text kept inline: the whole inline buffer, NUL included.
  const int32_t length = source->textLength_;
  // A held object is let go first, before the number and its text take over this variable.
  if (valueType_ == kYObject) releaseObject();
  std::memcpy(inline_, source->inline_, kInline);
  // Only a text outside the inline buffer came from the heap. A text already in inline_ was simply
  // overwritten by the copy above.
  if (text_ && text_ != inline_) std::free(text_);
  if (stripped_) {
    std::free(stripped_);
    stripped_ = nullptr;
  }
  text_ = inline_;
  textLength_ = length;
  lazyText_ = false;
  keepNumberBesideText(length, source->valueType_, source->value_.real, source->value_.integer);
}

// On false neither condition nor scriptError has been touched, so conditionOf can go on to its
// next way of deciding.
inline bool YVariable::literalCondition(const YQuickAssign& q, int32_t* condition) {
  // compareSources of a name's text and the quoted text, whose part of
  // sourceText is known but for what a store could change.
  YVariable* const lit = q.literalLeft ? q.left : q.right;
  YVariable* const n = q.literalLeft ? q.right : q.left;
  if (((lit->valueType_ != kYText) | (lit->size_ != lit->nameLength_) | (lit->mode_ == kYAlias) |
       (n->mode_ == kYAlias) | (n->type_ != kYName) | (n->valueType_ != kYText) | n->lazyText_) != 0 ||
      !n->text_ || q.expression->mode_ == kYAlias || !codeStands(q))
    return false;
  const char* const t = n->text_;
  const int32_t length = n->textLength_;
  // The operands keep their written order in both calls below, as '<' and '>' would turn round if
  // the literal were always passed first.
  if (!rvar::isPlainText(t, length)) return false;
  *condition = q.literalLeft ? rvar::compareTexts(q.literal, q.literalLength, t, length, q.op)
                             : rvar::compareTexts(t, length, q.literal, q.literalLength, q.op);
  scriptError = 0;
  return true;
}

// Tries the cheapest way first: the literal comparison, then two plain integers, and runCondition
// for whatever neither can settle.
inline bool YVariable::conditionOf(const YQuickAssign& q, int32_t* condition) {
  if (!q.op) return runCondition(q, condition);
  if (q.literal && literalCondition(q, condition)) return true;
  // Elements of an integer index stand for their element variables.
  int32_t li, ri;
  if (q.left->integerAsIs(&li) && q.right->integerAsIs(&ri) && q.expression->mode_ != kYAlias && codeStands(q)) {
    // 64 bits keep the sum exact: -2147483648 + -2147483648 would wrap to 0 in 32 bits and read as
    // false.
    const int64_t a = li, b = ri;
    switch (q.op) {
      case '<': *condition = a < b; break;
      case '>': *condition = a > b; break;
      case '=': *condition = a == b; break;
      case '#': *condition = a != b; break;
      // An arithmetic operator makes the condition true when its result is not zero: 3 + -3 is
      // false, 7 % 2 is true.
      case '+': *condition = a + b != 0; break;
      case '-': *condition = a != b; break;
      case '%':
        // A zero divisor has no result in C++, so runCondition decides what it means.
        if (b == 0) return runCondition(q, condition);
        *condition = a % b != 0;
        break;
      default: return runCondition(q, condition);
    }
    scriptError = 0;
    return true;
  }
  return runCondition(q, condition);
}

// With settled true the tests of the target, the array's size and the call depth are compiled out,
// so the caller must already have made them. False means that the assignment has to be done
// another way.
template <bool settled>
inline bool YVariable::runElement(const YQuickElement& q) {
  // As plainAssignment: the element variable from elementIndex's kept
  // answer for this integer, then setTextOf's copy of a number.
  YVariable* const t = q.target;
  YVariable* const w = q.element;
  YVariable* const i = q.index;
  const YElementTable* const table = w->elements_;
  if (!table) return false;
  // Tests joined without branches between them: fewer branches to predict.
  if ((i->mode_ == kYAlias) | (i->type_ != kYName) | (i->valueType_ != kYInteger) | !i->lazyText_) return false;
  const int32_t n = i->value_.integer;
  const YElementSlot* const s = table->at(n);
  // A slot without its index mark cannot answer, even if the table has a place for n.
  if (!s || !s->index) return false;  // not looked up yet
  if (!settled) {
    if (t->type_ != kYName || t->mode_ != kYOwner || t->valueType_ == kYObject) return false;
    if (w->mode_ == kYAlias || w->size_ != 1 || rvar::DepthGuard::depth >= 400) return false;
  }
  YVariable* const e = s->variable;
  if (!e) {
    // A compact record: a lazily kept integer, as a variable would copy it.
    if (!s->defined) return false;
    t->storeIntegerText(s->integer);
    return true;
  }
  if (e->valueType_ == kYText && e->type_ == kYName) return copyPlainText(t, e);
  if ((e->type_ != kYName) | (e->mode_ == kYAlias) | !e->textExact_ |
      ((e->valueType_ != kYInteger) & (e->valueType_ != kYDouble)))
    return false;
  // The element is the target itself, so its number and text are already in place. Going on would
  // copy a buffer onto itself or hand a variable its own text to store.
  if (e == t) return true;
  // No text has been built yet, so the integer alone is passed on and the target's text stays
  // unbuilt too.
  if (e->lazyText_) {
    if (e->valueType_ != kYInteger) return false;
    t->storeIntegerText(e->value_.integer);
  } else if (e->text_ == e->inline_ && e->textLength_ < kInline) {
    // A length below kInline leaves room for the closing NUL, so the whole buffer can be copied at
    // its fixed size.
    t->copyNumberText(e);
  } else if (e->text_) {
    t->storeNumberText(e->text_, e->textLength_, e->valueType_, e->value_.real, e->value_.integer);
  } else {
    return false;
  }
  return true;
}

// Copies a plain variable into a plain one. Texts go through copyPlainText, numbers through
// copyNumberQuick with setTextOf as the fallback, and copying a number onto itself does nothing.
inline bool YVariable::runCopy(const YQuickElement& q) {
  YVariable* const t = q.target;
  YVariable* const v = q.element;
  if ((t->type_ != kYName) | (t->mode_ != kYOwner) | (v->mode_ == kYAlias) || t->heldObject()) return false;
  if (v->valueType_ == kYText) return copyPlainText(t, v);
  if ((v->valueType_ != kYInteger) & (v->valueType_ != kYDouble)) return false;
  if (t != v && !t->copyNumberQuick(v)) t->setTextOf(v);
  return true;
}

[[gnu::always_inline]] inline bool YVariable::runStore(const YQuickElement& q, YQuickAssign& value) {
  YElementSlot* const s = q.target->tabledSlot();
  // Only a slot that has no variable of its own can take a bare integer; the other cases are
  // handed on.
  if (!s || s->variable) return runVariableStore(q, value, s ? s->variable : nullptr);
  if (q.target->mode_ == kYAlias) return false;
  const YVariable* const v = q.element;
  int32_t i;
  if (v->type_ == kYExpression) {
    // numericResult then storeNumberResult's lazily kept integer.
    int64_t w;
    // Both ends are included: 2000000000 is kept, 2000000001 and -1000000000 are refused. Whatever
    // passes also fits the 32-bit cast below.
    if (!value.expression || !expressionInteger(value, &w) || w < -999999999 || w > 2000000000) return false;
    i = static_cast<int32_t>(w);
    scriptError = 0;
  } else if (v->type_ == kYElement ? !v->integerAsIs(&i) : !v->keptIntegerCopy(&i)) {
    return false;
  }
  // The slot is written only after the tests have passed, so a refusal leaves its old value.
  s->store(i);
  return true;
}

// storeChain reads three terms and repeats none of these tests, so this must have returned true
// first. The target must hold no text, stripped copy or object that the new number would have to
// replace.
inline bool YVariable::chainReady(const YQuickAssign& q) {
  const YVariable* t = q.target;
  return q.chainCount == 3 && t->mode_ == kYOwner && t->valueType_ != kYObject && q.expression->mode_ != kYAlias &&
         !t->text_ && !t->stripped_ && codeStands(q) && q.terms[0]->numberAsIs() && q.terms[1]->numberAsIs() &&
         q.terms[2]->numberAsIs();
}

namespace rvar {
// l op r for the operators that check nothing and call nothing.
inline bool plainOperator(char op, double l, double r, double* out) {
  // Division and other operators return false and leave out unset.
  switch (op) {
    case '+': *out = l + r; return true;
    case '-': *out = l - r; return true;
    case '*': *out = l * r; return true;
    default: return false;
  }
}
}  // namespace rvar

// Works strictly left to right, without precedence: 2, 3, 4 with '+' then '*' gives 20. A whole
// result such as 5.0 is refused and one such as 0.6 is stored; a refusal changes neither the
// target nor scriptError.
inline bool YVariable::storeChain(const YQuickAssign& q) {
  double v, shown;
  if (!rvar::plainOperator(q.chainOps[1], q.terms[0]->numberField(), q.terms[1]->numberField(), &v) ||
      !rvar::plainOperator(q.chainOps[2], v, q.terms[2]->numberField(), &v) ||
      !rvar::roundTo15Fast(v, q.scale, &shown) || static_cast<double>(static_cast<int64_t>(shown)) == shown)
    return false;
  scriptError = 0;
  q.target->storeShownDouble(shown);
  return true;
}
