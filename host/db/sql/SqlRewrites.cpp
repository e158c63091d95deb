// The rewrites of the translator (see DmlTranslator.h).
//
// Takes: the pieces, the trees of values and their types. Gives: the forms SQLite lacks or reads
// otherwise, in SQLite's own: x <op> ANY and ALL (subquery) as a subquery in three values, CASE
// V WHEN W as SQLite's own simple CASE over V written once in the form its WHENs meet it in, IN
// over a compound as a WITH query read by IN, FETCH FIRST ... PERCENT and WITH TIES as counts
// over the statement, a compound sorted by computed numbers as a WITH query, long runs of AND
// and OR as balanced groups and a run of equalities of one left side as one IN list, and a
// chain of the host's operators as one call.
#include "db/sql/DmlTranslator.h"

namespace hostdb::detail::sql {

auto DmlTranslator::simpleCase(size_t b, size_t e) -> Status {
  std::vector<size_t> words;  // WHEN, THEN and ELSE of this CASE
  for (size_t k = b; k < e; ++k) {
    if (isSymbol(tokens_[k], "(")) {
      k = match_[k];
    } else if (isWord(tokens_[k], "CASE") && caseEnd_[k] != kNone) {
      k = caseEnd_[k];
    } else if (isWord(tokens_[k], "WHEN") || isWord(tokens_[k], "THEN") || isWord(tokens_[k], "ELSE")) {
      words.push_back(k);
    }
  }
  if (words.empty() || !isWord(tokens_[words.front()], "WHEN")) return level(b, e);  // refused as it stands
  auto collated = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      if (isSymbol(tokens_[k], "(")) {
        k = match_[k];
      } else if (isWord(tokens_[k], "CASE") && caseEnd_[k] != kNone) {
        k = caseEnd_[k];
      } else if (isWord(tokens_[k], "COLLATE")) {
        return true;
      }
    }
    return false;
  };
  // A COLLATE on V or on a W decides how the two compare: each WHEN is then written as its
  // comparison, V again in each, as many pieces as the statement is written in (renderRange)
  // at most.
  bool spelt = collated(b, words.front());
  for (size_t w = 0; w + 1 < words.size() && !spelt; ++w) {
    if (isWord(tokens_[words[w]], "WHEN")) spelt = collated(words[w] + 1, words[w + 1]);
  }
  auto compared = [&](size_t from, size_t to) {
    // A value with an operator weaker than "=" keeps its own parentheses.
    bool wrap = !isOperand(from, to);
    if (wrap) push("(", Cat::open);
    if (Status s = level(from, to); !s.ok()) return s;
    if (wrap) push(")", Cat::close);
    return Status::success();
  };
  if (!spelt) {
    if (Status s = compared(b, words.front()); !s.ok()) return s;
  }
  for (size_t w = 0; w < words.size(); ++w) {
    const size_t from = words[w] + 1;
    const size_t to = w + 1 < words.size() ? words[w + 1] : e;
    push(tokens_[words[w]]);
    if (!isWord(tokens_[words[w]], "WHEN") || from == to) {
      if (Status s = level(from, to); !s.ok()) return s;
      continue;
    }
    if (spelt) {
      if (pieces_.size() > kRenderBudget + 16 * tokens_.size()) {
        return Status::failure(errors::kSqlSyntax, "The statement is too complex to translate.");
      }
      if (Status s = compared(b, words.front()); !s.ok()) return s;
      push("=", Cat::boundary);
    }
    if (Status s = compared(from, to); !s.ok()) return s;
  }
  return Status::success();
}

auto DmlTranslator::simpleCaseForms(size_t b, size_t e, const std::vector<Range>& slices, const std::vector<size_t>& after,
                                    std::vector<Want>& wants) const -> std::vector<Want> {
  if (b >= e || !isWordPiece(pieces_[b], "CASE") || !isWordPiece(pieces_[e - 1], "END") || slices.size() < 4 || slices[1].b == slices[1].e ||
      !isWordPiece(pieces_[after[1]], "WHEN")) {
    return {};
  }
  const Range operand = slices[1];
  const sql::Operand left{typeOf(operand.b, operand.e), isNumberColumn(operand.b, operand.e)};
  std::vector<Want> forms(slices.size(), Want::column);
  Want form = Want::column;
  for (size_t k = 2; k < slices.size(); ++k) {
    // The WHEN before it decides until a WHEN meets V otherwise.
    forms[k] = form;
    if (!isWordPiece(pieces_[after[k - 1]], "WHEN") || slices[k].b == slices[k].e) continue;
    const Range value = slices[k];
    const sql::Meeting m =
        sql::comparisonRule(left, {typeOf(value.b, value.e), isNumberColumn(value.b, value.e)}, sql::Comparison::equality);
    form = forms[k] = wantOf(m.left);
    wants[k] = wantOf(m.right);
  }
  return forms;
}

