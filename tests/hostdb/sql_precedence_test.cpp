// Conditions written without parentheses are read by SQLite's precedence table: lowest OR, then
// AND, then prefix NOT, then "=", "<>", "!=", IS, IS NOT, IN, LIKE and BETWEEN (one level, from
// the left), then "<", "<=", ">" and ">=", then "+" and "-", then "*", then unary "-". ISNULL,
// NOTNULL and NOT NULL after a value test it at once, at "=" 's level: everything before them
// back to an operator below that level is their value, and what follows takes the test whole.
// The low bound of BETWEEN is any value of BETWEEN's level or tighter (a comparison, IS, IN,
// LIKE, a BETWEEN, a NOT), up to the first AND that none of them takes; the high bound is a
// value above its level. CASE ... END is one operand, whose arms may be truth values.
// Conditions are made at random from fixed seeds over number fields, a text field, constants
// and arithmetic, and each is asked three ways:
// - an evaluator in this file reads it by that table and counts the rows where it holds, in
//   three values, over whole numbers (a truth value is the number 1 or 0);
// - SQLite alone answers the same count over the same rows, so the evaluator is SQLite's reading;
// - the host answers the count for the condition as written and for the condition with every
//   operator in parentheses as the evaluator grouped it.
// Numbers meet numbers and texts texts, and the texts are lower case, so the host's
// case-sensitive LIKE and SQLite's find the same rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

// ---------------------------------------------------------------------------------------------
// Conditions as trees.

enum class Kind { field, number, text, null, negate, arith, compare, isNull, in, between, like, logicalNot, logicalAnd, logicalOr, caseOf };

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
  Kind kind;
  std::string op;             // a field's name, a text, an arithmetic sign, a comparison sign, or a test for NULL
                              // written after its value (ISNULL, NOTNULL, NOT NULL; none for IS [NOT] NULL)
  std::int64_t number = 0;    // a number constant
  bool negated = false;       // IS NOT NULL, NOT IN, NOT BETWEEN, NOT LIKE
  std::vector<NodePtr> kids;  // operands; IN: the left side, then the list; BETWEEN: value, low, high;
                              // CASE: the condition, then the value where it holds and the value where not
};

NodePtr leaf(Kind kind, std::string op = {}, std::int64_t number = 0) {
  return std::make_shared<const Node>(Node{kind, std::move(op), number, false, {}});
}
NodePtr node(Kind kind, std::string op, std::vector<NodePtr> kids, bool negated = false) {
  return std::make_shared<const Node>(Node{kind, std::move(op), 0, negated, std::move(kids)});
}

bool isRelational(std::string_view op) { return op == "<" || op == "<=" || op == ">" || op == ">="; }

// SQLite's levels, lowest first; a leaf binds tightest of all.
constexpr int kOr = 1, kAnd = 2, kNot = 3, kEquality = 4, kRelational = 5, kAdditive = 7, kMultiplicative = 8, kUnary = 10, kLeaf = 11;

int precedence(const Node& n) {
  switch (n.kind) {
    case Kind::field:
    case Kind::number:
    case Kind::text:
    case Kind::null:
    case Kind::caseOf:
      return kLeaf;
    case Kind::negate:
      return kUnary;
    case Kind::arith:
      return n.op == "*" ? kMultiplicative : kAdditive;
    case Kind::compare:
      return isRelational(n.op) ? kRelational : kEquality;
    case Kind::isNull:
    case Kind::in:
    case Kind::between:
    case Kind::like:
      return kEquality;
    case Kind::logicalNot:
      return kNot;
    case Kind::logicalAnd:
      return kAnd;
    case Kind::logicalOr:
      return kOr;
  }
  return kLeaf;
}

std::string leafText(const Node& n) {
  switch (n.kind) {
    case Kind::field:
      return "\"" + n.op + "\"";
    case Kind::number:
      return std::to_string(n.number);
    case Kind::text:
      return "'" + n.op + "'";
    default:
      return "NULL";
  }
}

bool isPostfix(const Node& n) { return n.kind == Kind::isNull && !n.op.empty(); }

