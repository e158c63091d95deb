// The host's one rule for names: two names are one when upper() makes them the same text, and a
// look-up prefers a name written alike but for the case of a-z.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/Text.h"

namespace hostdb::detail {
namespace {

struct NameCase {
  const char* a;
  const char* b;
  bool oneName;
};

TEST(NameRuleTest, NamesAreOneWhenUpperCaseMakesThemTheSame) {
  const NameCase cases[] = {
      {"Name", "NAME", true},
      {"Name", "Nam", false},
      {"Name", "Nom", false},
      {"\u00e9", "\u00c9", true},                    // é É
      {"\u00e9", "e", false},
      {"\u00c9", "E", false},
      {"\u00df", "SS", true},                        // ß
      {"\u00df", "ss", true},
      {"Stra\u00dfe", "STRASSE", true},
      {"Stra\u00dfe", "STRASS", false},
      {"\u00df", "S", false},
      {"\ufb00", "FF", true},                        // the ligature ff
      {"o\ufb03ce", "OFFICE", true},                 // the ligature ffi inside a word
      {"\u0131", "I", true},                         // dotless i
      {"\u017f", "s", true},                         // long s
      {"i", "\u0130", false},                        // I with a dot stays apart from i
      {"\u212a", "K", false},                        // the Kelvin sign is an upper case of its own
      {"\u01c5", "\u01c4", true},                    // the title case of DZ with caron
      {"a\u00e9", "A\u00c9", true},
      {"a\u00e9", "B\u00c9", false},                 // apart before the letter beyond a-z
      {"\u00e9a", "\u00c9B", false},                 // apart after it
      {"\u00e91", "\u00c92", false},
      {"abc\u00df", "ABCSS", true},
      {"abc\u00df", "ABCSSS", false},
      {"x\xff", "X\xff", true},                      // bytes that are no UTF-8 are kept as they are
      {"\xff", "\xfe", false},
      {"\xff", "\xef\xbf\xbd", false},               // not the replacement character either
      {"", "", true},
      {"", "\u00e9", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(equalNames(c.a, c.b), c.oneName) << c.a << " / " << c.b;
    EXPECT_EQ(equalNames(c.b, c.a), c.oneName) << c.b << " / " << c.a;
    EXPECT_EQ(nameKey(c.a) == nameKey(c.b), c.oneName) << c.a << " / " << c.b;
  }
  // Keywords are words of a-z alone.
  EXPECT_TRUE(equalWords("select", "SELECT"));
  EXPECT_FALSE(equalWords("\u017felect", "SELECT"));
  EXPECT_FALSE(equalWords("\u00df", "SS"));
}

TEST(NameRuleTest, ALookUpPrefersTheNameWrittenAlike) {
  const std::vector<std::string> names = {"\u00c9", "k", "\u00e9", "STRASSE"};
  auto find = [&](const char* name) -> long {
    const std::string* found = findNamed(names, name, [](const std::string& n) -> std::string_view { return n; });
    return found ? found - names.data() : -1;
  };
  EXPECT_EQ(find("\u00c9"), 0);
  EXPECT_EQ(find("\u00e9"), 2);
  EXPECT_EQ(find("K"), 1);
  EXPECT_EQ(find("Stra\u00dfe"), 3);
  EXPECT_EQ(find("strasse"), 3);
  EXPECT_EQ(find("\u00ca"), -1);
  const std::vector<std::string> one = {"\u00e9"};
  EXPECT_NE(findNamed(one, "\u00c9", [](const std::string& n) -> std::string_view { return n; }), nullptr);
}

}  // namespace
}  // namespace hostdb::detail