auto DmlTranslator::isCompoundIn(size_t open, size_t close) const -> bool {
  if (open < 1 || open + 1 >= close || !isWord(tokens_[open - 1], "IN") || !isWord(tokens_[open + 1], "SELECT")) return false;
  if (pieces_.empty() || !isWordPiece(pieces_.back(), "IN")) return false;
  for (size_t k = open + 1; k < close; ++k) {
    if (isSymbol(tokens_[k], "(")) {
      k = match_[k];
    } else if (isWord(tokens_[k], "UNION") || isWord(tokens_[k], "EXCEPT") || isWord(tokens_[k], "INTERSECT")) {
      return true;
    }
  }
  return false;
}

auto DmlTranslator::valuesSubquery(size_t open, size_t close) -> Status {
  size_t subquery = 0;
  if (Status s = valuesQuery(open + 1, close, subquery); !s.ok()) return s;
  pushPiece(internalName("ryx_value"), Cat::operand, internalName("ryx_value")).columnOf = subquery;
  push("FROM", Cat::boundary);
  push(internalName("ryx_values"), Cat::operand);
  push(")", Cat::close);
  return Status::success();
}

auto DmlTranslator::opensQuery(size_t k) const -> bool {
  return k + 1 < pieceMatch_[k] && (isWordPiece(pieces_[k + 1], "SELECT") || isWordPiece(pieces_[k + 1], "WITH"));
}

auto DmlTranslator::opensAggregateCall(size_t k) const -> bool {
  if (k == 0 || !isFunctionName(pieces_[k - 1])) return false;
  const std::string& f = pieces_[k - 1].text;
  if (equalWords(f, "COUNT") || equalWords(f, "SUM") || equalWords(f, "AVG")) return true;
  return (equalWords(f, "MIN") || equalWords(f, "MAX")) && arguments(k).size() == 1;
}

auto DmlTranslator::callsAggregate(size_t b, size_t e) const -> bool {
  for (size_t k = b; k < e; ++k) {
    if (pieces_[k].cat != Cat::open) continue;
    const size_t close = pieceMatch_[k];
    if (opensQuery(k)) {
      k = close;
      continue;
    }
    if (k > b && opensAggregateCall(k)) return true;
    if (callsAggregate(k + 1, close)) return true;
    k = close;
  }
  return false;
}

auto DmlTranslator::quantifiedParts(const Tree& tree, const Cond& node) -> Quantified {
  const Cond& quantifier = tree[node.children[1]];
  const Range r = tree[quantifier.children[0]].range;
  Quantified q;
  q.all = quantifier.kind == Cond::Kind::all;
  q.select = inSubquerySelect(r);
  renderRange(r.b + 1, q.select, q.head, Want::column);
  renderChild(tree, node.children[0], q.left, node.wants[0]);
  renderSlice({q.select + 1, q.select + 2}, q.value, node.wants[1]);
  return q;
}

auto DmlTranslator::aggregatesReadColumns(size_t b, size_t e) const -> bool {
  // Whether a name from b to e, outside the queries within it, reads a field or a query's column.
  auto readsColumn = [&](auto& self, size_t from, size_t to) -> bool {
    for (size_t k = from; k < to; ++k) {
      const Piece& p = pieces_[k];
      if (p.cat == Cat::open) {
        const size_t close = pieceMatch_[k];
        if (!opensQuery(k) && self(self, k + 1, close)) return true;
        k = close;
      } else if (!p.name.empty() && !(k + 1 < to && pieces_[k + 1].cat == Cat::open)) {
        const std::optional<Named> named = namedAt(k);
        if (named && (named->field || !named->listed)) return true;
      }
    }
    return false;
  };
  for (size_t k = b; k < e; ++k) {
    if (pieces_[k].cat != Cat::open) continue;
    const size_t close = pieceMatch_[k];
    if (opensQuery(k)) {
      k = close;
      continue;
    }
    if (k > b && opensAggregateCall(k) && !readsColumn(readsColumn, k + 1, close)) return false;
    if (!aggregatesReadColumns(k + 1, close)) return false;
    k = close;
  }
  return true;
}

