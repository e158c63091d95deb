// The trees of values (see DmlTranslator.h), read by SQLite's precedence table: a value's
// arithmetic and the conditions that join values.
//
// Takes: the pieces of a value. Gives: its tree of nodes: each operator a node over its
// operands, each operand a node over its pieces (a factor of arithmetic, a value of a
// condition); none where the operators make no one value.
#include <algorithm>
#include <functional>

#include "db/sql/DmlTranslator.h"

namespace hostdb::detail::sql {

namespace {

// A run read as a stream: operands (non-empty slices) and the operators between them. An empty
// slice stands between two operators (NOT IN, IS NOT, a NOT or EXISTS before an operand) and is
// no item.
struct Item {
  bool isOperator;
  size_t at;  // an operator's piece, or an operand's slice
};

}  // namespace

auto DmlTranslator::operatorKind(const Piece& p) -> Expr::Kind {
  if (p.cat == Cat::plus) return Expr::Kind::add;
  if (p.cat == Cat::minus) return Expr::Kind::subtract;
  if (p.text == "*") return Expr::Kind::multiply;
  if (p.text == "/") return Expr::Kind::divide;
  if (p.text == "%") return Expr::Kind::modulo;
  return Expr::Kind::power;
}

auto DmlTranslator::arithmeticLevel(Expr::Kind kind) -> int {
  switch (kind) {
    case Expr::Kind::add:
    case Expr::Kind::subtract: return 0;
    case Expr::Kind::multiply:
    case Expr::Kind::divide:
    case Expr::Kind::modulo: return 1;
    default: return 2;
  }
}

auto DmlTranslator::exprOf(size_t b, size_t e) const -> size_t {
  if (auto parsed = exprAt_.find(rangeKey(b, e)); parsed != exprAt_.end()) return parsed->second;
  std::vector<size_t> operators = binaryOperators(b, e);
  return exprNode(b, e, operators.data(), operators.data() + operators.size(), 0);
}

auto DmlTranslator::exprNode(size_t b, size_t e, const size_t* first, const size_t* last, int level) const -> size_t {
  const std::uint64_t key = rangeKey(b, e);
  if (auto parsed = exprAt_.find(key); parsed != exprAt_.end()) return parsed->second;
  for (; level <= 2; ++level) {
    std::vector<const size_t*> at;
    for (const size_t* k = first; k != last; ++k) {
      if (arithmeticLevel(operatorKind(pieces_[*k])) == level) at.push_back(k);
    }
    if (at.empty()) continue;
    size_t node = exprNode(b, *at.front(), first, at.front(), level + 1);
    for (size_t k = 0; k < at.size(); ++k) {
      const size_t* next = k + 1 < at.size() ? at[k + 1] : last;
      const size_t end = k + 1 < at.size() ? *at[k + 1] : e;
      size_t right = exprNode(*at[k] + 1, end, at[k] + 1, next, level + 1);
      Expr joined;
      joined.kind = operatorKind(pieces_[*at[k]]);
      joined.range = {b, end};
      joined.left = node;
      joined.right = right;
      node = addExpr(std::move(joined));
    }
    return node;
  }
  Expr factor;
  factor.range = {b, e};
  return addExpr(std::move(factor));
}

auto DmlTranslator::addExpr(Expr expr) const -> size_t {
  exprs_.push_back(std::move(expr));
  const size_t node = exprs_.size() - 1;
  exprAt_.emplace(rangeKey(exprs_[node].range.b, exprs_[node].range.e), node);
  return node;
}

auto DmlTranslator::binaryOperators(size_t b, size_t e) const -> std::vector<size_t> {
  std::vector<size_t> operators;
  bool afterOperand = false;
  for (size_t i = b; i < e; ++i) {
    const Piece& p = pieces_[i];
    if (p.cat == Cat::open) {
      i = pieceMatch_[i];
      afterOperand = true;
    } else if (p.cat == Cat::operand || p.cat == Cat::close) {
      afterOperand = true;
    } else if (isArithmetic(p) && afterOperand) {
      operators.push_back(i);
      afterOperand = false;
    } else {
      afterOperand = false;
    }
  }
  return operators;
}

auto DmlTranslator::conditionTree(const std::vector<Range>& slices, const std::vector<size_t>& after, size_t first, size_t last,
                                  size_t& stuck) const -> std::optional<Tree> {
  std::vector<Item> items;
  for (size_t k = first; k <= last; ++k) {
    if (slices[k].b < slices[k].e) items.push_back({false, k});
    if (k < last) items.push_back({true, after[k]});
  }
  // A node for each operand and operator at most, and one for a run of AND or OR, or a NOT:
  // the nodes are never moved as the tree grows.
  Tree tree;
  tree.reserve(items.size() * 2 + 1);
  size_t next = 0;
  bool failed = false;
  // Where the reading stopped: the piece of the item it could not take, or the one after the run.
  auto fail = [&] {
    if (!failed) stuck = next < items.size() ? items[next].isOperator ? items[next].at : slices[items[next].at].b : slices[last].e;
    failed = true;
    return kNone;
  };
  auto word = [&](std::string_view w) {
    return next < items.size() && items[next].isOperator && isWordPiece(pieces_[items[next].at], w);
  };
  auto sign = [&](std::initializer_list<std::string_view> signs) {
    if (next >= items.size() || !items[next].isOperator) return false;
    return std::find(signs.begin(), signs.end(), pieces_[items[next].at].text) != signs.end();
  };
  // Whether the next item is a value in parentheses and nothing else: EXISTS's query, IN's list,
  // ANY's and ALL's query.
  auto parenthesized = [&] {
    if (next >= items.size() || items[next].isOperator) return false;
    const Range r = slices[items[next].at];
    return pieces_[r.b].cat == Cat::open && pieceMatch_[r.b] == r.e - 1;
  };
  auto relational = [&] { return sign({"<", ">", "<=", ">="}); };
  auto equality = [&] { return sign({"=", "<>", "!="}); };
  auto add = [&](Cond node) {
    tree.push_back(std::move(node));
    return tree.size() - 1;
  };
  auto binary = [&](Cond::Kind kind, size_t op, std::vector<size_t> children, bool negated = false) {
    Cond node;
    node.kind = kind;
    node.op = op;
    node.negated = negated;
    node.children = std::move(children);
    return add(std::move(node));
  };
  // The COLLATEs after an operand: the name of the last, which decides as in SQLite; empty for
  // none. One after IN's list or EXISTS's query names a collation of the truth value, the number
  // 1 or 0, which no comparison of it uses: read and left out. A name that arithmetic follows
  // collates a factor of a longer value, which `value` takes in; as SQLite hands a factor's
  // collation to the arithmetic round it, the first factor's decides for the whole value.
  auto collation = [&](Range* value = nullptr) {
    Range name{0, 0};
    bool continued = false;
    while (!failed && word("COLLATE")) {
      ++next;
      if (next >= items.size() || items[next].isOperator) {
        fail();
        break;
      }
      const Range slice = slices[items[next++].at];
      const bool more = slice.e > slice.b + 1 && isArithmetic(pieces_[slice.b + 1]);
      // Arithmetic after the COLLATE of IN's list, EXISTS's or ANY's query takes no value there.
      if (more && !value) {
        stuck = slice.b + 1;
        failed = true;
        break;
      }
      if (!continued) name = more ? Range{slice.b, slice.b + 1} : slice;
      if (more) {
        value->e = slice.e;
        continued = true;
      }
    }
    return name;
  };
  // Each level of the table calls the next tighter one; a run of one level is read in a loop,
  // so that a chain of thousands of ANDs or comparisons recurses no deeper.
  std::function<size_t()> notLevel;
  size_t nested = 0;  // NOTs read where an operand stands, each a call of notLevel
  auto operand = [&]() -> size_t {
    if (failed) return kNone;
    if (word("NOT")) {
      // "= NOT x = NOT y ..." nests a NOT in each operand: past SQLite's own depth, no tree.
      if (++nested >= kMaxNesting) return fail();
      const size_t node = notLevel();
      --nested;
      return node;
    }
    if (word("EXISTS")) {
      ++next;
      if (!parenthesized()) return fail();
      Cond value;
      value.range = slices[items[next++].at];
      const size_t child = add(std::move(value));
      Cond exists;
      exists.kind = Cond::Kind::exists;
      exists.children = {child};
      collation();
      return add(std::move(exists));
    }
    if (next < items.size() && items[next].isOperator && pieces_[items[next].at].quantifier) {
      const bool all = isWordPiece(pieces_[items[next].at], "ALL");
      ++next;
      if (!parenthesized()) return fail();
      Cond query;
      query.range = slices[items[next++].at];
      const size_t child = add(std::move(query));
      Cond quantifier;
      quantifier.kind = all ? Cond::Kind::all : Cond::Kind::any;
      quantifier.children = {child};
      // A COLLATE after the query is the collation its values are compared under.
      quantifier.collation = collation();
      return add(std::move(quantifier));
    }
    if (next >= items.size() || items[next].isOperator) return fail();
    Cond value;
    value.range = slices[items[next++].at];
    value.collation = collation(&value.range);
    return add(std::move(value));
  };
  auto relationalLevel = [&]() -> size_t {
    size_t left = operand();
    while (!failed && relational()) {
      const size_t op = items[next++].at;
      const size_t right = operand();
      left = binary(Cond::Kind::compare, op, {left, right});
    }
    return left;
  };
  std::function<size_t()> equalityLevel = [&]() -> size_t {
    size_t left = relationalLevel();
    while (!failed) {
      if (equality()) {
        const size_t op = items[next++].at;
        left = binary(Cond::Kind::compare, op, {left, relationalLevel()});
        continue;
      }
      if (word("IS")) {
        const size_t op = items[next++].at;
        const bool negated = word("NOT");
        if (negated) ++next;
        left = binary(Cond::Kind::is, op, {left, relationalLevel()}, negated);
        continue;
      }
      // x NOT NULL is x IS NOT NULL.
      if (word("NOT") && next + 1 < items.size() && !items[next + 1].isOperator) {
        const Range r = slices[items[next + 1].at];
        if (r.e == r.b + 1 && pieces_[r.b].cat == Cat::operand && equalWords(pieces_[r.b].text, "NULL")) {
          const size_t op = items[next].at;
          next += 2;
          Cond null;
          null.range = r;
          left = binary(Cond::Kind::is, op, {left, add(std::move(null))}, true);
          continue;
        }
      }
      const bool negated = word("NOT") && next + 1 < items.size() && items[next + 1].isOperator &&
                           (isWordPiece(pieces_[items[next + 1].at], "IN") || isWordPiece(pieces_[items[next + 1].at], "LIKE") ||
                            isWordPiece(pieces_[items[next + 1].at], "BETWEEN"));
      if (negated) ++next;
      if (word("IN")) {
        const size_t op = items[next++].at;
        if (!parenthesized()) return fail();
        Cond list;
        list.range = slices[items[next++].at];
        left = binary(Cond::Kind::in, op, {left, add(std::move(list))}, negated);
        collation();
        // The list ends the IN: an operator that binds tighter and follows it takes the IN whole.
        while (!failed && relational()) {
          const size_t after = items[next++].at;
          left = binary(Cond::Kind::compare, after, {left, operand()});
        }
        continue;
      }
      if (word("LIKE")) {
        const size_t op = items[next++].at;
        std::vector<size_t> children{left, relationalLevel()};
        if (word("ESCAPE")) {
          ++next;
          children.push_back(relationalLevel());
        }
        left = binary(Cond::Kind::like, op, std::move(children), negated);
        continue;
      }
      if (word("BETWEEN")) {
        const size_t op = items[next++].at;
        // The low bound ends at the first AND that no BETWEEN within it takes: any value of
        // BETWEEN's own level or tighter ("x BETWEEN 0 = 0 AND 1" is bounded by 0 = 0), where
        // the high bound is a value above it.
        if (++nested >= kMaxNesting) return fail();
        const size_t low = equalityLevel();
        --nested;
        if (failed) return kNone;
        if (!word("AND")) return fail();
        ++next;
        left = binary(Cond::Kind::between, op, {left, low, relationalLevel()}, negated);
        continue;
      }
      if (negated) fail();
      break;
    }
    return left;
  };
  notLevel = [&]() -> size_t {
    size_t nots = 0;
    while (word("NOT")) {
      ++nots;
      ++next;
    }
    const size_t child = equalityLevel();
    if (nots == 0 || failed) return child;
    Cond node;
    node.kind = Cond::Kind::notOf;
    node.nots = nots;
    node.children = {child};
    return add(std::move(node));
  };
  auto joined = [&](std::string_view joiner, Cond::Kind kind, auto tighter) -> size_t {
    const size_t first = tighter();
    if (failed || !word(joiner)) return first;
    Cond node;
    node.kind = kind;
    node.children.push_back(first);
    while (!failed && word(joiner)) {
      ++next;
      node.children.push_back(tighter());
    }
    return add(std::move(node));
  };
  auto andLevel = [&] { return joined("AND", Cond::Kind::andOf, notLevel); };
  const size_t root = joined("OR", Cond::Kind::orOf, andLevel);
  // Each node is added after its children: the root is the last.
  if (!failed && root != kNone && next != items.size()) fail();
  if (failed || root == kNone) return std::nullopt;
  return tree;
}

auto DmlTranslator::unreadValue(size_t stuck) const -> Status { return refusedAt(stuck, "The condition cannot be read"); }

auto DmlTranslator::refusedAt(size_t at, const std::string& what) const -> Status {
  // Where the pieces before it stop: pieces of the translation's own stand for no token.
  size_t token = tokens_.size();
  for (size_t p = std::min(at, pieces_.size()); p-- > 0;) {
    if (pieces_[p].token == kNone) continue;
    token = pieces_[p].token + 1;
    break;
  }
  if (at >= pieces_.size()) token = tokens_.size();
  return syntaxError(sql_, tokens_, token, what);
}

}  // namespace hostdb::detail::sql
