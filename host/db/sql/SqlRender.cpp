// The render pass of the translator (see DmlTranslator.h).
//
// Takes: the pieces, the trees of values with their types and what each comparison's node makes
// of its sides, and what each place wants of its values. Gives: the SQLite statement's text,
// each value written from its tree as its place wants it (a conversion only where the place
// wants another type than the value's), arithmetic as the host's operators.
#include "db/sql/DmlTranslator.h"

namespace hostdb::detail::sql {

namespace {

Status tooComplex() { return Status::failure(errors::kSqlSyntax, "The statement is too complex to translate."); }

}  // namespace

bool DmlTranslator::mayWrite(size_t bytes) {
  if (renderFailure_.ok() && written_ + bytes > std::max(kMostWritten, 64 * sql_.size())) renderFailure_ = tooComplex();
  return renderFailure_.ok();
}

void DmlTranslator::appendPiece(std::string& out, std::string_view text) {
  if (!mayWrite(text.size() + 1)) return;
  written_ += text.size() + 1;
  sql::appendPiece(out, text);
}

auto DmlTranslator::comparison(const std::string& left, std::string_view op, const std::string& right, bool byOrder) -> std::string {
  if (!byOrder) return left + " " + std::string(op) + " " + right;
  return std::string(kNumberOrderFunction) + "(" + left + ", " + right + ") " + std::string(op) + " 0";
}

auto DmlTranslator::render(std::string& out) -> Status {
  matchPieces();
  for (const Limit& l : limits_) {
    if (Status s = limitSubquery(l, pieces_[l.placeholder].text); !s.ok()) return s;
  }
  out.clear();
  renderRange(0, pieces_.size(), out);
  return renderFailure_;
}

auto DmlTranslator::rendered(size_t b, size_t e) -> std::string {
  std::string out;
  renderRange(b, e, out);
  return out;
}

auto DmlTranslator::renderRange(size_t b, size_t e, std::string& out, Want want) -> void {
  // A statement is written in about as many ranges as it has pieces; a form that would write
  // far more (values rendered again inside each other) is refused rather than left to run.
  if (!renderFailure_.ok()) return;
  if (++rangesRendered_ > kRenderBudget + 16 * pieces_.size()) {
    renderFailure_ = tooComplex();
    return;
  }
  // Ranges written within each other past any nesting the statement may have, or a range
  // written within its own writing, which would be written again without end, are refused.
  if (rendering_.size() >= kMostRenderDepth) {
    renderFailure_ = refusedAt(b, "The statement is nested too deeply");
    return;
  }
  const ActiveRange active(rendering_, rangeKey(b, e));
  if (!active.entered) {
    renderFailure_ = refusedAt(b, "The value cannot be translated");
    return;
  }
  // A query's values are its own.
  const NumberValueScope scope(numberValue_, numberValue_ && !(b < e && isWordPiece(pieces_[b], "SELECT")));
  if (b < e && isWordPiece(pieces_[b], "SELECT") && pieces_[b].compound) {
    if (std::optional<std::string> sorted = sortedCompound(b, e, want)) return appendPiece(out, *sorted);
  }
  // The slices between the boundaries at this level, each with the boundary after it.
  std::vector<Range> slices;
  std::vector<size_t> after;
  size_t sliceStart = b;
  for (size_t i = b; i < e;) {
    if (pieces_[i].cat == Cat::open) {
      i = pieceMatch_[i] + 1;
    } else if (pieces_[i].cat == Cat::boundary) {
      slices.push_back({sliceStart, i});
      after.push_back(i);
      sliceStart = ++i;
    } else {
      ++i;
    }
  }
  slices.push_back({sliceStart, e});
  after.push_back(kNone);
  std::vector<Want> wants = sliceWants(b, e, slices, after, want);
  std::vector<bool> orderTerms = orderTermSlices(b, e, slices, after);
  // A simple CASE: V's form at each WHEN, by the slice of its value; a WHEN that meets V in
  // another form than the WHEN before it starts a CASE of its own in the ELSE of the one before.
  const std::vector<Want> operandForms = simpleCaseForms(b, e, slices, after, wants);
  size_t cases = 1;
  if (!operandForms.empty()) wants[1] = operandForms[2];
  for (size_t k = 0; k < slices.size(); ++k) {
    // A value of several slices: the run up to a boundary that ends the value (a clause's word,
    // a comma), read as a tree.
    size_t last = k;
    while (last + 1 < slices.size() && isValueOperator(pieces_[after[last]])) ++last;
    if (last > k && orderTerms[k] && isWordPiece(pieces_[after[k]], "COLLATE")) {
      // An ORDER BY term of numbers, sorted without its own COLLATEs (orderTermSlices).
      if (auto key = numberSortKey(slices[k].b, slices[k].e, b)) {
        appendPiece(out, *key);
      } else {
        renderSlice(slices[k], out, wants[k]);
      }
    } else if (last > k) {
      size_t stuck = kNone;
      if (std::optional<Tree> tree = conditionTree(slices, after, k, last, stuck)) {
        // A chain of comparisons is as deep as it is long, and so is SQLite's tree of it.
        if (treeDepth(*tree) >= kMaxNesting) {
          renderFailure_ = Status::failure(errors::kSqlSyntax, "The statement is nested too deeply.");
          return;
        }
        meet(*tree);
        renderCondition(*tree, tree->size() - 1, out, wants[k]);
      } else {
        // Operators that make no value: refused, never handed to SQLite without the rule.
        renderFailure_ = unreadValue(stuck);
        return;
      }
    } else if (auto key = orderTerms[k] ? numberSortKey(slices[k].b, slices[k].e, b) : std::nullopt) {
      appendPiece(out, *key);
    } else {
      renderSlice(slices[k], out, wants[k]);
    }
    if (!operandForms.empty() && last + 1 < slices.size() && last > 1 && isWordPiece(pieces_[after[last]], "WHEN") &&
        operandForms[last + 1] != operandForms[last]) {
      appendPiece(out, "ELSE CASE");
      renderSlice(slices[1], out, operandForms[last + 1]);
      ++cases;
    }
    if (after[last] != kNone) appendPiece(out, pieces_[after[last]].text);
    if (!operandForms.empty() && after[last] == e - 1) {
      for (size_t c = 1; c < cases; ++c) appendPiece(out, "END");
    }
    k = last;
  }
  // A value written more than once in SQLite's text (a simple CASE's operand, in each form its
  // WHENs meet it in) grows with each such value round it.
  if (out.size() > std::max(kLongestTranslation, 16 * sql_.size())) renderFailure_ = tooComplex();
  // Once the statement cannot be written, nothing more of it is.
  if (!renderFailure_.ok()) out.clear();
}

auto DmlTranslator::renderCondition(const Tree& tree, size_t node, std::string& out, Want want) -> void {
  if (!renderFailure_.ok()) return;
  const Cond& c = tree[node];
  // A condition within a value met as a number compares its own values under their own COLLATEs.
  const NumberValueScope scope(numberValue_, c.kind == Cond::Kind::value && (numberValue_ || metAsNumber(want)));
  if (c.kind == Cond::Kind::value) {
    renderSlice(c.range, out, want);
    // The collation SQLite finds for the value, written on it: its own, or one it carries out of
    // what it holds, which may stand on a number within it that is written without it.
    const Range collation = c.collation.b < c.collation.e ? c.collation : carriedCollation(c.range);
    if (collation.b < collation.e && collates(c.range, want)) {
      appendPiece(out, "COLLATE");
      renderSlice(collation, out, Want::column);
    } else if (want == Want::key && collation.b < collation.e) {
      underNumberOrder(out);
    }
    return;
  }
  // A truth value met as a number's canonical text (or wanted as a text) is the text of 1 or 0.
  if (want == Want::key || want == Want::text) {
    std::string inner;
    renderCondition(tree, node, inner, Want::column);
    appendPiece(out, std::string(kNumberTextFunction) + "(" + inner + ")");
    if (want == Want::key && carriesCollation(tree, node)) underNumberOrder(out);
    return;
  }
  // The left operand of a comparison, IS, IN, LIKE or BETWEEN, which binds from the left.
  const int level = writtenLevel(tree, node);
  auto child = [&](size_t n, std::optional<Want> want = std::nullopt) {
    std::string text;
    renderChild(tree, c.children[n], text, want.value_or(c.wants[n]), n == 0 && level >= 4 ? level : kNoLevel);
    return text;
  };
  const std::string_view no = c.negated ? "NOT " : "";
  switch (c.kind) {
    case Cond::Kind::value: break;
    // Written by the comparison whose right side it is.
    case Cond::Kind::any:
    case Cond::Kind::all: break;
    case Cond::Kind::orOf: {
      std::vector<std::string> operands = orOperands(tree, c);
      return appendJoined(operands, " OR ", 0, operands.size(), out);
    }
    case Cond::Kind::andOf: {
      std::vector<std::string> operands;
      for (size_t n = 0; n < c.children.size(); ++n) {
        operands.emplace_back();
        renderCondition(tree, c.children[n], operands.back(), Want::column);
      }
      return appendJoined(operands, " AND ", 0, operands.size(), out);
    }
    case Cond::Kind::notOf: {
      // NOT NOT x is the truth value of x, and each further pair of NOTs changes nothing:
      // SQLite's parse of a run of NOTs is as deep as the run is long.
      const std::string nots = c.nots % 2 == 1 ? "NOT " : "NOT NOT ";
      std::string inner;
      renderCondition(tree, c.children[0], inner, Want::column);
      return appendPiece(out, nots + inner);
    }
    case Cond::Kind::exists: {
      appendPiece(out, "EXISTS");
      return renderSlice(tree[c.children[0]].range, out, Want::column);
    }
    case Cond::Kind::is:
      if (meetsTruthValue(tree, c)) return renderTruthMeeting(tree, c, out);
      return appendPiece(out, child(0) + " IS " + std::string(no) + child(1));
    case Cond::Kind::like: {
      std::string like = child(0) + " " + std::string(no) + "LIKE " + child(1);
      if (c.children.size() > 2) like += " ESCAPE " + child(2);
      return appendPiece(out, like);
    }
    case Cond::Kind::in: {
      if (c.split) return renderSplitIn(tree, c, out);
      const Cond& list = tree[c.children[1]];
      if (c.wants[0] == Want::key && c.wants[1] == Want::listed && list.collation.b == list.collation.e && isTruthNode(tree, c.children[0])) {
        // A truth value met by each value of a list as a number: each value as its place to 0 and 1.
        const std::vector<Want>& itemWants = itemWants_.at(list.range.b);
        const std::vector<Range> items = arguments(list.range.b);
        std::string places;
        for (size_t k = 0; k < items.size(); ++k) {
          if (k > 0) places += ",";
          renderTruthPlace(items[k], itemWants[k], places);
        }
        std::string left;
        renderChild(tree, c.children[0], left, Want::column, level);
        return appendPiece(out, left + " " + std::string(no) + "IN (" + places + ")");
      }
      if (c.wants[0] == Want::key && (c.wants[1] == Want::keyEach || c.wants[1] == Want::comparedEach) &&
          list.collation.b == list.collation.e && isTruthNode(tree, c.children[0])) {
        // A truth value met by each value of a query as a number: each value as its place to 0
        // and 1, so that a chain of such INs is written as flat as it is read.
        std::string values;
        renderSlice(list.range, values, c.wants[1]);
        const std::string value = internalName("ryx_place");
        const std::string places = internalName("ryx_places");
        std::string left;
        renderChild(tree, c.children[0], left, Want::column, level);
        return appendPiece(out, left + " " + std::string(no) + "IN (WITH " + places + "(" + value + ") AS " + values + " SELECT " +
                                    std::string(kTruthPlaceFunction) + "(" + value + ") FROM " + places + ")");
      }
      return appendPiece(out, child(0) + " " + std::string(no) + "IN " + child(1));
    }
    case Cond::Kind::compare:
    case Cond::Kind::between: {
      const Cond::Kind right = tree[c.children[1]].kind;
      if (right == Cond::Kind::any || right == Cond::Kind::all) return renderQuantified(tree, c, out);
      if (meetsTruthValue(tree, c)) return renderTruthMeeting(tree, c, out);
      const std::string_view op = pieces_[c.op].text;
      if (!c.byOrder) {
        if (c.kind == Cond::Kind::compare) return appendPiece(out, comparison(child(0), op, child(1), false));
        return appendPiece(out, child(0) + " " + std::string(no) + "BETWEEN " + child(1) + " AND " + child(2));
      }
      // Compared by size under number order: each comparison as kNumberOrderFunction's answer
      // against 0, BETWEEN whose bounds both meet the left side as numbers as
      // kNumberBetweenFunction's, which reads the left side once; a bound of BETWEEN that does
      // not meet the left side as a number is compared with the left side as SQLite holds it.
      // Each form of the left side is written once.
      if (c.kind == Cond::Kind::between && c.numeric[1] && c.numeric[2]) {
        return appendPiece(out, std::string(no) + std::string(kNumberBetweenFunction) + "(" + child(0) + ", " + child(1) + ", " + child(2) + ")");
      }
      const std::string left = child(0);
      std::string plain;
      auto order = [&](size_t n, std::string_view sign) {
        if (!c.numeric[n]) {
          if (plain.empty()) plain = c.wants[0] == Want::column ? left : child(0, Want::column);
          return plain + " " + std::string(sign) + " " + child(n);
        }
        return comparison(left, sign, child(n), true);
      };
      if (c.kind == Cond::Kind::compare) return appendPiece(out, order(1, op));
      return appendPiece(out, std::string(no) + "(" + order(1, ">=") + " AND " + order(2, "<=") + ")");
    }
  }
}

auto DmlTranslator::carriesCollation(const Tree& tree, size_t node) const -> bool {
  const Cond& c = tree[node];
  if (c.collation.b < c.collation.e) return true;
  if (c.kind == Cond::Kind::value) {
    const Range carried = carriedCollation(c.range);
    return carried.b < carried.e;
  }
  return std::any_of(c.children.begin(), c.children.end(), [&](size_t child) { return carriesCollation(tree, child); });
}

auto DmlTranslator::underNumberOrder(std::string& out) -> void {
  appendPiece(out, "COLLATE");
  appendPiece(out, kNumberCollation);
}

auto DmlTranslator::writtenLevel(const Tree& tree, size_t node) const -> int {
  const Cond& c = tree[node];
  const bool truthMeeting = (c.kind == Cond::Kind::compare || c.kind == Cond::Kind::is || c.kind == Cond::Kind::between) &&
                            c.children.size() > 1 && tree[c.children[1]].kind != Cond::Kind::any &&
                            tree[c.children[1]].kind != Cond::Kind::all && meetsTruthValue(tree, c);
  auto comparisonLevel = [&] {
    const std::string_view op = pieces_[c.op].text;
    return op == "<" || op == ">" || op == "<=" || op == ">=" ? 5 : 4;
  };
  switch (c.kind) {
    case Cond::Kind::value:
    case Cond::Kind::exists:
    case Cond::Kind::any:
    case Cond::Kind::all: return 6;
    case Cond::Kind::orOf: return 1;
    case Cond::Kind::andOf: return 2;
    case Cond::Kind::notOf: return 3;
    case Cond::Kind::is:
    case Cond::Kind::like: return 4;
    case Cond::Kind::in: return c.split ? (c.negated ? 3 : 6) : 4;
    case Cond::Kind::compare: {
      const Cond::Kind right = tree[c.children[1]].kind;
      if (right == Cond::Kind::any || right == Cond::Kind::all) return 6;
      return c.byOrder && !truthMeeting ? 5 : comparisonLevel();
    }
    case Cond::Kind::between: {
      const Cond::Kind right = tree[c.children[1]].kind;
      if (right == Cond::Kind::any || right == Cond::Kind::all) return 6;
      if (!c.byOrder || truthMeeting) return 4;
      return c.negated ? 3 : 6;
    }
  }
  return 6;
}

auto DmlTranslator::isTruthNode(const Tree& tree, size_t node) const -> bool {
  const Cond& c = tree[node];
  if (c.kind == Cond::Kind::any || c.kind == Cond::Kind::all) return false;
  if (c.kind != Cond::Kind::value) return true;
  // A condition in parentheses.
  const Range r = c.range;
  if (c.collation.b < c.collation.e || r.e < r.b + 3 || pieces_[r.b].cat != Cat::open || pieceMatch_[r.b] != r.e - 1) return false;
  if (isWordPiece(pieces_[r.b + 1], "SELECT") || isWordPiece(pieces_[r.b + 1], "WITH") || isWordPiece(pieces_[r.b + 1], "CASE")) return false;
  bool condition = false;
  for (size_t k = r.b + 1; k + 1 < r.e; ++k) {
    if (pieces_[k].cat == Cat::open) {
      k = pieceMatch_[k];
    } else if (pieces_[k].cat == Cat::boundary) {
      if (!isValueOperator(pieces_[k])) return false;
      condition = condition || isTruthPiece(pieces_[k]);
    }
  }
  return condition && typeOf(r.b, r.e) == Type::truth;
}

auto DmlTranslator::meetsTruthValue(const Tree& tree, const Cond& node) const -> bool {
  bool truth = false;
  for (size_t n = 0; n < node.children.size(); ++n) {
    const Cond& side = tree[node.children[n]];
    if (side.kind == Cond::Kind::value && side.collation.b < side.collation.e) return false;
    const bool met = node.kind == Cond::Kind::between ? node.numeric[n] || n == 0 : true;
    if (met && node.wants[n] != Want::key && node.wants[n] != Want::compared) return false;
    // Only the left side of BETWEEN meets its bounds.
    if ((n == 0 || node.kind != Cond::Kind::between) && node.wants[n] == Want::key && isTruthNode(tree, node.children[n])) truth = true;
  }
  return truth;
}

auto DmlTranslator::renderTruthMeeting(const Tree& tree, const Cond& node, std::string& out) -> void {
  const int level = node.kind == Cond::Kind::compare && pieces_[node.op].text != "=" && pieces_[node.op].text != "<>" &&
                            pieces_[node.op].text != "!="
                        ? 5
                        : 4;
  auto side = [&](size_t n) {
    std::string text;
    const size_t child = node.children[n];
    const int parentLevel = n == 0 ? level : kNoLevel;
    if (node.wants[n] == Want::key && isTruthNode(tree, child)) {
      renderChild(tree, child, text, Want::column, parentLevel);
    } else if (node.kind == Cond::Kind::between && !node.numeric[n]) {
      renderChild(tree, child, text, node.wants[n], parentLevel);
    } else {
      renderTruthPlace(tree[child].range, node.wants[n], text);
    }
    return text;
  };
  const std::string no = node.negated ? "NOT " : "";
  switch (node.kind) {
    case Cond::Kind::is: return appendPiece(out, side(0) + " IS " + no + side(1));
    case Cond::Kind::between: return appendPiece(out, side(0) + " " + no + "BETWEEN " + side(1) + " AND " + side(2));
    default: return appendPiece(out, side(0) + " " + pieces_[node.op].text + " " + side(1));
  }
}

auto DmlTranslator::renderTruthPlace(Range r, Want want, std::string& out) -> void {
  if (std::optional<std::string> place = truthPlace(r)) return appendPiece(out, *place);
  std::string inner;
  renderSlice(r, inner, want);
  appendPiece(out, std::string(kTruthPlaceFunction) + "(" + inner + ")");
}

auto DmlTranslator::truthPlace(Range r) const -> std::optional<std::string> {
  if (typeOf(r.b, r.e) == Type::null) return "NULL";
  const std::optional<std::string> constant = canonicalConstant(r);
  if (!constant) return std::nullopt;
  const std::string text = unquoteText(*constant);
  const double place = hostdb::detail::truthPlace(compareNumberTexts(text, "0"), compareNumberTexts(text, "1"));
  return place == 0.5 ? std::string("0.5") : std::to_string(static_cast<int>(place));
}

auto DmlTranslator::treeDepth(const Tree& tree) -> size_t {
  // Each node stands after its children.
  std::vector<size_t> depth(tree.size(), 1);
  for (size_t n = 0; n < tree.size(); ++n) {
    for (size_t child : tree[n].children) depth[n] = std::max(depth[n], depth[child] + 1);
  }
  return tree.empty() ? 0 : depth.back();
}

auto DmlTranslator::renderChild(const Tree& tree, size_t node, std::string& out, Want want, int parentLevel) -> void {
  // A truth value is the integer 1 or 0, whose text is its canonical text.
  if (want == Want::text && isTruthNode(tree, node)) want = Want::column;
  if (tree[node].kind == Cond::Kind::value || want == Want::key || want == Want::text) return renderCondition(tree, node, out, want);
  if (parentLevel < kNoLevel && writtenLevel(tree, node) >= parentLevel) return renderCondition(tree, node, out, want);
  std::string inner;
  renderCondition(tree, node, inner, want);
  appendPiece(out, "(" + inner + ")");
}

auto DmlTranslator::appendJoined(const std::vector<std::string>& operands, std::string_view joiner, size_t b, size_t e, std::string& out) -> void {
  if (e - b <= kShortestGroup) {
    std::string joined;
    for (size_t n = b; n < e; ++n) {
      if (n > b) joined += joiner;
      joined += operands[n];
    }
    return sql::appendPiece(out, joined);
  }
  const size_t middle = b + (e - b) / 2;
  std::string left;
  appendJoined(operands, joiner, b, middle, left);
  std::string right;
  appendJoined(operands, joiner, middle, e, right);
  sql::appendPiece(out, "(" + left + ")" + std::string(joiner) + "(" + right + ")");
}

auto DmlTranslator::renderSplitIn(const Tree& tree, const Cond& node, std::string& out) -> void {
  const Range list = tree[node.children[1]].range;
  const std::vector<Want>& itemWants = itemWants_.at(list.b);
  std::vector<Range> items = arguments(list.b);
  std::string exact;
  std::string numeric;
  for (size_t k = 0; k < items.size(); ++k) {
    std::string& group = itemWants[k] == Want::value ? exact : numeric;
    if (!group.empty()) group += ", ";
    std::string item;
    renderSlice(items[k], item, itemWants[k]);
    group += item;
  }
  std::string asText;
  std::string asNumber;
  if (tree[node.children[0]].kind == Cond::Kind::value) {
    renderChild(tree, node.children[0], asText, Want::column);
    renderChild(tree, node.children[0], asNumber, Want::key);
  } else {
    std::string inner;
    renderCondition(tree, node.children[0], inner, Want::column);
    asText = "(" + inner + ")";
    asNumber = std::string(kNumberTextFunction) + "(" + inner + ")";
  }
  appendPiece(out, std::string(node.negated ? "NOT " : "") + "(" + asText + " IN (" + exact + ") OR " + asNumber + " IN (" + numeric + "))");
}

auto DmlTranslator::renderSlice(Range r, std::string& out, Want want) -> void {
  if (r.b == r.e || !renderFailure_.ok()) return;
  // A value of several slices (an item of an IN list): read as its own range. A run of
  // COLLATEs that arithmetic follows is part of its factor.
  for (size_t k = r.b; k < r.e; ++k) {
    size_t run = k;
    while (isCollation(run, r.e)) run += 2;
    if (pieces_[k].cat == Cat::open) {
      k = pieceMatch_[k];
    } else if (run > k && run < r.e && isArithmetic(pieces_[run])) {
      k = run;
    } else if (pieces_[k].cat == Cat::boundary) {
      std::string inner;
      renderRange(r.b, r.e, inner, Want::column);
      const bool keyed = want == Want::key || want == Want::text;
      return appendPiece(out, keyed ? std::string(kNumberTextFunction) + "(" + inner + ")" : "(" + inner + ")");
    }
  }
  if (want == Want::number) {
    if (!meetsAsNumber(r, typeOf(r.b, r.e))) return renderSlice(r, out, Want::value);
    std::string inner;
    renderChain(r.b, r.e, inner, Want::value);
    return appendPiece(out, std::string(kNumberOfFunction) + "(" + inner + ")");
  }
  if (want == Want::apart) {
    std::string inner;
    renderChain(r.b, r.e, inner, Want::value);
    std::string value = std::string(kNumberApartFunction) + "(" + inner + ")";
    // The column keeps the field's name, by which ORDER BY and an outer query know it.
    const bool aliased = r.e < pieces_.size() && isWordPiece(pieces_[r.e], "AS");
    if (!aliased && isLoneField(r.b, r.e)) value += " AS " + quoteName(pieces_[r.e - 1].name);
    return appendPiece(out, value);
  }
  if (want == Want::listed) {
    const std::vector<Want>& itemWants = itemWants_.at(r.b);
    std::vector<Range> items = arguments(r.b);
    std::string inner;
    for (size_t k = 0; k < items.size(); ++k) {
      if (k > 0) inner += ", ";
      std::string item;
      renderSlice(items[k], item, itemWants[k]);
      inner += item;
    }
    return appendPiece(out, "(" + inner + ")");
  }
  if (want == Want::key) {
    if (auto constant = canonicalConstant(r)) return appendPiece(out, *constant);
  }
  if (want == Want::keyEach || want == Want::comparedEach) {
    std::string inner;
    // The WITH query that reads a compound is written as it is; its values as wanted.
    size_t from = r.b + 1;
    const size_t select = inSubquerySelect(r);
    if (select != from && select != kNone) {
      renderRange(from, select, inner, Want::column);
      from = select;
    }
    // A "*" that brings a query's column is read as a WITH query whose one column is made
    // canonical, as the column would be.
    if (want == Want::keyEach && select == from && isLoneStar(select)) {
      renderRange(from, r.e - 1, inner, Want::column);
      const std::string value = internalName("ryx_value");
      const std::string values = internalName("ryx_values");
      appendPiece(out, "(WITH " + values + "(" + value + ") AS (" + inner + ") SELECT " + std::string(kNumberTextFunction) + "(" + value + ") FROM " +
                           values + ")");
      return;
    }
    renderRange(from, r.e - 1, inner, want == Want::keyEach ? Want::key : Want::compared);
    appendPiece(out, "(" + inner + ")");
    return;
  }
  bool keyed = want == Want::key || (want == Want::text && typeOf(r.b, r.e) == Type::number && !isNumberColumn(r.b, r.e));
  if (!keyed) return renderChain(r.b, r.e, out, want);
  std::string inner;
  renderChain(r.b, r.e, inner, isNumberColumn(r.b, r.e) ? Want::column : Want::value);
  appendPiece(out, std::string(kNumberTextFunction) + "(" + inner + ")");
}

auto DmlTranslator::renderExpr(size_t node, std::string& out, bool inArithmetic, Want want) -> void {
  std::vector<size_t> spine;  // the operators down the left operands, innermost last
  size_t n = node;
  while (exprs_[n].kind != Expr::Kind::factor) {
    spine.push_back(n);
    n = exprs_[n].left;
  }
  const Range first = exprs_[n].range;
  if (spine.empty()) return renderFactor(first.b, first.e, out, inArithmetic, want);
  // The chain down the left operands is one call of the host's operators over its operands
  // in order (kChainFunction), so that SQLite parses it no deeper however long it is; a
  // "%" is SQLite's own and ends the chain before it.
  std::vector<std::string> operands(1);
  std::string signs;
  renderFactor(first.b, first.e, operands.front(), true, want);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    const Expr x = exprs_[*it];  // rendering may parse further ranges, which moves the nodes
    std::string right;
    renderExpr(x.right, right, true, want);
    if (x.kind == Expr::Kind::modulo) {
      std::string left = chainCall(operands, signs);
      operands.assign(1, "(" + left + " % " + right + ")");
      signs.clear();
      continue;
    }
    signs += x.kind == Expr::Kind::add        ? '+'
             : x.kind == Expr::Kind::subtract ? '-'
             : x.kind == Expr::Kind::multiply ? '*'
             : x.kind == Expr::Kind::divide   ? '/'
                                              : '^';
    operands.push_back(std::move(right));
  }
  appendPiece(out, chainCall(operands, signs));
}