auto DmlTranslator::renderQuantifiedOutside(const Tree& tree, const Cond& node, std::string& out) -> void {
  const Cond& quantifier = tree[node.children[1]];
  const Quantified parts = quantifiedParts(tree, node);
  const bool all = parts.all;
  const size_t select = parts.select;
  const std::string& head = parts.head;
  const std::string& left = parts.left;
  const std::string& value = parts.value;
  // The COLLATE the comparison uses: the left side's, written on it or carried out of it (an
  // aggregate of a collated value), else the one after the query.
  std::string collation;
  const Cond& leftSide = tree[node.children[0]];
  const Range carried = leftSide.collation.b < leftSide.collation.e ? leftSide.collation : carriedCollation(leftSide.range);
  if (carried.b < carried.e && collates(leftSide.range, node.wants[0])) {
    renderSlice(carried, collation, Want::column);
  } else if (quantifier.collation.b < quantifier.collation.e && collates({select + 1, select + 2}, node.wants[1])) {
    renderSlice(quantifier.collation, collation, Want::column);
  }
  const std::string collated = collation.empty() ? std::string() : " COLLATE " + collation;
  const std::string op = pieces_[node.op].text;
  const bool equal = op == "=";
  const bool unequal = op == "<>" || op == "!=";
  if ((equal && !all) || (unequal && all)) {
    // "= ANY" is IN and "<> ALL" NOT IN, in the same three values.
    return appendPiece(out, "(" + left + (all ? " NOT IN " : " IN ") + "(" + head + " SELECT " + value + collated + " FROM " +
                                internalName("ryx_values") + "))");
  }
  // The extreme values, found and compared under the order the comparison uses: number order
  // where a side is met as a number, else its COLLATE (a subquery's value keeps none of its
  // column's), which the extreme carries to the comparison.
  const bool numberOrder = node.byOrder || node.wants[0] == Want::compared || node.wants[1] == Want::compared;
  const std::string ordered = value + (numberOrder ? " COLLATE " + std::string(kNumberCollation) : collated);
  auto query = [&](const std::string& what) { return "(" + head + " SELECT " + what + " FROM " + internalName("ryx_values") + ")"; };
  auto extreme = [&](bool greatest) { return std::string(greatest ? "max" : "min") + "(" + ordered + ")"; };
  const bool equality = equal || unequal;
  // What decides besides the comparison with an extreme, as one number: none (0), a NULL among
  // the values (1), else 2, and for "=" and "<>" 3 more where their least is their greatest.
  std::string state = "CASE WHEN count(*) = 0 THEN 0 ELSE (CASE WHEN count(" + value + ") < count(*) THEN 1 ELSE 2 END)";
  if (equality) state += " + 3 * coalesce(" + comparison(extreme(false), "=", extreme(true), numberOrder) + ", 0)";
  state += " END";
  // The left side is compared with the greatest value (x > ALL, x < ANY, ...) or the least
  // ("=" and "<>": with the least, the greatest being the least), weighed as renderQuantified
  // weighs each comparison (false 0, unknown 1, true 2).
  const bool greatest = !equality && (op[0] == '>') == all;
  auto weight = [&](const std::string& bound) {
    return "CASE " + comparison(left, equality ? "=" : op, bound, numberOrder) + " WHEN 1 THEN 2 WHEN 0 THEN 0 ELSE 1 END";
  };
  // The answer for a weight and a state, NULL for unknown.
  auto answer = [&](int w, int s) -> std::optional<int> {
    if (s % 3 == 0) return all ? 1 : 0;
    if (equality) {
      // x = ALL holds where x is the least and the least is the greatest; x <> ANY where not.
      if (s < 3) w = w == 1 ? 1 : 0;
      if (unequal) w = 2 - w;
    }
    if (s % 3 == 1) w = all ? std::min(w, 1) : std::max(w, 1);
    if (w == 1) return std::nullopt;
    return w == 2 ? 1 : 0;
  };
  std::string decided;
  for (int w = 0; w < 3; ++w) {
    for (int s = 0; s < (equality ? 6 : 3); ++s) {
      if (const std::optional<int> a = answer(w, s)) decided += " WHEN " + std::to_string(w * 6 + s) + " THEN " + std::to_string(*a);
    }
  }
  if (aggregatesReadColumns(leftSide.range.b, leftSide.range.e)) {
    // Each aggregate of the left side reads a column, which binds it to that column's query
    // from within the query over the values too: the values are read once, and the comparison
    // made with their extreme there.
    return appendPiece(out, query("CASE (" + weight(extreme(greatest)) + ") * 6 + (" + state + ")" + decided + " END"));
  }
  // An aggregate that reads none (COUNT(*)) would be the values' own there: it is compared where
  // it stands, with the extreme read by a query of its own.
  if (!mayWrite(2 * (head.size() + value.size()) + left.size())) return;
  const std::string bound = query(extreme(greatest)) + (numberOrder ? std::string() : collated);
  appendPiece(out, "(CASE (" + weight(bound) + ") * 6 + " + query(state) + decided + " END)");
}