// The condition written with parentheses only where the grouping needs them (`full`: around
// every operator and its operands). `open`: the text just before this node's holds an operator
// of "=" 's level or tighter whose operand it continues, which a test written after a value
// would take into that value.
std::string write(const Node& n, bool full, bool open = false) {
  const int level = precedence(n);
  // An operand in parentheses when it binds more loosely than `below` allows. A test after its
  // value, on the left of an operator, binds as tightly as a leaf where nothing before it is
  // open; `right`: an operand that is not its operator's first, which such a test cannot be.
  auto side = [&](const NodePtr& k, int below, bool kidOpen, bool right = true) {
    if (full) return precedence(*k) == kLeaf ? write(*k, true) : "(" + write(*k, true) + ")";
    const int kidLevel = isPostfix(*k) && !right && !kidOpen ? kLeaf : precedence(*k);
    return kidLevel < below ? "(" + write(*k, false) + ")" : write(*k, false, kidOpen);
  };
  std::string out;
  switch (n.kind) {
    case Kind::field:
    case Kind::number:
    case Kind::text:
    case Kind::null:
      return leafText(n);
    case Kind::negate: {
      std::string operand = side(n.kids[0], kUnary, true);
      return operand.starts_with("-") ? "- " + operand : "-" + operand;
    }
    case Kind::arith:
    case Kind::compare:
      out = side(n.kids[0], level, open, false) + " " + n.op + " " + side(n.kids[1], level + 1, true);
      break;
    case Kind::isNull:
      if (isPostfix(n)) {
        out = side(n.kids[0], kEquality, open, false) + " " + n.op;
      } else {
        out = side(n.kids[0], kEquality, open, false) + (n.negated ? " IS NOT NULL" : " IS NULL");
      }
      break;
    case Kind::in:
      out = side(n.kids[0], kEquality, open, false) + (n.negated ? " NOT IN (" : " IN (");
      for (size_t k = 1; k < n.kids.size(); ++k) out += (k > 1 ? ", " : "") + side(n.kids[k], kOr, false);
      out += ")";
      break;
    case Kind::between:
      out = side(n.kids[0], kEquality, open, false) + (n.negated ? " NOT BETWEEN " : " BETWEEN ") + side(n.kids[1], kNot, false) + " AND " +
            side(n.kids[2], kEquality + 1, true);
      break;
    case Kind::like:
      out = side(n.kids[0], kEquality, open, false) + (n.negated ? " NOT LIKE " : " LIKE ") + side(n.kids[1], kEquality + 1, true);
      break;
    case Kind::logicalNot:
      out = "NOT " + side(n.kids[0], kNot, false);
      break;
    case Kind::logicalAnd:
    case Kind::logicalOr:
      out = side(n.kids[0], level, open, false) + (n.kind == Kind::logicalAnd ? " AND " : " OR ") + side(n.kids[1], level + 1, false);
      break;
    case Kind::caseOf:
      return "CASE WHEN " + side(n.kids[0], kOr, false) + " THEN " + side(n.kids[1], kOr, false) + " ELSE " + side(n.kids[2], kOr, false) + " END";
  }
  return out;
}

std::string flat(const NodePtr& n) { return write(*n, false); }
std::string grouped(const NodePtr& n) { return "(" + write(*n, true) + ")"; }

size_t sizeOf(const Node& n) {
  size_t size = 1;
  for (const NodePtr& k : n.kids) size += sizeOf(*k);
  return size;
}

// ---------------------------------------------------------------------------------------------
// The reference reading: SQLite's precedence table over the written text.

class Reader {
 public:
  explicit Reader(std::string_view text) { tokenize(text); }

  // The tree of the whole text, or null (and `error`) where it is no condition of this grammar.
  NodePtr read() {
    NodePtr n = expression(kOr);
    if (n && at_ != tokens_.size()) fail("text after the condition");
    return error.empty() ? n : nullptr;
  }

  std::string error;

 private:
  struct Token {
    enum Type { word, name, number, quoted, sign } type;
    std::string text;
  };

