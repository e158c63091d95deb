/*
 * Compares the text built for a host error code with literal expectations, then scans the raw
 * table through fmErrorText. The first test sees the finished text, with the code in parentheses
 * and "Unknown Error" where there is no entry; the second sees such a gap as nullptr.
 */
#include "frame/HostErrorTexts.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  // The lowest int is written as -2147483647 - 1, because 2147483648 does not fit an int before
  // the minus applies.
  int code;
  const char* text;
};

// Both ends of every run, the codes between runs and the texts with inner quotes.
const Case kCases[] = {
    {0, "No error (0)"},
    {20, "Command/operation canceled by triggered script (20)"},
    {21, "Unknown Error (21)"},
    {99, "Unknown Error (99)"},
    {100, "File is missing (100)"},
    {118, "Theme is missing (118)"},
    {119, "Unknown Error (119)"},
    {305, "Unknown Error (305)"},
    {306, "Record modification ID does not match (306)"},
    {411, "Unknown Error (411)"},
    {728, "Unknown Error (728)"},
    {818, "Unknown Error (818)"},
    {904, "Unknown Error (904)"},
    {951, "An unexpected error occurred (951)"},
    {1204, "Number, text constant, field name or \"(\" expected (1204)"},
    {1205, "Comment is not terminated with \"*/\" (1205)"},
    {1208, "Operator missing, function not found or \"(\" not expected (1208)"},
    {1224, "Function referred to does not exist (1224)"},
    {1225, "Function referred to is not supported in this context (1225)"},
    {1631, "Connection failed (1631)"},
    {1632, "Unknown Error (1632)"},
    {-1, "Unknown Error (-1)"},
    {-2147483647 - 1, "Unknown Error (-2147483648)"},
    {2147483647, "Unknown Error (2147483647)"},
};

TEST(HostErrorTextsTest, TextFollowedByCode) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ucstringToUTF8String(ucstringFromFMError(c.code)), c.text) << c.code;
  }
}

TEST(HostErrorTextsTest, TableHoldsThirtyOneRunsOf236Codes) {
  int entries = 0, runs = 0;
  bool inRun = false;
  for (int code = -10; code <= 1700; ++code) {
    const bool known = fmErrorText(code) != nullptr;
    entries += known;
    // Reads inRun before it is updated: unknown, known, known, unknown adds two entries but one
    // run.
    runs += known && !inRun;
    inRun = known;
  }
  EXPECT_EQ(entries, 236);
  EXPECT_EQ(runs, 31);
}

}  // namespace