auto DmlTranslator::renderQuantified(const Tree& tree, const Cond& node, std::string& out) -> void {
  const Cond& quantifier = tree[node.children[1]];
  const Cond& leftSide = tree[node.children[0]];
  if (leftSide.kind == Cond::Kind::value && callsAggregate(leftSide.range.b, leftSide.range.e)) return renderQuantifiedOutside(tree, node, out);
  auto [all, select, head, left, value] = quantifiedParts(tree, node);
  if (quantifier.collation.b < quantifier.collation.e && collates({select + 1, select + 2}, node.wants[1])) {
    value += " COLLATE ";
    renderSlice(quantifier.collation, value, Want::column);
  }
  appendPiece(out, "(" + head + " SELECT (CASE coalesce(" + (all ? "min" : "max") + "(CASE (" + comparison(left, pieces_[node.op].text, value, node.byOrder) +
                       ") WHEN 1 THEN 2 WHEN 0 THEN 0 ELSE 1 END), " + (all ? "2" : "0") + ") WHEN 2 THEN 1 WHEN 0 THEN 0 END) FROM " +
                       internalName("ryx_values") + ")");
}

auto DmlTranslator::selectItems(size_t b, size_t e) -> std::vector<std::pair<std::string, std::string>> {
  std::vector<std::pair<std::string, std::string>> items;
  size_t start = b;
  for (size_t k = b; k <= e; ++k) {
    if (k < e && pieces_[k].cat == Cat::open) {
      k = pieceMatch_[k];
      continue;
    }
    if (k < e && !(pieces_[k].cat == Cat::boundary && pieces_[k].text == ",")) continue;
    size_t end = k;
    std::string alias;
    if (end >= start + 2 && equalWords(pieces_[end - 2].text, "AS") && !pieces_[end - 1].name.empty()) {
      alias = pieces_[end - 1].name;
      end -= 2;
    }
    items.emplace_back(rendered(start, end), alias);
    start = k + 1;
  }
  return items;
}

