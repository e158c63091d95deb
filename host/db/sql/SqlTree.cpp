// The trees of values (see DmlTranslator.h): the conditions of a level read by SQLite's
// precedence table.
//
// Takes: a run of slices of one level and the operators between them. Gives: the run's tree of
// nodes, each operand a value node over its slice, each operator a node over its operands; none
// where the operators make no one value.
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

auto DmlTranslator::conditionTree(const std::vector<Range>& slices, const std::vector<size_t>& after, size_t first, size_t last) const
    -> std::optional<Tree> {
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
  auto word = [&](std::string_view w) {
    return next < items.size() && items[next].isOperator && isWordPiece(pieces_[items[next].at], w);
  };
  auto relational = [&] {
    if (next >= items.size() || !items[next].isOperator) return false;
    std::string_view s = pieces_[items[next].at].text;
    return s == "<" || s == ">" || s == "<=" || s == ">=";
  };
  auto equality = [&] {
    if (next >= items.size() || !items[next].isOperator) return false;
    std::string_view s = pieces_[items[next].at].text;
    return s == "=" || s == "<>" || s == "!=";
  };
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
  // Each level of the table calls the next tighter one; a run of one level is read in a loop,
  // so that a chain of thousands of ANDs or comparisons recurses no deeper.
  std::function<size_t()> notLevel;
  auto operand = [&]() -> size_t {
    if (failed) return kNone;
    if (word("NOT")) return notLevel();
    if (word("EXISTS")) {
      ++next;
      if (next >= items.size() || items[next].isOperator) return failed = true, kNone;
      Cond value;
      value.range = slices[items[next++].at];
      const size_t child = add(std::move(value));
      Cond exists;
      exists.kind = Cond::Kind::exists;
      exists.children = {child};
      return add(std::move(exists));
    }
    if (next < items.size() && items[next].isOperator && pieces_[items[next].at].quantifier) {
      const bool all = isWordPiece(pieces_[items[next].at], "ALL");
      ++next;
      if (next >= items.size() || items[next].isOperator) return failed = true, kNone;
      Cond query;
      query.range = slices[items[next++].at];
      if (pieces_[query.range.b].cat != Cat::open || pieceMatch_[query.range.b] != query.range.e - 1) return failed = true, kNone;
      const size_t child = add(std::move(query));
      Cond quantifier;
      quantifier.kind = all ? Cond::Kind::all : Cond::Kind::any;
      quantifier.children = {child};
      return add(std::move(quantifier));
    }
    if (next >= items.size() || items[next].isOperator) return failed = true, kNone;
    Cond value;
    value.range = slices[items[next++].at];
    if (word("COLLATE")) {
      ++next;
      if (next >= items.size() || items[next].isOperator) return failed = true, kNone;
      value.collation = slices[items[next++].at];
    }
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
  auto equalityLevel = [&]() -> size_t {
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
      const bool negated = word("NOT") && next + 1 < items.size() && items[next + 1].isOperator &&
                           (isWordPiece(pieces_[items[next + 1].at], "IN") || isWordPiece(pieces_[items[next + 1].at], "LIKE") ||
                            isWordPiece(pieces_[items[next + 1].at], "BETWEEN"));
      if (negated) ++next;
      if (word("IN")) {
        const size_t op = items[next++].at;
        if (next >= items.size() || items[next].isOperator) return failed = true, kNone;
        Cond list;
        list.range = slices[items[next++].at];
        left = binary(Cond::Kind::in, op, {left, add(std::move(list))}, negated);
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
        const size_t low = relationalLevel();
        if (!word("AND")) return failed = true, kNone;
        ++next;
        left = binary(Cond::Kind::between, op, {left, low, relationalLevel()}, negated);
        continue;
      }
      if (negated) failed = true;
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
  if (failed || root == kNone || next != items.size()) return std::nullopt;
  // The root last: a tree is written from its last node.
  if (root != tree.size() - 1) return std::nullopt;
  return tree;
}

}  // namespace hostdb::detail::sql
