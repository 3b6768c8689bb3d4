// Compiles and evaluates arbitrary expression words. The input is split at
// NUL bytes: the first part is the word, the others are values given to the
// variables a, b, c (so that operands may be numbers, texts or expressions
// for "$").
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/rvar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh heap for every input: x takes each result, and names built from
  // it would otherwise grow from one input to the next.
  theHeap.clear();
  theHeap.init();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[4];
  size_t k = 0;
  for (char ch : input) {
    if (ch == '\0') {
      if (k < 3) ++k;
    } else {
      parts[k].push_back(ch);
    }
  }
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    YVariable* v = theHeap.at(theHeap.findOrCreate(names[i], 1));
    if (v) v->setText(parts[i + 1].c_str(), static_cast<int32_t>(parts[i + 1].size()));
  }
  const std::string& word = parts[0];
  scriptError = 0;
  theHeap.compileExpression(word.data(), static_cast<int32_t>(word.size()));
  YVariable* v = nullptr;
  if (scriptError == 0) {
    if (YHeap::compiledCode()[0] == 's')
      v = theHeap.at(theHeap.intern(word.data(), static_cast<int32_t>(word.size()), kYExpression));
    else
      v = theHeap.at(YHeap::compiledTerm(0));
  }
  if (v) {
    int32_t n = 0;
    const char* t = v->text(&n);
    if (static_cast<size_t>(n) != std::strlen(t)) __builtin_trap();
    char buffer[kYBufferSize];
    v->evaluate(buffer);
    (void)v->number();
    (void)v->integer();
    YVariable* x = theHeap.at(theHeap.findOrCreate("x", 1));
    if (x) {
      x->setTextOf(v);
      x->assign(v);
      (void)x->text();
    }
  }
  clearPendingScriptError();
  return 0;
}