auto DmlTranslator::limitSubquery(const Limit& l, std::string& out) -> Status {
  const LevelState& level = l.level;
  size_t bodyEnd = level.order != kNone ? level.order : l.placeholder - 1;
  std::string count = l.count;
  if (l.percent) {
    count = "(SELECT " + std::string(kPercentRowsFunction) + "(count(*), " + l.count + ") FROM (" + rendered(level.start, bodyEnd) + "))";
  }
  if (!l.withTies) {
    out = count;
    return Status::success();
  }
  // SELECT [DISTINCT] list FROM ...: the rank of each row in the ORDER BY's order.
  size_t listStart = level.start + 1;
  bool distinct = listStart < level.from && equalWords(pieces_[listStart].text, "DISTINCT");
  if (listStart < level.from && (distinct || equalWords(pieces_[listStart].text, "ALL"))) ++listStart;
  auto items = selectItems(listStart, level.from);
  std::string order;
  std::string ranked;
  if (!distinct) {
    // Window functions see the statement's rows (its groups, where it has GROUP BY); a term
    // that names a column by place or by its AS name stands for its expression.
    for (const OrderTerm& term : level.terms) {
      size_t key = keyEnd(term);
      // A term of numbers keeps its number order under its own COLLATE.
      const bool uncollated = key == term.e || isNumberTerm(term.b, key, level.start);
      std::string expression = rendered(term.b, key);
      if (auto item = namedItem(term.b, key, items)) expression = items[*item].first;
      if (auto sortKey = uncollated ? numberSortKey(term.b, key, level.start) : std::nullopt) expression = *sortKey;
      appendOrderTerm(order, "(" + expression + ")", term, uncollated ? term.e : key);
    }
    ranked = "SELECT rank() OVER (ORDER BY " + order + ") AS " + internalName("ryx_rank") + " " + rendered(level.from, level.order);
  } else {
    // Window functions see the rows before DISTINCT, so the rows are ranked once made
    // distinct, each ORDER BY term being one of their columns; a term that is none of them has
    // no one value in a distinct row to rank it by.
    std::string columns;
    for (size_t k = 0; k < items.size(); ++k) columns += (k ? ", " : "") + items[k].first + " AS " + internalName("ryx_c") + std::to_string(k + 1);
    for (const OrderTerm& term : level.terms) {
      size_t key = keyEnd(term);
      std::optional<size_t> item = namedItem(term.b, key, items);
      std::string expression = rendered(term.b, key);
      for (size_t k = 0; !item && k < items.size(); ++k) {
        if (items[k].first == expression) item = k;
      }
      if (!item || items[*item].first == "*" || items[*item].first.ends_with(" *")) {
        return syntaxError(sql_, tokens_, l.ties, "WITH TIES after SELECT DISTINCT needs each ORDER BY term in the select list");
      }
      std::string column = internalName("ryx_c") + std::to_string(*item + 1);
      const bool uncollated = key == term.e || isNumberTerm(term.b, key, level.start);
      if (uncollated && numberSortKey(term.b, key, level.start)) {
        column = std::string(kNumberTextFunction) + "(" + column + ") COLLATE " + std::string(kNumberCollation);
      }
      appendOrderTerm(order, column, term, uncollated ? term.e : key);
    }
    ranked = "SELECT rank() OVER (ORDER BY " + order + ") AS " + internalName("ryx_rank") + " FROM (SELECT DISTINCT " + columns + " " +
             rendered(level.from, level.order) + ")";
  }
  // The count is read before the rows (the left of CROSS JOIN is SQLite's outer loop), so that
  // a "?" its clause does not take fails even where there are no rows.
  out = "(SELECT count(*) FROM (SELECT " + count + " AS " + internalName("ryx_count") + ") CROSS JOIN (" + ranked + ") WHERE " + internalName("ryx_rank") + " <= " + l.offset +
        " + " + internalName("ryx_count") + ") - " + l.offset;
  return Status::success();
}

auto DmlTranslator::keyEnd(const OrderTerm& term) const -> size_t {
  for (size_t k = term.b; k < term.e; ++k) {
    if (pieces_[k].cat == Cat::open) {
      k = pieceMatch_[k];
    } else if (equalWords(pieces_[k].text, "COLLATE")) {
      return k;
    }
  }
  return term.e;
}

auto DmlTranslator::namedItem(size_t b, size_t e, const std::vector<std::pair<std::string, std::string>>& items) const -> std::optional<size_t> {
  if (e != b + 1) return std::nullopt;
  const Piece& p = pieces_[b];
  if (p.cat == Cat::operand && !p.text.empty() && p.text.find_first_not_of("0123456789") == std::string::npos) {
    size_t n = p.text.size() <= 4 ? std::stoul(p.text) : 0;
    if (n >= 1 && n <= items.size()) return n - 1;
  } else if (!p.name.empty()) {
    for (size_t k = 0; k < items.size(); ++k) {
      if (!items[k].second.empty() && equalNames(items[k].second, p.name)) return k;
    }
  }
  return std::nullopt;
}

auto DmlTranslator::appendOrderTerm(std::string& order, const std::string& expression, const OrderTerm& term, size_t key) -> void {
  if (!order.empty()) order += ", ";
  order += expression;
  // The term's own COLLATE: the name after the word, which makes no value of its own.
  if (key + 1 < term.e) order += " COLLATE " + rendered(key + 1, term.e);
  if (!term.direction.empty()) order += " " + term.direction;
}