  void tokenize(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
      const char c = s[i];
      if (c == ' ') {
        ++i;
      } else if (c == '"' || c == '\'') {
        size_t end = s.find(c, i + 1);
        if (end == std::string_view::npos) end = s.size();
        tokens_.push_back({c == '"' ? Token::name : Token::quoted, std::string(s.substr(i + 1, end - i - 1))});
        i = end + 1;
      } else if (c >= '0' && c <= '9') {
        size_t end = i;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
        tokens_.push_back({Token::number, std::string(s.substr(i, end - i))});
        i = end;
      } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        size_t end = i;
        while (end < s.size() && ((s[end] >= 'A' && s[end] <= 'Z') || (s[end] >= 'a' && s[end] <= 'z'))) ++end;
        std::string w(s.substr(i, end - i));
        for (char& ch : w) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        tokens_.push_back({Token::word, w});
        i = end;
      } else {
        const std::string_view two = s.substr(i, 2);
        const size_t length = two == "<=" || two == ">=" || two == "<>" || two == "!=" || two == "==" ? 2 : 1;
        tokens_.push_back({Token::sign, std::string(s.substr(i, length))});
        i += length;
      }
    }
  }

  bool is(size_t k, Token::Type type, std::string_view text) const {
    return k < tokens_.size() && tokens_[k].type == type && tokens_[k].text == text;
  }
  bool word(std::string_view w, size_t ahead = 0) const { return is(at_ + ahead, Token::word, w); }
  bool sign(std::string_view s) const { return is(at_, Token::sign, s); }
  void fail(const std::string& why) {
    if (error.empty()) error = why + " at token " + std::to_string(at_);
  }
  bool expect(bool present, const char* what) {
    if (!present) fail(std::string("expected ") + what);
    return present;
  }

  // The level of the operator at the reading point, 0 where none follows.
  int operatorLevel() const {
    if (word("OR")) return kOr;
    if (word("AND")) return kAnd;
    if (sign("=") || sign("==") || sign("<>") || sign("!=") || word("IS") || word("IN") || word("LIKE") || word("BETWEEN")) return kEquality;
    if (word("NOT") && (word("IN", 1) || word("LIKE", 1) || word("BETWEEN", 1) || word("NULL", 1))) return kEquality;
    if (word("ISNULL") || word("NOTNULL")) return kEquality;
    if (sign("<") || sign("<=") || sign(">") || sign(">=")) return kRelational;
    if (sign("+") || sign("-")) return kAdditive;
    if (sign("*")) return kMultiplicative;
    return 0;
  }

  // Operators of level `minimum` and above, each level from the left.
  NodePtr expression(int minimum) {
    NodePtr left = prefix();
    while (left && error.empty()) {
      const int level = operatorLevel();
      if (level == 0 || level < minimum) break;
      left = operation(left, level);
    }
    return error.empty() ? left : nullptr;
  }

  NodePtr operation(const NodePtr& left, int level) {
    if (level == kOr || level == kAnd) {
      ++at_;
      NodePtr right = expression(level + 1);
      return right ? node(level == kOr ? Kind::logicalOr : Kind::logicalAnd, "", {left, right}) : nullptr;
    }
    if (word("ISNULL") || word("NOTNULL") || (word("NOT") && word("NULL", 1))) {
      // A test after its value: it takes the value read so far, and what follows takes it.
      const bool notNull = !word("ISNULL");
      std::string spelling = word("NOT") ? "NOT NULL" : tokens_[at_].text;
      at_ += spelling == "NOT NULL" ? 2 : 1;
      return node(Kind::isNull, std::move(spelling), {left}, notNull);
    }
    const bool negated = word("NOT");
    if (negated) ++at_;
    if (word("IS")) {
      ++at_;
      const bool isNot = word("NOT");
      if (isNot) ++at_;
      if (!expect(word("NULL"), "NULL after IS")) return nullptr;
      ++at_;
      return node(Kind::isNull, "", {left}, isNot);
    }
    if (word("IN")) {
      ++at_;
      if (!expect(sign("("), "( after IN")) return nullptr;
      std::vector<NodePtr> kids{left};
      do {
        ++at_;
        NodePtr item = expression(kOr);
        if (!item) return nullptr;
        kids.push_back(item);
      } while (sign(","));
      if (!expect(sign(")"), ") after the list")) return nullptr;
      ++at_;
      return node(Kind::in, "", std::move(kids), negated);
    }
    if (word("BETWEEN")) {
      ++at_;
      NodePtr low = expression(kEquality);
      if (!low || !expect(word("AND"), "AND of BETWEEN")) return nullptr;
      ++at_;
      NodePtr high = expression(kEquality + 1);
      return high ? node(Kind::between, "", {left, low, high}, negated) : nullptr;
    }
    if (word("LIKE")) {
      ++at_;
      NodePtr pattern = expression(kEquality + 1);
      return pattern ? node(Kind::like, "", {left, pattern}, negated) : nullptr;
    }
    std::string op = tokens_[at_++].text;
    NodePtr right = expression(level + 1);
    if (!right) return nullptr;
    return node(level >= kAdditive ? Kind::arith : Kind::compare, op, {left, right});
  }

  NodePtr prefix() {
    if (at_ >= tokens_.size()) {
      fail("a value is missing");
      return nullptr;
    }
    const Token& t = tokens_[at_];
    if (word("NOT")) {
      ++at_;
      NodePtr operand = expression(kNot);
      return operand ? node(Kind::logicalNot, "", {operand}) : nullptr;
    }
    if (sign("-")) {
      ++at_;
      // A minus before a number is part of the constant; SQLite's reading of both is one value.
      if (at_ < tokens_.size() && tokens_[at_].type == Token::number) return leaf(Kind::number, "", -std::stoll(tokens_[at_++].text));
      NodePtr operand = prefix();
      return operand ? node(Kind::negate, "-", {operand}) : nullptr;
    }
    if (sign("(")) {
      ++at_;
      NodePtr inner = expression(kOr);
      if (!inner || !expect(sign(")"), ")")) return nullptr;
      ++at_;
      return inner;
    }
    if (word("CASE")) {
      ++at_;
      std::vector<NodePtr> kids;
      for (const char* w : {"WHEN", "THEN", "ELSE"}) {
        if (!expect(word(w), w)) return nullptr;
        ++at_;
        NodePtr kid = expression(kOr);
        if (!kid) return nullptr;
        kids.push_back(kid);
      }
      if (!expect(word("END"), "END")) return nullptr;
      ++at_;
      return node(Kind::caseOf, "", std::move(kids));
    }
    ++at_;
    switch (t.type) {
      case Token::name:
        return leaf(Kind::field, t.text);
      case Token::number:
        return leaf(Kind::number, "", std::stoll(t.text));
      case Token::quoted:
        return leaf(Kind::text, t.text);
      case Token::word:
        if (t.text == "NULL") return leaf(Kind::null);
        break;
      case Token::sign:
        break;
    }
    --at_;
    fail("no value");
    return nullptr;
  }

  std::vector<Token> tokens_;
  size_t at_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Three-valued evaluation over whole numbers and texts.

struct Val {
  enum Type { null, number, text } type = null;
  std::int64_t n = 0;
  std::string s;
};
Val nullVal() { return {}; }
Val numberVal(std::int64_t n) { return {Val::number, n, {}}; }
Val textVal(std::string s) { return {Val::text, 0, std::move(s)}; }
Val truthVal(std::optional<bool> b) { return b ? numberVal(*b ? 1 : 0) : nullVal(); }
std::optional<bool> truthOf(const Val& v) {
  if (v.type == Val::null) return std::nullopt;
  return v.type == Val::number ? v.n != 0 : false;
}

// The row a condition is asked of: the number fields by name, the text field "S".
struct Record {
  std::optional<std::int64_t> a, b, c, d;
  std::optional<std::string> s;
};

