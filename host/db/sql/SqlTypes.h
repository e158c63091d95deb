// Types of the values of the host's SQL, and the one rule by which two values meet.
//
// Takes: the types of a value's parts (a field's, a literal's, a function's, the arms of CASE,
// COALESCE, ...) and, where two values meet in a comparison, what each of them is.
// Gives: each value's one type, and for a comparison what each side becomes, so that the
// translation writes a conversion only where the rule asks for one.
#pragma once

#include <vector>

namespace hostdb::detail::sql {

enum class Type { unknown, parameter, null, number, text, date, time, timestamp, container, truth };

// The common type of values that one place answers (the arms of CASE, COALESCE, IFNULL, NULLIF,
// the scalar MAX and MIN, the columns of a compound): a number where one of them is a number,
// or a truth value beside values of another type (the others meet it as numbers), else their
// one type.
Type commonType(const std::vector<Type>& types);

// The type of a + b or a - b: texts join, dates, times and timestamps move, a date less a date
// (a time less a time, ...) is the number of days (seconds) between them, and a truth value
// adds as the number 1 or 0 it is.
Type additiveType(Type left, Type right, bool subtract);

// A value where it meets another: its type, and whether it is a number field's column (which
// holds its numbers' canonical texts under number order).
struct Operand {
  Type type = Type::unknown;
  bool numberField = false;
};

// How two values meet: "=", "<>" and each value of IN; "<", ">", "<=" and ">="; each bound of
// BETWEEN with its left side; LIKE.
enum class Comparison { equality, order, bound, like };

// What a side becomes: as it is; a text (a number as its canonical text); a number field's
// column as it stands, under its own number order; or made canonical under number order (a
// constant as the statement is translated, any other value as it runs).
enum class Side { asIs, text, field, canonical };

struct Meeting {
  Side left = Side::asIs;
  Side right = Side::asIs;
  bool numberOrder = false;  // compared by size through the number order of canonical texts
};

// The one rule ("Relational operators"), for a truth value (a comparison, IS, IN, LIKE, BETWEEN,
// EXISTS, NOT, AND, OR, ANY, ALL) as for any number, since it is the number 1 or 0: where a number meets a text, a "?", a date, time or
// timestamp (held as its text) or NULL, a number field's column stays as it is and what it meets
// is made canonical, so that equal numbers are equal texts under any plan and an index on the
// field serves; where neither side is a number field both are made canonical, and compared by
// size under number order. LIKE compares texts. Any other meeting leaves both as they are.
Meeting comparisonRule(Operand left, Operand right, Comparison comparison);

}  // namespace hostdb::detail::sql
