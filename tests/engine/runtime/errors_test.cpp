/*
 * Checks that a message pattern takes its one argument, that a text with no placeholder comes back
 * unchanged, and that raise throws ScriptError carrying the formatted text.
 */
#include "engine/runtime/errors.h"

#include <gtest/gtest.h>

using namespace kv::engine;

TEST(ScriptError, MessagePatterns) {
  EXPECT_EQ(formatMessage(msg::kListIndex, "5"), "List index out of bounds (5)");
  EXPECT_EQ(formatMessage(msg::kInvalidInteger, "x"), "'x' is not a valid integer value");
  EXPECT_EQ(formatMessage("no pattern", "x"), "no pattern");
  try {
    raise(msg::kListIndex, "-1");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
  }
}