auto DmlTranslator::orOperands(const Tree& tree, const Cond& node) -> std::vector<std::string> {
  auto constant = [&](Range r) {
    for (size_t i = r.b; i < r.e; ++i) {
      const Piece& p = pieces_[i];
      if (!p.name.empty() || p.target || (p.cat != Cat::operand && p.cat != Cat::minus && p.cat != Cat::plus)) return false;
    }
    return r.b < r.e;
  };
  auto equality = [&](size_t n) {
    const Cond& c = tree[n];
    // A COLLATE on either side decides how the two compare, which IN would not keep.
    auto plain = [&](size_t child) {
      const Cond& side = tree[child];
      return side.kind == Cond::Kind::value && side.collation.b == side.collation.e;
    };
    return c.kind == Cond::Kind::compare && pieces_[c.op].text == "=" && !c.byOrder && plain(c.children[0]) && plain(c.children[1]) &&
           constant(tree[c.children[1]].range);
  };
  // Two left sides written alike, piece by piece, and met alike.
  auto sameLeft = [&](const Cond& x, const Cond& y) {
    const Range l = tree[x.children[0]].range;
    const Range r = tree[y.children[0]].range;
    if (l.e - l.b != r.e - r.b || x.wants[0] != y.wants[0] || x.wants[1] != y.wants[1]) return false;
    for (size_t k = 0; k < l.e - l.b; ++k) {
      if (pieces_[l.b + k].text != pieces_[r.b + k].text || pieces_[l.b + k].query != pieces_[r.b + k].query) return false;
    }
    return true;
  };
  std::vector<std::string> operands;
  const std::vector<size_t>& children = node.children;
  size_t n = 0;
  while (n < children.size()) {
    size_t m = n + 1;
    if (children.size() >= kShortestInRun && equality(children[n])) {
      while (m < children.size() && equality(children[m]) && sameLeft(tree[children[n]], tree[children[m]])) ++m;
    }
    if (m - n < kShortestInRun) {
      for (; n < m; ++n) {
        operands.emplace_back();
        renderCondition(tree, children[n], operands.back(), Want::column);
      }
      continue;
    }
    const Cond& first = tree[children[n]];
    std::string left;
    renderChild(tree, first.children[0], left, first.wants[0]);
    std::string values;
    for (; n < m; ++n) {
      const Cond& c = tree[children[n]];
      if (!values.empty()) values += ", ";
      std::string value;
      renderChild(tree, c.children[1], value, c.wants[1]);
      values += value;
    }
    operands.push_back(left + " IN (" + values + ")");
  }
  return operands;
}

auto DmlTranslator::orderTermSlices(size_t b, size_t e, const std::vector<Range>& slices, const std::vector<size_t>& after) const -> std::vector<bool> {
  std::vector<bool> terms(slices.size(), false);
  if (b >= e || !isWordPiece(pieces_[b], "SELECT") || pieces_[b].compound) return terms;
  bool inOrder = false;
  for (size_t k = 1; k < slices.size(); ++k) {
    const Piece& before = pieces_[after[k - 1]];
    if (isWordPiece(before, "BY")) {
      inOrder = k >= 2 && isWordPiece(pieces_[after[k - 2]], "ORDER");
    } else if (!(before.text == "," || isWordPiece(before, "ASC") || isWordPiece(before, "DESC"))) {
      inOrder = false;
    }
    bool ownCollation = after[k] != kNone && isWordPiece(pieces_[after[k]], "COLLATE");
    // A term of numbers keeps its number order under its own COLLATEs, each of one name.
    if (ownCollation && inOrder && isNumberTerm(slices[k].b, slices[k].e, b)) {
      size_t j = k;
      while (j + 1 < slices.size() && after[j] != kNone && isWordPiece(pieces_[after[j]], "COLLATE") && slices[j + 1].e == slices[j + 1].b + 1) ++j;
      ownCollation = after[j] != kNone && isValueOperator(pieces_[after[j]]);
    }
    terms[k] = inOrder && !isWordPiece(before, "ASC") && !isWordPiece(before, "DESC") && !ownCollation &&
               slices[k].b < slices[k].e;
  }
  return terms;
}

auto DmlTranslator::orderTermValue(size_t b, size_t e, size_t select) const -> std::optional<Range> {
  if (e != b + 1) return Range{b, e};
  const std::vector<SelectItem>& items = selectItemsOf(select);
  const Piece& p = pieces_[b];
  if (p.name.empty() && !p.text.empty() && p.text.find_first_not_of("0123456789") == std::string::npos) {
    const size_t n = p.text.size() <= 4 ? std::stoul(p.text) : 0;
    if (n < 1 || n > items.size()) return std::nullopt;
    return items[n - 1].range;
  }
  if (!p.name.empty()) {
    for (const SelectItem& item : items) {
      if (!item.alias.empty() && equalNames(item.alias, p.name)) return item.range;
    }
  }
  return Range{b, e};
}

auto DmlTranslator::isNumberTerm(size_t b, size_t e, size_t select) const -> bool {
  const std::optional<Range> value = orderTermValue(b, e, select);
  return value && value->b < value->e && typeOf(value->b, value->e) == Type::number;
}

