/*
 * Checks the refusal table row by row against the enumeration, then the text refuseMove throws for
 * a short line and for one that must be cut.
 */
#include "converter/refusal.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace converter {

TEST(Refusal, EachHasItsRowWithATagAndAMessageOfItsOwn) {
  std::set<std::string> messages;
  for (std::size_t k = 0; k < REFUSAL_COUNT; ++k) {
    // Catches rows out of order, which the table's compile-time count cannot see.
    EXPECT_EQ(static_cast<std::size_t>(REFUSALS[k].refusal), k);
    EXPECT_NE(std::string(REFUSALS[k].tag), "");
    // Insertion fails on a repeated message; tags may repeat, as "not-finite" does.
    EXPECT_TRUE(messages.insert(REFUSALS[k].message).second) << REFUSALS[k].message;
  }
}

TEST(Refusal, NamesTheLineAndQuotesItsStart) {
  // 111 characters, so the quote is cut after 80.
  const std::string longLine = "G1 X1 Y1 ; " + std::string(100, 'a');
  for (const auto& [text, expected] :
       {std::pair<std::string, std::string>{"G1 X1e999", "line 12: move target is not a finite number: G1 X1e999"},
        {longLine, "line 12: move target is not a finite number: " + longLine.substr(0, 80) + "..."}}) {
    try {
      refuseMove({text, 12}, Refusal::TargetNotFinite);
    } catch (const std::range_error& refusal) {
      EXPECT_EQ(refusal.what(), expected);
    }
  }
}

}  // namespace converter
