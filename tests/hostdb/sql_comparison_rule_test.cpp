// The one rule by which two values meet in a comparison, IN and BETWEEN: what each side becomes,
// by what the two sides are and how they meet.
#include <gtest/gtest.h>

#include "db/sql/SqlTypes.h"

namespace hostdb::detail::sql {
namespace {

constexpr Operand kNumberField{Type::number, true};
constexpr Operand kNumber{Type::number, false};
constexpr Operand kText{Type::text, false};
constexpr Operand kParameter{Type::parameter, false};
constexpr Operand kNull{Type::null, false};
constexpr Operand kDate{Type::date, false};
constexpr Operand kTruth{Type::truth, false};
constexpr Operand kContainer{Type::container, false};
constexpr Operand kUnknown{Type::unknown, false};

struct RuleCase {
  const char* what;
  Operand left;
  Operand right;
  Comparison comparison;
  Side leftSide;
  Side rightSide;
  bool numberOrder;
};

TEST(SqlComparisonRuleTest, EachSideBecomesWhatTheRuleSays) {
  const RuleCase cases[] = {
      // A number field stays as it is, under its own number order; what it meets is canonical.
      {"field = text", kNumberField, kText, Comparison::equality, Side::field, Side::canonical, false},
      {"field < text", kNumberField, kText, Comparison::order, Side::field, Side::canonical, false},
      {"field = number", kNumberField, kNumber, Comparison::equality, Side::field, Side::canonical, false},
      {"field = ?", kNumberField, kParameter, Comparison::equality, Side::field, Side::canonical, false},
      {"field = field", kNumberField, kNumberField, Comparison::equality, Side::field, Side::field, false},
      {"field BETWEEN text", kNumberField, kText, Comparison::bound, Side::field, Side::canonical, false},
      {"text = field", kText, kNumberField, Comparison::equality, Side::canonical, Side::field, false},
      {"number > field", kNumber, kNumberField, Comparison::order, Side::canonical, Side::field, false},
      // A bound of BETWEEN is compared by size, a field among them too.
      {"number BETWEEN field", kNumber, kNumberField, Comparison::bound, Side::canonical, Side::field, true},
      // Neither a field: both canonical, compared by size under number order.
      {"number = text", kNumber, kText, Comparison::equality, Side::canonical, Side::canonical, false},
      {"text < number", kText, kNumber, Comparison::order, Side::canonical, Side::canonical, true},
      {"number BETWEEN text", kNumber, kText, Comparison::bound, Side::canonical, Side::canonical, true},
      {"date = number", kDate, kNumber, Comparison::equality, Side::canonical, Side::canonical, false},
      {"? >= number", kParameter, kNumber, Comparison::order, Side::canonical, Side::canonical, true},
      {"number = NULL", kNumber, kNull, Comparison::equality, Side::canonical, Side::canonical, false},
      // A truth value is the number 1 or 0.
      {"number = truth", kNumber, kTruth, Comparison::equality, Side::canonical, Side::canonical, false},
      {"field = truth", kNumberField, kTruth, Comparison::equality, Side::field, Side::canonical, false},
      {"truth = text", kTruth, kText, Comparison::equality, Side::canonical, Side::canonical, false},
      {"text < truth", kText, kTruth, Comparison::order, Side::canonical, Side::canonical, true},
      {"truth BETWEEN text", kTruth, kText, Comparison::bound, Side::canonical, Side::canonical, true},
      // No number among them, or a value that is no text and no number: as they are.
      {"text = text", kText, kText, Comparison::equality, Side::asIs, Side::asIs, false},
      {"text < ?", kText, kParameter, Comparison::order, Side::asIs, Side::asIs, false},
      {"date = text", kDate, kText, Comparison::equality, Side::asIs, Side::asIs, false},
      {"field = container", kNumberField, kContainer, Comparison::equality, Side::asIs, Side::asIs, false},
      {"number = unknown", kNumber, kUnknown, Comparison::equality, Side::asIs, Side::asIs, false},
      // LIKE compares texts.
      {"field LIKE text", kNumberField, kText, Comparison::like, Side::text, Side::text, false},
      {"number LIKE number", kNumber, kNumber, Comparison::like, Side::text, Side::text, false},
  };
  for (const RuleCase& c : cases) {
    const Meeting m = comparisonRule(c.left, c.right, c.comparison);
    EXPECT_EQ(m.left, c.leftSide) << c.what;
    EXPECT_EQ(m.right, c.rightSide) << c.what;
    EXPECT_EQ(m.numberOrder, c.numberOrder) << c.what;
  }
}

TEST(SqlComparisonRuleTest, ArmsOfMixedTypesAreOfOneCommonType) {
  const std::pair<std::vector<Type>, Type> cases[] = {
      {{Type::text, Type::number}, Type::number},
      {{Type::number, Type::text}, Type::number},
      {{Type::null, Type::text}, Type::text},
      {{Type::date, Type::number}, Type::number},
      {{Type::date, Type::text}, Type::unknown},
      {{Type::parameter, Type::date}, Type::date},
      {{Type::null, Type::null}, Type::unknown},
  };
  for (const auto& [types, common] : cases) EXPECT_EQ(commonType(types), common);
}

// The type of a sum or a difference, from its operands': a truth value adds as a number.
TEST(SqlComparisonRuleTest, ASumIsOfTheTypeItsOperandsMake) {
  struct SumCase {
    Type left;
    Type right;
    bool subtract;
    Type sum;
  };
  const SumCase cases[] = {
      {Type::number, Type::number, false, Type::number},
      {Type::truth, Type::number, false, Type::number},
      {Type::number, Type::truth, true, Type::number},
      {Type::truth, Type::truth, false, Type::number},
      {Type::truth, Type::null, false, Type::number},
      {Type::text, Type::truth, false, Type::text},
      {Type::date, Type::truth, false, Type::date},
      {Type::date, Type::date, true, Type::number},
      {Type::unknown, Type::number, false, Type::unknown},
  };
  for (const SumCase& c : cases) {
    EXPECT_EQ(additiveType(c.left, c.right, c.subtract), c.sum) << static_cast<int>(c.left) << (c.subtract ? " - " : " + ") << static_cast<int>(c.right);
  }
}

}  // namespace
}  // namespace hostdb::detail::sql