Val fieldOf(const Record& row, std::string_view name) {
  const std::optional<std::int64_t>* number = name == "A" ? &row.a : name == "B" ? &row.b : name == "C" ? &row.c : name == "D" ? &row.d : nullptr;
  if (number) return *number ? numberVal(**number) : nullVal();
  return row.s ? textVal(*row.s) : nullVal();
}

// -1, 0 or 1; none where either side is NULL.
std::optional<int> order(const Val& x, const Val& y) {
  if (x.type == Val::null || y.type == Val::null) return std::nullopt;
  if (x.type == Val::number && y.type == Val::number) return x.n < y.n ? -1 : x.n > y.n ? 1 : 0;
  if (x.type == Val::text && y.type == Val::text) return x.s < y.s ? -1 : x.s > y.s ? 1 : 0;
  ADD_FAILURE() << "a number meets a text";
  return std::nullopt;
}

std::optional<bool> compare(std::string_view op, const Val& x, const Val& y) {
  std::optional<int> o = order(x, y);
  if (!o) return std::nullopt;
  if (op == "=" || op == "==") return *o == 0;
  if (op == "<>" || op == "!=") return *o != 0;
  if (op == "<") return *o < 0;
  if (op == "<=") return *o <= 0;
  if (op == ">") return *o > 0;
  return *o >= 0;
}

std::optional<bool> notOf(std::optional<bool> b) { return b ? std::optional<bool>(!*b) : std::nullopt; }
std::optional<bool> andOf(std::optional<bool> x, std::optional<bool> y) {
  if ((x && !*x) || (y && !*y)) return false;
  if (!x || !y) return std::nullopt;
  return true;
}
std::optional<bool> orOf(std::optional<bool> x, std::optional<bool> y) {
  if ((x && *x) || (y && *y)) return true;
  if (!x || !y) return std::nullopt;
  return false;
}