auto DmlTranslator::numberSortKey(size_t b, size_t e, size_t select) -> std::optional<std::string> {
  const std::optional<Range> term = orderTermValue(b, e, select);
  if (!term) return std::nullopt;
  const Range value = *term;
  if (value.b >= value.e || typeOf(value.b, value.e) != Type::number || isNumberColumn(value.b, value.e)) return std::nullopt;
  std::string inner;
  renderRange(value.b, value.e, inner, Want::value);
  return std::string(kNumberTextFunction) + "(" + inner + ") COLLATE " + std::string(kNumberCollation);
}

auto DmlTranslator::sortedCompound(size_t b, size_t e, Want want) -> std::optional<std::string> {
  const Query& query = queries_[pieces_[b].query];
  if (query.compound == kNone || queries_[compounds_[query.compound].front()].select != b) return std::nullopt;
  size_t order = kNone;
  for (size_t k = b; k + 1 < e && order == kNone; ++k) {
    if (pieces_[k].cat == Cat::open) {
      k = pieceMatch_[k];
    } else if (isWordPiece(pieces_[k], "ORDER") && isWordPiece(pieces_[k + 1], "BY")) {
      order = k;
    }
  }
  if (order == kNone) return std::nullopt;
  std::vector<std::vector<SelectItem>> armItems;
  for (size_t arm : compounds_[query.compound]) {
    armItems.push_back(selectItemsOf(queries_[arm].select));
    for (const SelectItem& item : armItems.back()) {
      if (item.range.b < item.range.e && pieces_[item.range.e - 1].text == "*") return std::nullopt;
    }
  }
  const std::vector<SelectItem>& first = armItems.front();
  // The terms, each up to its own COLLATE, ASC, DESC or NULLS, and the LIMIT after them.
  std::string terms;
  bool anyKey = false;
  size_t k = order + 2;
  while (k < e && !isWordPiece(pieces_[k], "LIMIT") && !isWordPiece(pieces_[k], "OFFSET")) {
    size_t keyEnd = k;
    while (keyEnd < e && pieces_[keyEnd].cat != Cat::boundary) {
      keyEnd = pieces_[keyEnd].cat == Cat::open ? pieceMatch_[keyEnd] + 1 : keyEnd + 1;
    }
    size_t termEnd = keyEnd;
    while (termEnd < e && pieces_[termEnd].text != "," && !isWordPiece(pieces_[termEnd], "LIMIT") &&
           !isWordPiece(pieces_[termEnd], "OFFSET")) {
      ++termEnd;
    }
    std::optional<size_t> column = compoundColumn(k, keyEnd, first);
    if (!column) return std::nullopt;
    bool numberColumns = true;
    bool number = false;
    bool numbers = true;
    for (const auto& items : armItems) {
      if (*column >= items.size()) return std::nullopt;
      Range r = items[*column].range;
      numberColumns = numberColumns && isNumberColumn(r.b, r.e);
      const Type type = typeOf(r.b, r.e);
      number = number || type == Type::number;
      numbers = numbers && (type == Type::number || type == Type::null);
    }
    bool ownCollation = keyEnd < termEnd && isWordPiece(pieces_[keyEnd], "COLLATE");
    // A column of numbers keeps its number order under the term's own COLLATEs, which SQLite
    // would apply to the texts of number fields: sorted here without them.
    size_t restFrom = keyEnd;
    if (ownCollation && number && numbers) {
      while (restFrom + 1 < termEnd && isWordPiece(pieces_[restFrom], "COLLATE")) restFrom += 2;
      ownCollation = false;
      anyKey = true;
    }
    std::string name = internalName("ryx_c") + std::to_string(*column + 1);
    if (!terms.empty()) terms += ", ";
    if (number && !numberColumns && !ownCollation) {
      anyKey = true;
      terms += std::string(kNumberTextFunction) + "(" + name + ") COLLATE " + std::string(kNumberCollation);
    } else {
      terms += name;
      if (numberColumns && !ownCollation) terms += " COLLATE " + std::string(kNumberCollation);
    }
    std::string rest = ownCollation ? "COLLATE " + rendered(keyEnd + 1, termEnd) : rendered(restFrom, termEnd);
    if (!rest.empty()) terms += " " + rest;
    k = termEnd < e && pieces_[termEnd].text == "," ? termEnd + 1 : termEnd;
  }
  if (!anyKey) return std::nullopt;
  // The columns keep the names the first query gives them, by which a query round this one
  // knows them.
  std::string names;
  std::string columns;
  for (size_t c = 0; c < first.size(); ++c) {
    std::string column = internalName("ryx_c") + std::to_string(c + 1);
    names += (c ? ", " : "") + column;
    Range r = first[c].range;
    std::string name = !first[c].alias.empty() ? first[c].alias : isLoneField(r.b, r.e) ? pieces_[r.e - 1].name : std::string();
    columns += (c ? ", " : "") + (name.empty() ? column : column + " AS " + quoteName(name));
  }
  std::string body;
  renderRange(b, order, body, want);
  std::string limit = rendered(k, e);
  return "WITH " + internalName("ryx_sorted") + "(" + names + ") AS (" + body + ") SELECT " + columns + " FROM " +
         internalName("ryx_sorted") + " ORDER BY " + terms + (limit.empty() ? "" : " " + limit);
}

