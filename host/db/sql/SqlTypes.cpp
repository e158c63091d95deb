// The types of values and the comparison rule (see SqlTypes.h).
#include "db/sql/SqlTypes.h"

namespace hostdb::detail::sql {

Type commonType(const std::vector<Type>& types) {
  Type common = Type::unknown;
  bool mixed = false;
  bool truth = false;
  for (Type t : types) {
    if (t == Type::number) return Type::number;
    if (t == Type::null || t == Type::parameter || t == Type::unknown) continue;
    truth = truth || t == Type::truth;
    if (common != Type::unknown && common != t) mixed = true;
    common = t;
  }
  // A truth value is the number 1 or 0: beside values of another type, the place answers numbers.
  if (mixed && truth) return Type::number;
  return mixed ? Type::unknown : common;
}

Type additiveType(Type left, Type right, bool subtract) {
  // A truth value is the number 1 or 0.
  if (left == Type::truth) left = Type::number;
  if (right == Type::truth) right = Type::number;
  auto temporal = [](Type t) { return t == Type::date || t == Type::time || t == Type::timestamp; };
  if (left == Type::text || right == Type::text) return Type::text;
  if (temporal(right)) return subtract && left == right ? Type::number : right;
  if (temporal(left)) return left;
  const bool number = left == Type::number || left == Type::null;
  return number && (right == Type::number || right == Type::null) ? Type::number : Type::unknown;
}

namespace {

// A date, time or timestamp is held as its text, and meets a number as that text does.
bool comparable(Type t) {
  return t == Type::number || t == Type::text || t == Type::parameter || t == Type::null || t == Type::date || t == Type::time ||
         t == Type::timestamp;
}

}  // namespace

Meeting comparisonRule(Operand left, Operand right, Comparison comparison) {
  if (comparison == Comparison::like) return {Side::text, Side::text, false};
  // A truth value is the number 1 or 0, and meets what it meets as any number does.
  for (Operand* side : {&left, &right}) {
    if (side->type == Type::truth) side->type = Type::number;
  }
  const bool numeric = (left.type == Type::number || right.type == Type::number) && comparable(left.type) && comparable(right.type);
  if (!numeric) return {};
  const Side other = right.numberField ? Side::field : Side::canonical;
  if (left.numberField) return {Side::field, other, false};
  // A bound of BETWEEN is compared by size whatever it is.
  if (right.numberField && comparison != Comparison::bound) return {Side::canonical, Side::field, false};
  return {Side::canonical, other, comparison == Comparison::order || comparison == Comparison::bound};
}

}  // namespace hostdb::detail::sql