// LIKE with "%" and "_", upper and lower case of A-Z alike, as SQLite's.
bool likeMatches(std::string_view text, std::string_view pattern) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '%') {
    for (size_t k = 0; k <= text.size(); ++k) {
      if (likeMatches(text.substr(k), pattern.substr(1))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  if (pattern[0] != '_' && fold(pattern[0]) != fold(text[0])) return false;
  return likeMatches(text.substr(1), pattern.substr(1));
}

Val evaluate(const Node& n, const Record& row) {
  auto kid = [&](size_t k) { return evaluate(*n.kids[k], row); };
  switch (n.kind) {
    case Kind::field:
      return fieldOf(row, n.op);
    case Kind::number:
      return numberVal(n.number);
    case Kind::text:
      return textVal(n.op);
    case Kind::null:
      return nullVal();
    case Kind::negate: {
      Val v = kid(0);
      return v.type == Val::number ? numberVal(-v.n) : nullVal();
    }
    case Kind::arith: {
      Val x = kid(0), y = kid(1);
      if (x.type != Val::number || y.type != Val::number) return nullVal();
      return numberVal(n.op == "+" ? x.n + y.n : n.op == "-" ? x.n - y.n : x.n * y.n);
    }
    case Kind::compare:
      return truthVal(compare(n.op, kid(0), kid(1)));
    case Kind::isNull:
      return truthVal((kid(0).type == Val::null) != n.negated);
    case Kind::in: {
      Val x = kid(0);
      std::optional<bool> found = false;
      for (size_t k = 1; k < n.kids.size(); ++k) found = orOf(found, compare("=", x, kid(k)));
      return truthVal(n.negated ? notOf(found) : found);
    }
    case Kind::between: {
      Val x = kid(0);
      std::optional<bool> within = andOf(compare(">=", x, kid(1)), compare("<=", x, kid(2)));
      return truthVal(n.negated ? notOf(within) : within);
    }
    case Kind::like: {
      Val x = kid(0), p = kid(1);
      if (x.type == Val::null || p.type == Val::null) return nullVal();
      return truthVal(likeMatches(x.s, p.s) != n.negated);
    }
    case Kind::logicalNot:
      return truthVal(notOf(truthOf(kid(0))));
    case Kind::logicalAnd:
      return truthVal(andOf(truthOf(kid(0)), truthOf(kid(1))));
    case Kind::logicalOr:
      return truthVal(orOf(truthOf(kid(0)), truthOf(kid(1))));
    case Kind::caseOf:
      return truthOf(kid(0)).value_or(false) ? kid(1) : kid(2);
  }
  return nullVal();
}

// What a value is, so that numbers meet only numbers and texts only texts; a truth value is a
// number too.
enum class Type { number, truth, text, null, invalid };

bool numeric(Type t) { return t == Type::number || t == Type::truth || t == Type::null; }
bool textual(Type t) { return t == Type::text || t == Type::null; }
bool meet(Type x, Type y) { return (numeric(x) && numeric(y)) || (textual(x) && textual(y)); }

Type typeOf(const Node& n) {
  std::vector<Type> kids;
  for (const NodePtr& k : n.kids) {
    kids.push_back(typeOf(*k));
    if (kids.back() == Type::invalid) return Type::invalid;
  }
  switch (n.kind) {
    case Kind::field:
      return n.op == "S" ? Type::text : Type::number;
    case Kind::number:
      return Type::number;
    case Kind::text:
      return Type::text;
    case Kind::null:
      return Type::null;
    case Kind::negate:
    case Kind::arith:
      for (Type t : kids) {
        if (!numeric(t) || t == Type::null) return Type::invalid;
      }
      return Type::number;
    case Kind::compare:
    case Kind::between:
    case Kind::in:
      for (size_t k = 1; k < kids.size(); ++k) {
        if (!meet(kids[0], kids[k])) return Type::invalid;
      }
      return kids[0] == Type::null ? Type::invalid : Type::truth;
    case Kind::isNull:
      return kids[0] == Type::null ? Type::invalid : Type::truth;
    case Kind::like:
      return kids[0] == Type::text && kids[1] == Type::text ? Type::truth : Type::invalid;
    case Kind::logicalNot:
    case Kind::logicalAnd:
    case Kind::logicalOr:
      for (Type t : kids) {
        if (t != Type::truth) return Type::invalid;
      }
      return Type::truth;
    case Kind::caseOf:
      if (kids[0] != Type::truth || !numeric(kids[1]) || !numeric(kids[2]) || kids[1] == Type::null || kids[2] == Type::null) return Type::invalid;
      return Type::number;
  }
  return Type::invalid;
}

// ---------------------------------------------------------------------------------------------
// Conditions at random. The draws are mt19937's own numbers, which the standard fixes, so a seed
// makes the same conditions with any library.

const char* const kNumberFields[] = {"A", "B", "C", "D"};
const char* const kTexts[] = {"a", "ab", "abc", "b", "ba", "cab"};
const char* const kPatterns[] = {"a%", "%b", "_b%", "%a%", "ab", "_", "%", "b_", "%c%b"};
const char* const kComparisons[] = {"=", "<>", "!=", "<", "<=", ">", ">="};
const char* const kArithmetic[] = {"+", "-", "*"};

class Conditions {
 public:
  // `caseArms`: CASE ... END among the numbers, its arms numbers or truth values.
  explicit Conditions(std::uint32_t seed, bool caseArms = false) : random_(seed), caseArms_(caseArms) {}

  // A condition of up to `depth` levels of NOT, AND and OR over predicates.
  NodePtr condition(int depth) {
    const int r = pick(10);
    if (depth <= 0 || r < 4) return predicate(1 + pick(2));
    if (r < 8) return logical(r < 6 ? Kind::logicalAnd : Kind::logicalOr, condition(depth - 1), condition(depth - 1));
    return node(Kind::logicalNot, "", {condition(depth - 1)});
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  template <size_t N>
  const char* any(const char* const (&list)[N]) {
    return list[pick(static_cast<int>(N))];
  }

  NodePtr field() { return leaf(Kind::field, any(kNumberFields)); }
  NodePtr constant() { return leaf(Kind::number, "", pick(6) - 2); }
  NodePtr textField() { return leaf(Kind::field, "S"); }
  NodePtr textConstant() { return leaf(Kind::text, any(kTexts)); }

  // Unary minus; a constant takes the sign itself, as "-2" reads.
  static NodePtr minus(const NodePtr& operand) {
    if (operand->kind == Kind::number) return leaf(Kind::number, "", -operand->number);
    return node(Kind::negate, "-", {operand});
  }

  // AND and OR grouped from the left, as a run of them is read.
  static NodePtr logical(Kind kind, const NodePtr& left, const NodePtr& right) {
    if (right->kind == kind) return logical(kind, logical(kind, left, right->kids[0]), right->kids[1]);
    return node(kind, "", {left, right});
  }

  NodePtr numberValue(int depth) {
    const int r = pick(10);
    if (depth <= 0 || r < 4) return chance(65) ? field() : constant();
    if (r < 8) return node(Kind::arith, any(kArithmetic), {numberValue(depth - 1), numberValue(depth - 1)});
    if (r < 9) return minus(chance(70) ? field() : numberValue(depth - 1));
    if (caseArms_ && chance(50)) return node(Kind::caseOf, "", {predicate(depth - 1), arm(depth - 1), arm(depth - 1)});
    return predicate(depth - 1);
  }

  NodePtr arm(int depth) { return chance(50) ? predicate(depth > 0 ? depth - 1 : 0) : numberValue(depth); }

  // A side of a comparison: a number, or now and then a truth value read as one, seldom one of
  // NOT, AND or OR.
  NodePtr operand(int depth) {
    if (depth <= 0) return numberValue(depth);
    const int r = pick(100);
    return r < 3 ? condition(depth - 1) : r < 25 ? predicate(depth - 1) : numberValue(depth);
  }

  // The high bound of BETWEEN: a number, now and then a truth value ("A" BETWEEN 0 AND "B" < 2).
  NodePtr bound(int depth) { return chance(15) ? predicate(0) : numberValue(depth); }

  // The low bound: as the high one, or any value of BETWEEN's level or tighter, a comparison,
  // IS, IN, LIKE or BETWEEN itself ("A" BETWEEN "B" = 1 AND 2), or a NOT of one.
  NodePtr lowBound(int depth) {
    const int r = pick(100);
    if (r < 25) return predicate(depth > 0 ? depth - 1 : 0);
    if (r < 30) return node(Kind::logicalNot, "", {predicate(0)});
    return bound(depth);
  }

  NodePtr predicate(int depth) {
    switch (pick(10)) {
      case 0:
      case 1:
        return node(Kind::compare, any(kComparisons), {operand(depth), operand(depth)});
      case 2:
        return chance(50) ? node(Kind::compare, any(kComparisons), {textField(), textConstant()})
                          : node(Kind::compare, any(kComparisons), {textConstant(), textField()});
      case 3: {
        const int r = pick(4);
        NodePtr value = r == 0 ? textField() : r == 1 && depth > 0 ? predicate(depth - 1) : numberValue(depth);
        // IS [NOT] NULL, or a test written after the value: ISNULL, NOTNULL, NOT NULL.
        const int spelling = pick(6);
        if (spelling < 3) return node(Kind::isNull, "", {value}, chance(50));
        return node(Kind::isNull, spelling == 3 ? "ISNULL" : spelling == 4 ? "NOTNULL" : "NOT NULL", {value}, spelling != 3);
      }
      case 4: {
        const bool texts = chance(25);
        std::vector<NodePtr> kids{texts ? textField() : operand(depth)};
        for (int k = 1 + pick(4); k > 0; --k) {
          const int r = pick(10);
          kids.push_back(r == 0 ? leaf(Kind::null)
                         : texts  ? textConstant()
                         : r < 5  ? constant()
                         : r < 8  ? field()
                         : r < 9  ? numberValue(depth - 1)
                                  : predicate(0));
        }
        return node(Kind::in, "", std::move(kids), chance(40));
      }
      case 5:
        if (chance(20)) return node(Kind::between, "", {textField(), textConstant(), textConstant()}, chance(40));
        return node(Kind::between, "", {operand(depth), lowBound(depth - 1), bound(depth - 1)}, chance(40));
      case 6:
        return node(Kind::like, "", {textField(), leaf(Kind::text, any(kPatterns))}, chance(40));
      case 7:
        // A truth value compared with a number: "A" < "B" = 1, "A" IS NULL = 0.
        return node(Kind::compare, any(kComparisons), {predicate(depth > 0 ? depth - 1 : 0), chance(60) ? constant() : field()});
      case 8:
        return node(Kind::compare, any(kComparisons), {chance(60) ? constant() : field(), predicate(depth > 0 ? depth - 1 : 0)});
      default:
        return node(Kind::compare, any(kComparisons), {field(), chance(50) ? field() : constant()});
    }
  }

  std::mt19937 random_;
  bool caseArms_;
};

// ---------------------------------------------------------------------------------------------
// The rows, and the three ways of counting.

std::vector<Record> makeRows() {
  std::mt19937 random(20240115);
  auto number = [&]() -> std::optional<std::int64_t> {
    const int r = static_cast<int>(random() % 7);
    return r == 6 ? std::nullopt : std::optional<std::int64_t>(r - 2);
  };
  std::vector<Record> rows;
  for (int k = 0; k < 40; ++k) {
    Record row{number(), number(), number(), number(), std::nullopt};
    const int r = static_cast<int>(random() % 7);
    if (r < 6) row.s = kTexts[r];
    rows.push_back(row);
  }
  return rows;
}

std::string sqlOf(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : "NULL"; }
std::string sqlOf(const std::optional<std::string>& v) { return v ? "'" + *v + "'" : "NULL"; }

std::string insertOf(const Record& row, int id) {
  return "INSERT INTO \"T\" (\"Id\", \"A\", \"B\", \"C\", \"D\", \"S\") VALUES (" + std::to_string(id) + ", " + sqlOf(row.a) + ", " + sqlOf(row.b) +
         ", " + sqlOf(row.c) + ", " + sqlOf(row.d) + ", " + sqlOf(row.s) + ")";
}

// A condition that the host or SQLite answer otherwise than the reference.
struct Disagreement {
  std::string flat;
  std::string grouped;
  int expected = 0;
  std::string sqlite;
  std::string hostFlat;
  std::string hostGrouped;
};

class SqlPrecedenceTest : public FileOnDiskTest {
 protected:
  SqlPrecedenceTest() : FileOnDiskTest("Precedence.db") {}

  void SetUp() override {
    FileOnDiskTest::SetUp();
    createFile("Precedence");
    if (HasFatalFailure()) return;
    ASSERT_EQ(textOf(*file_, R"(CREATE TABLE "T" ("Id" numeric, "A" numeric, "B" numeric, "C" numeric, "D" numeric, "S" varchar))"), "");
    ASSERT_EQ(sqlite3_open(":memory:", &sqlite_), SQLITE_OK);
    ASSERT_EQ(sqliteCount("CREATE TABLE \"T\" (\"Id\" INTEGER, \"A\" INTEGER, \"B\" INTEGER, \"C\" INTEGER, \"D\" INTEGER, \"S\" TEXT)"), "");
    rows_ = makeRows();
    for (size_t k = 0; k < rows_.size(); ++k) {
      const std::string insert = insertOf(rows_[k], static_cast<int>(k + 1));
      ASSERT_EQ(textOf(*file_, insert), "") << insert;
      ASSERT_EQ(sqliteCount(insert), "") << insert;
    }
  }
  void TearDown() override {
    sqlite3_close(sqlite_);
    FileOnDiskTest::TearDown();
  }

  // SQLite's own answer to a statement of one value or none, or its failure.
  std::string sqliteCount(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(sqlite_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      out = std::string("ERROR ") + sqlite3_errmsg(sqlite_);
    } else if (int rc = sqlite3_step(stmt); rc == SQLITE_ROW) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    } else if (rc != SQLITE_DONE) {
      out = std::string("ERROR ") + sqlite3_errmsg(sqlite_);
    }
    sqlite3_finalize(stmt);
    return out;
  }

  static std::string countQuery(const std::string& condition) { return "SELECT COUNT(*) FROM \"T\" WHERE " + condition; }

  int referenceCount(const Node& condition) const {
    int count = 0;
    for (const Record& row : rows_) count += truthOf(evaluate(condition, row)).value_or(false) ? 1 : 0;
    return count;
  }

  // The condition asked every way; a disagreement where any answer is not the reference's.
  std::optional<Disagreement> ask(const NodePtr& condition) {
    Disagreement d{flat(condition), grouped(condition), referenceCount(*condition), {}, {}, {}};
    const std::string expected = std::to_string(d.expected);
    d.sqlite = sqliteCount(countQuery(d.flat));
    d.hostFlat = textOf(*file_, countQuery(d.flat));
    d.hostGrouped = textOf(*file_, countQuery(d.grouped));
    if (d.sqlite == expected && d.hostFlat == expected && d.hostGrouped == expected) return std::nullopt;
    return d;
  }

  // The smallest condition found, by putting operands in place of their operators and dropping
  // items of IN lists, that the host still answers otherwise than the reference.
  NodePtr smallest(NodePtr condition) {
    for (bool smaller = true; smaller;) {
      smaller = false;
      for (NodePtr candidate : simpler(condition)) {
        if (typeOf(*candidate) != Type::truth) continue;
        if (std::optional<Disagreement> d = ask(candidate); d && d->sqlite == std::to_string(d->expected)) {
          condition = candidate;
          smaller = true;
          break;
        }
      }
    }
    return condition;
  }

  static std::vector<NodePtr> simpler(const NodePtr& n) {
    std::vector<NodePtr> out(n->kids.begin(), n->kids.end());
    if (n->kind == Kind::in && n->kids.size() > 2) {
      for (size_t k = 1; k < n->kids.size(); ++k) {
        Node copy = *n;
        copy.kids.erase(copy.kids.begin() + static_cast<std::ptrdiff_t>(k));
        out.push_back(std::make_shared<const Node>(std::move(copy)));
      }
    }
    for (size_t k = 0; k < n->kids.size(); ++k) {
      for (const NodePtr& kid : simpler(n->kids[k])) {
        Node copy = *n;
        copy.kids[k] = kid;
        out.push_back(std::make_shared<const Node>(std::move(copy)));
      }
    }
    return out;
  }

  static std::string describe(const Disagreement& d) {
    return "  " + d.flat + "\n    grouped: " + d.grouped + "\n    reference " + std::to_string(d.expected) + ", SQLite " + d.sqlite + ", host " +
           d.hostFlat + ", host grouped " + d.hostGrouped + "\n";
  }

  // Asks every condition; the reference must be SQLite's reading, and the host must answer it.
  void check(const std::vector<NodePtr>& conditions, const std::string& origin) {
    std::vector<Disagreement> found;
    std::set<std::string> smallestFound;
    std::string smallestText;
    for (const NodePtr& condition : conditions) {
      ASSERT_EQ(typeOf(*condition), Type::truth) << grouped(condition);
      // The written text must read back as the tree it was written from.
      Reader reader(flat(condition));
      NodePtr read = reader.read();
      ASSERT_TRUE(read) << reader.error << ": " << flat(condition);
      ASSERT_EQ(grouped(read), grouped(condition)) << flat(condition);
      std::optional<Disagreement> d = ask(condition);
      if (!d) continue;
      ASSERT_EQ(d->sqlite, std::to_string(d->expected)) << "the reference reads otherwise than SQLite (" << origin << "):\n" << describe(*d);
      found.push_back(*d);
      if (found.size() <= 50) {
        std::optional<Disagreement> least = ask(smallest(condition));
        if (least && smallestFound.insert(least->flat).second) smallestText += describe(*least);
      }
    }
    EXPECT_TRUE(found.empty()) << found.size() << " of " << conditions.size() << " conditions (" << origin
                               << ") answer otherwise than SQLite's reading; the smallest forms:\n"
                               << smallestText << "the first of them in full:\n"
                               << describe(found.front());
  }

  // The conditions of a text, each read by the reference reader.
  std::vector<NodePtr> readAll(const std::vector<const char*>& texts) {
    std::vector<NodePtr> out;
    for (const char* text : texts) {
      Reader reader(text);
      NodePtr n = reader.read();
      EXPECT_TRUE(n) << reader.error << ": " << text;
      if (n) out.push_back(n);
    }
    return out;
  }

  sqlite3* sqlite_ = nullptr;
  std::vector<Record> rows_;
};

// Shapes whose reading turns on the precedence table, written out.
TEST_F(SqlPrecedenceTest, WrittenShapesAreReadAsSQLiteReadsThem) {
  const std::vector<const char*> texts = {
      R"("A" = "B" < "C")",
      R"("A" < "B" = 1)",
      R"("A" < "B" = 0)",
      R"("A" = "B" = 1)",
      R"(1 = "A" < "B")",
      R"("A" IS NULL = 0)",
      R"("A" IS NOT NULL = 1)",
      R"("A" = 1 IS NULL)",
      R"("A" = 1 IS NOT NULL)",
      R"("A" IS NULL = "B" IS NULL)",
      R"("A" BETWEEN 1 AND 2 AND "B" = 1)",
      R"("A" BETWEEN 1 AND 2 OR "B" = 1)",
      R"("A" NOT BETWEEN 1 AND 2 AND "B" = 1)",
      R"("A" BETWEEN "B" - 1 AND "B" + 1 AND "C" > 0)",
      R"("A" BETWEEN 1 AND 2 = 1)",
      R"("A" BETWEEN 0 AND "B" < 2)",
      R"("A" = 1 BETWEEN 0 AND 1)",
      R"("A" < "B" BETWEEN 1 AND 1)",
      R"("A" IN (1, 2) = 0)",
      R"("A" = 1 IN (0))",
      R"("A" < 1 NOT IN (1, NULL))",
      R"("S" LIKE 'a%' = 1)",
      R"("S" NOT LIKE '%b' = "A" IS NULL)",
      R"(NOT "A" = 1)",
      R"(NOT NOT "A" < 2)",
      R"(NOT "A" IS NULL)",
      R"(NOT "A" IN (1, 2) AND "B" = 1)",
      R"(NOT "A" BETWEEN 1 AND 2 OR NOT "S" LIKE 'a%')",
      R"(NOT "A" = 1 OR "B" = 2 AND "C" = 3)",
      R"("A" = 1 OR "B" = 2 AND NOT "C" = 3 OR "D" IS NULL)",
      R"("A" + "B" * "C" = "D" - 1)",
      R"("A" - "B" - "C" < 0)",
      R"(-"A" * "B" > "C" + -1)",
      R"("A" * 2 + 1 <> "B" != 0)",
      R"("S" < 'b' = "A" > 0)",
  };
  check(readAll(texts), "written");
}

// Conditions made at random, a few thousand for each seed.
TEST_F(SqlPrecedenceTest, RandomConditionsAreReadAsSQLiteReadsThem) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    Conditions make(seed);
    std::vector<NodePtr> conditions;
    for (int k = 0; k < 3000; ++k) conditions.push_back(make.condition(1 + k % 4));
    check(conditions, "seed " + std::to_string(seed));
  }
}

