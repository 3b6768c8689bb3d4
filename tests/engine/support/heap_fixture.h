// A fresh variable table (SYSTEM and RECEIVER only) for each test.
#pragma once

#include <gtest/gtest.h>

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
};

}  // namespace scripttest