auto DmlTranslator::compoundColumn(size_t b, size_t e, const std::vector<SelectItem>& items) -> std::optional<size_t> {
  const Piece& p = pieces_[b];
  if (e == b + 1 && p.name.empty() && !p.text.empty() && p.text.find_first_not_of("0123456789") == std::string::npos) {
    size_t n = p.text.size() <= 4 ? std::stoul(p.text) : 0;
    if (n < 1 || n > items.size()) return std::nullopt;
    return n - 1;
  }
  if (isLoneField(b, e)) {
    const std::string& name = pieces_[e - 1].name;
    for (size_t c = 0; c < items.size(); ++c) {
      if (!items[c].alias.empty() && equalNames(items[c].alias, name)) return c;
    }
    for (size_t c = 0; c < items.size(); ++c) {
      Range r = items[c].range;
      if (items[c].alias.empty() && isLoneField(r.b, r.e) && equalNames(pieces_[r.e - 1].name, name)) return c;
    }
    return std::nullopt;
  }
  std::string term = rendered(b, e);
  for (size_t c = 0; c < items.size(); ++c) {
    if (rendered(items[c].range.b, items[c].range.e) == term) return c;
  }
  return std::nullopt;
}

auto DmlTranslator::canonicalConstant(Range r) const -> std::optional<std::string> {
  bool negative = false;
  size_t b = r.b;
  if (r.e == b + 2 && pieces_[b].cat == Cat::minus) {
    negative = true;
    ++b;
  }
  if (r.e != b + 1 || !pieces_[b].name.empty()) return std::nullopt;
  const std::string& text = pieces_[b].text;
  std::optional<std::string> canonical;
  if (isNumberLiteral(b, r.e)) {
    canonical = canonicalNumber(text);
  } else if (text.starts_with(std::string(kNumberOfFunction) + "('") && text.ends_with("')")) {
    canonical = text.substr(kNumberOfFunction.size() + 2, text.size() - kNumberOfFunction.size() - 4);
  } else if (!negative && text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    std::string value = unquoteText(text);
    return quoteText(numberTextOf(value).value_or(value));
  }
  if (!canonical) return std::nullopt;
  if (negative && *canonical != "0") canonical->insert(canonical->begin(), '-');
  return quoteText(*canonical);
}

auto DmlTranslator::chainCall(const std::vector<std::string>& operands, const std::string& signs) -> std::string {
  if (signs.empty()) return operands.front();
  if (signs.size() == 1) {
    std::string_view function = signs[0] == '+'   ? kAddFunction
                                : signs[0] == '-' ? kSubtractFunction
                                : signs[0] == '*' ? kMultiplyFunction
                                : signs[0] == '/' ? kDivideFunction
                                                  : kPowerFunction;
    return std::string(function) + "(" + operands[0] + ", " + operands[1] + ")";
  }
  // The calls' names and signs go before the first operand, the last call's first; each
  // call's other operands after it, the first call's first.
  const size_t perCall = kMostArguments - 2;
  std::vector<std::string> heads;
  std::string tails;
  for (size_t done = 0; done < signs.size(); done += perCall) {
    const size_t count = std::min(signs.size() - done, perCall);
    heads.push_back(std::string(kChainFunction) + "('" + signs.substr(done, count) + "', ");
    for (size_t k = done + 1; k <= done + count; ++k) {
      tails += ", ";
      tails += operands[k];
    }
    tails += ')';
  }
  std::string call;
  for (auto head = heads.rbegin(); head != heads.rend(); ++head) call += *head;
  return call + operands.front() + tails;
}

}  // namespace hostdb::detail::sql