// A truth value in a sum or a difference meets the values of IN as the number it is, a number
// field's among them; a comparison as BETWEEN's low bound leaves BETWEEN whole on the left of
// the operator of its level after it.
TEST_F(SqlPrecedenceTest, TruthValuesInSumsAndComparisonsAsBoundsAreReadAsSQLiteReadsThem) {
  const std::vector<const char*> texts = {
      R"(("A" = 1) + 0 IN ("D"))",
      R"(("A" = 1) + 0 NOT IN ("D"))",
      R"(("A" = 1) - 0 IN ("D"))",
      R"(0 + ("A" = 1) IN ("D"))",
      R"(("A" = 1) + 0 IN (1, "D"))",
      R"(("A" IS NULL) + "B" IN ("D"))",
      R"(("S" LIKE 'a%') - "B" NOT IN ("D"))",
      R"(0 BETWEEN "A" < 1 AND 1 = 1)",
      R"(1 BETWEEN 0 < "A" AND 1 = 1)",
      R"("B" BETWEEN "A" < 1 AND "C" <> 0)",
      R"("B" BETWEEN "A" < 1 AND "C" != 0)",
      R"("B" NOT BETWEEN "A" < 1 AND "C" = 0)",
      R"("B" BETWEEN "A" < 1 AND "C" IN (0))",
      R"("B" BETWEEN "A" < 1 AND "C" NOT IN (0))",
      R"("B" BETWEEN "A" < 1 AND "C" BETWEEN 0 AND 1)",
      R"("B" BETWEEN 'ab' < "S" AND "C" = 0)",
      R"(0 BETWEEN "A" < 1 AND 1 IS NULL IS NOT NULL)",
  };
  check(readAll(texts), "written");
}

