// The random digit word "?" draws from the program's one generator.
#include <gtest/gtest.h>

#include <string>

#include "engine/rvar.h"
#include "platform/random.h"

namespace {

TEST(RandomDigit, FollowsTheSeededGenerator) {
  theHeap.clear();
  theHeap.init();
  YVariable* q = theHeap.at(theHeap.findOrCreate("?", -1));
  platform::seedRandom(1);
  std::string digits;
  for (int i = 0; i < 5; ++i) {
    char buffer[kYBufferSize];
    q->evaluate(buffer);
    digits += buffer;
  }
  EXPECT_EQ(digits, "88351");  // 16838, 5758, 10113, 17515, 31051
  theHeap.clear();
}

}  // namespace