auto DmlTranslator::renderFactor(size_t b, size_t e, std::string& out, bool inArithmetic, Want want) -> void {
  // A factor's own COLLATE is written after the whole value (renderCondition).
  e = collatedEnd(b, e);
  auto wrapped = [&](std::string_view function, size_t from) {
    std::string inner;
    renderPlain(from, e, inner, Want::value);
    return std::string(function) + "(" + inner + ")";
  };
  // A sign before a number field: SQLite's own would read the field's text as a double.
  bool sign = b < e && (pieces_[b].cat == Cat::minus || pieces_[b].cat == Cat::plus);
  if (sign && isLoneField(b + 1, e) && typeOf(b + 1, e) == Type::number) {
    std::string value = wrapped(kNumberOfFunction, b + 1);
    appendPiece(out, pieces_[b].cat == Cat::minus ? std::string(kMultiplyFunction) + "(-1, " + value + ")" : value);
    return;
  }
  if (e == b + 1 && pieces_[b].target) return renderPlain(b, e, out, want);
  if (inArithmetic) {
    FieldType typed = factorType(b, e);
    if (isConverted(typed)) return appendPiece(out, wrapped(castFunction(typed), b));
    bool subquery = e >= b + 3 && pieces_[b].cat == Cat::open && pieceMatch_[b] == e - 1 && isWordPiece(pieces_[b + 1], "SELECT");
    if ((isLoneField(b, e) || subquery || isExtremeOfColumn(b, e)) && typeOf(b, e) == Type::number) {
      return appendPiece(out, wrapped(kNumberOfFunction, b));
    }
    return renderPlain(b, e, out, Want::value);
  }
  // MIN or MAX of one field answers one of its texts: the number it writes.
  if (isExtremeOfColumn(b, e) && typeOf(b, e) == Type::number) return appendPiece(out, wrapped(kNumberOfFunction, b));
  if (!isNumberColumn(b, e)) return renderPlain(b, e, out, want);
  std::string field;
  renderPlain(b, e, field, want);
  switch (want) {
    case Want::value: return appendPiece(out, std::string(kNumberOfFunction) + "(" + field + ")");
    case Want::compoundValue: {
      // The column keeps the field's name, by which ORDER BY and an outer query know it.
      bool aliased = e < pieces_.size() && isWordPiece(pieces_[e], "AS");
      std::string value = std::string(kNumberOfFunction) + "(" + field + ")";
      return appendPiece(out, aliased ? value : value + " AS " + quoteName(pieces_[e - 1].name));
    }
    // The column's own number order compares it, so that no COLLATE reaches the expression
    // round the comparison.
    case Want::compared: return appendPiece(out, field);
    default: return appendPiece(out, field);
  }
}

