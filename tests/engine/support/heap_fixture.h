// A fresh variable table (SYSTEM and RECEIVER only) for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/rvar.h"

namespace scripttest {

class HeapFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    theHeap.clear();
    theHeap.init();
    scriptError = 0;
  }
  void TearDown() override {
    theHeap.clear();
    scriptError = 0;
  }
  static YVariable* var(const char* word) { return theHeap.at(theHeap.findOrCreate(word, -1)); }
  // The expression variable of a word that compiles to a real expression;
  // null for a single term or a compile error.
  static YVariable* compile(const std::string& word) {
    scriptError = 0;
    int32_t n = static_cast<int32_t>(word.size());
    theHeap.compileExpression(word.c_str(), n);
    if (scriptError || YHeap::compiledCode()[0] != 's') return nullptr;
    return theHeap.at(theHeap.intern(word.c_str(), n, kYExpression));
  }
};

}  // namespace scripttest