// Tests for NULL written after their value, and low bounds of BETWEEN of its own level.
TEST_F(SqlPrecedenceTest, TestsAfterAValueAndLowBoundsOfBetweenAreReadAsSQLiteReadsThem) {
  const std::vector<const char*> texts = {
      R"("A" ISNULL < 1)",
      R"("A" NOTNULL + 1 = 1)",
      R"("A" NOT NULL * 2 > "B")",
      R"(3 NOT BETWEEN "B" = "D" AND "B" NOT IN ("B"))",
      R"(1 BETWEEN "C" <> "D" AND "D" NOT IN ("D"))",
      R"(2 BETWEEN "S" IN ('a') AND -1 NOT IN ("A"))",
      R"("C" BETWEEN "B" IS NOT NULL AND "B" IN ("A"))",
      R"("D" NOT BETWEEN "S" NOT BETWEEN 'a' AND 'ba' AND "C" NOT IN ("C"))",
      R"("B" < "A" IN ("B") NOT BETWEEN "S" BETWEEN 'ba' AND 'ba' AND "A")",
  };
  check(readAll(texts), "written");
}

// Conditions made at random with CASE ... END among their numbers, whose arms are numbers or
// truth values.
TEST_F(SqlPrecedenceTest, RandomConditionsWithCaseArmsAreReadAsSQLiteReadsThem) {
  for (std::uint32_t seed : {4u, 5u}) {
    Conditions make(seed, true);
    std::vector<NodePtr> conditions;
    for (int k = 0; k < 2000; ++k) conditions.push_back(make.condition(1 + k % 4));
    check(conditions, "seed " + std::to_string(seed) + " with CASE");
  }
}

}  // namespace
}  // namespace hostdb::testing