auto DmlTranslator::renderPlain(size_t b, size_t e, std::string& out, Want want) -> void {
  for (size_t i = b; i < e; ++i) {
    if (pieces_[i].cat != Cat::open) {
      appendPiece(out, pieces_[i].text);
      continue;
    }
    size_t close = pieceMatch_[i];
    std::string inner;
    if (i > b && isFunctionName(pieces_[i - 1])) {
      renderArguments(i - 1, inner);
    } else {
      bool passes = want == Want::value || want == Want::text || want == Want::key || want == Want::compared;
      renderRange(i + 1, close, inner, passes ? want : Want::column);
      // SQLite drops the mark of a long number wherever it keeps a row; beside texts it
      // would then be the text of its digits.
      if (isWordPiece(pieces_[i + 1], "CASE") && want != Want::text && want != Want::key && mixesNumbersAndTexts(i, close + 1)) {
        inner = std::string(kNumberKeptFunction) + "(" + inner + ")";
      }
    }
    appendPiece(out, "(" + inner + ")");
    i = close;
  }
}

auto DmlTranslator::renderArguments(size_t name, std::string& out) -> void {
  FunctionResult f = functionResult(name);
  std::vector<Range> args = arguments(name + 1);
  for (size_t k = 0; k < args.size(); ++k) {
    if (k > 0) out += ", ";
    Range a = args[k];
    Want want = Want::value;
    if (f.arguments == Arguments::texts || (f.arguments == Arguments::firstText && k == 0)) want = Want::text;
    if (f.arguments == Arguments::column) want = Want::column;
    if (f.arguments == Arguments::common && f.type == Type::text) want = Want::text;
    std::string arg;
    renderRange(a.b, a.e, arg, want);
    Type t = typeOf(a.b, a.e);
    // A value that answers numbers and texts may hold a long number kept apart from texts,
    // which SQLite's own NULLIF would compare by its bytes: NULLIF compares it as a number.
    const bool readNumber = equalWords(pieces_[name].text, "NULLIF") && mixesNumbersAndTexts(a.b, a.e);
    bool meetsNumber = f.arguments == Arguments::common && f.type == Type::number && (meetsAsNumber(a, t) || readNumber);
    out += meetsNumber ? std::string(kNumberOfFunction) + "(" + arg + ")" : arg;
  }
}

}  // namespace hostdb::detail::sql
