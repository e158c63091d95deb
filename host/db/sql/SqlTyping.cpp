// The typing pass of the translator (see DmlTranslator.h).
//
// Takes: the pieces, the queries, what each name stands for and the trees of values. Gives: each
// value's one type, found once from its parts (the arithmetic nodes, the arms of CASE, COALESCE,
// ... of their common type, a query's column), and on each node where two values meet (a
// comparison, IN, BETWEEN, LIKE, ANY and ALL) what each side becomes by the one comparison rule
// (sql::comparisonRule), as a Want for the render pass.
#include "db/sql/DmlTranslator.h"

namespace hostdb::detail::sql {

auto DmlTranslator::typeOfField(FieldType t) -> Type {
  switch (t) {
    case FieldType::text: return Type::text;
    case FieldType::number: return Type::number;
    case FieldType::date: return Type::date;
    case FieldType::time: return Type::time;
    case FieldType::timestamp: return Type::timestamp;
    case FieldType::container: return Type::container;
  }
  return Type::unknown;
}

auto DmlTranslator::typeOfBound(ValueKind kind) -> Type {
  switch (kind) {
    case ValueKind::empty: return Type::null;
    case ValueKind::text: return Type::text;
    case ValueKind::number: return Type::number;
    case ValueKind::date: return Type::date;
    case ValueKind::time: return Type::time;
    case ValueKind::timestamp: return Type::timestamp;
    case ValueKind::binary: return Type::container;
  }
  return Type::parameter;
}

auto DmlTranslator::columnType(size_t q, size_t c) const -> NameType {
  const size_t first = queries_[q].compound == kNone ? q : compounds_[queries_[q].compound].front();
  const std::uint64_t key = (static_cast<std::uint64_t>(first) << 32) | c;
  if (auto known = columnTypes_.find(key); known != columnTypes_.end()) return known->second;
  std::vector<Type> types;
  bool column = true;
  auto add = [&](size_t arm) {
    const std::vector<SelectItem>& items = selectItemsOf(queries_[arm].select);
    if (c >= items.size() || items[c].range.b >= items[c].range.e) {
      column = false;
      types.push_back(Type::unknown);
      return;
    }
    Range r = items[c].range;
    // A lone "*" (or "x.*") over a query in FROM brings that query's columns, of their types.
    if (const size_t from = items.size() == 1 ? starQuery(arm, r) : kNone; from != kNone) {
      const NameType brought = columnType(from, c);
      types.push_back(brought.type);
      column = column && brought.column;
      return;
    }
    types.push_back(typeOf(r.b, r.e));
    column = column && isNumberColumn(r.b, r.e);
  };
  if (queries_[q].compound == kNone) {
    add(q);
  } else {
    for (size_t arm : compounds_[queries_[q].compound]) add(arm);
  }
  Type type = types.size() == 1 ? types.front() : commonType(types);
  NameType result{type, column && type == Type::number};
  columnTypes_.emplace(key, result);
  return result;
}

auto DmlTranslator::starQuery(size_t q, Range r) const -> size_t {
  const Source* source = nullptr;
  if (r.e == r.b + 1 && pieces_[r.b].text == "*") {
    if (queries_[q].sources.size() == 1) source = &queries_[q].sources.front();
  } else if (r.e == r.b + 3 && pieces_[r.e - 1].text == "*" && pieces_[r.b + 1].text == "." && !pieces_[r.b].name.empty()) {
    source = sourceNamed(q, pieces_[r.b].name);
  }
  return source ? source->query : kNone;
}

auto DmlTranslator::isNumberColumn(size_t b, size_t e) const -> bool {
  if (!isLoneField(b, e)) return false;
  std::optional<NameType> t = nameTypeAt(e - 1);
  return t && t->type == Type::number && t->column;
}

auto DmlTranslator::isNumberLiteral(size_t b, size_t e) const -> bool {
  if (e != b + 1 || !pieces_[b].name.empty() || pieces_[b].text.empty()) return false;
  char c = pieces_[b].text.front();
  return (c >= '0' && c <= '9') || c == '.';
}

auto DmlTranslator::typeOf(size_t b, size_t e) const -> Type {
  if (b >= e) return Type::unknown;
  if (e == b + 1) return typeOfPiece(b);  // one piece: known at once
  const std::uint64_t key = rangeKey(b, e);
  if (auto parsed = exprAt_.find(key); parsed != exprAt_.end()) return exprType(parsed->second);
  if (auto known = types_.find(key); known != types_.end()) return known->second;
  // A range with a boundary at its own level is a truth value where one of them makes one. A
  // COLLATE and its name are part of the factor they follow.
  bool boundary = false;
  for (size_t k = b; k < e; ++k) {
    if (pieces_[k].cat == Cat::open) {
      k = pieceMatch_[k];
    } else if (isCollation(k, e)) {
      ++k;
    } else if (pieces_[k].cat == Cat::boundary) {
      boundary = true;
      if (isTruthPiece(pieces_[k])) {
        types_.emplace(key, Type::truth);
        return Type::truth;
      }
    }
  }
  if (boundary) {
    types_.emplace(key, Type::unknown);
    return Type::unknown;
  }
  return exprType(exprOf(b, e));
}

auto DmlTranslator::typeOfPiece(size_t i) const -> Type {
  const Piece& p = pieces_[i];
  if (p.cat == Cat::boundary) return isTruthPiece(p) ? Type::truth : Type::unknown;
  if (p.cat == Cat::plus || p.cat == Cat::minus) return Type::unknown;
  return operandType(i, i + 1);
}

auto DmlTranslator::exprType(size_t node) const -> Type {
  if (exprs_[node].type) return *exprs_[node].type;
  std::vector<size_t> spine;  // the operators down the left operands, each waiting for its left's type
  size_t n = node;
  while (!exprs_[n].type && exprs_[n].kind != Expr::Kind::factor) {
    spine.push_back(n);
    n = exprs_[n].left;
  }
  Type type = exprs_[n].type ? *exprs_[n].type : factorType(exprs_[n].range);
  exprs_[n].type = type;
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    const Expr x = exprs_[*it];
    // "*", "/", "%" and "^" compute numbers.
    if (x.kind == Expr::Kind::add || x.kind == Expr::Kind::subtract) {
      type = additiveType(type, exprType(x.right), x.kind == Expr::Kind::subtract);
    } else {
      type = Type::number;
    }
    exprs_[*it].type = type;
  }
  return type;
}

auto DmlTranslator::factorType(Range r) const -> Type {
  r.e = collatedEnd(r.b, r.e);
  size_t first = r.b;
  while (first < r.e && (pieces_[first].cat == Cat::plus || pieces_[first].cat == Cat::minus)) ++first;
  if (first == r.e) return Type::unknown;
  return first > r.b ? typeOf(first, r.e) : operandType(first, r.e);
}

auto DmlTranslator::operandType(size_t b, size_t e) const -> Type {
  const Piece& first = pieces_[b];
  if (e == b + 1) {
    if (first.typed != FieldType::text) return typeOfField(first.typed);
    if (!first.name.empty()) {
      if (first.text.front() != '"' && equalWords(first.name, "NULL")) return Type::null;
      std::optional<NameType> t = nameTypeAt(b);
      return t ? t->type : Type::unknown;
    }
    std::string_view s = first.text;
    if (first.bound) return typeOfBound(*first.bound);
    if (s.starts_with(kArgumentFunction)) return Type::parameter;
    if (s.starts_with(kNumberOfFunction) || isNumberLiteral(b, e)) return Type::number;
    if (s.starts_with("'") || s == "ryx_timeval()" || s == "ryx_username()") return Type::text;
    return Type::unknown;
  }
  if (isLoneField(b, e)) {
    std::optional<NameType> t = nameTypeAt(e - 1);
    return t ? t->type : Type::unknown;
  }
  if (first.cat == Cat::open && pieceMatch_[b] == e - 1 && b + 1 < e - 1) {
    if (isWordPiece(pieces_[b + 1], "SELECT")) return queryColumnType(b + 1);
    // A query read from a WITH query of its own (ANY and ALL, IN over a compound).
    if (const size_t select = inSubquerySelect({b, e}); select != kNone) return queryColumnType(select);
    if (isWordPiece(pieces_[b + 1], "CASE")) return caseType(b + 1, e - 1);
    return typeOf(b + 1, e - 1);
  }
  if (e >= b + 3 && isFunctionName(first) && pieces_[b + 1].cat == Cat::open && pieceMatch_[b + 1] == e - 1) {
    return functionResult(b).type;
  }
  return Type::unknown;
}

auto DmlTranslator::caseArms(size_t b, size_t e) const -> std::vector<Range> {
  std::vector<Range> arms;
  size_t start = kNone;
  for (size_t k = b; k <= e; ++k) {
    if (k < e && pieces_[k].cat == Cat::open) {
      k = pieceMatch_[k];
      continue;
    }
    // An arm runs to the CASE's next word: a condition's boundaries are within it.
    if (k < e && !isCaseWord(pieces_[k])) continue;
    if (start != kNone) arms.push_back({start, k});
    start = k < e && (isWordPiece(pieces_[k], "THEN") || isWordPiece(pieces_[k], "ELSE")) ? k + 1 : kNone;
  }
  return arms;
}

auto DmlTranslator::caseType(size_t b, size_t e) const -> Type {
  std::vector<Type> types;
  for (Range arm : caseArms(b, e)) types.push_back(comparedWithNumber(arm, b, e) ? Type::number : typeOf(arm.b, arm.e));
  return commonType(types);
}

auto DmlTranslator::comparedWithNumber(Range arm, size_t b, size_t e) const -> bool {
  if (!isLoneField(arm.b, arm.e)) return false;
  auto same = [&](Range r) {
    if (r.e - r.b != arm.e - arm.b) return false;
    for (size_t k = 0; k < r.e - r.b; ++k) {
      if (pieces_[r.b + k].text != pieces_[arm.b + k].text) return false;
    }
    return true;
  };
  // CASE V WHEN W compares V with each W; V, from after CASE up to its first WHEN.
  Range operand{b + 1, b + 1};
  while (operand.e < e && !isWordPiece(pieces_[operand.e], "WHEN")) {
    operand.e = pieces_[operand.e].cat == Cat::open ? pieceMatch_[operand.e] + 1 : operand.e + 1;
  }
  if (operand.e >= e) operand.e = operand.b;
  // Each WHEN's condition, from after WHEN up to its THEN, at the CASE's own level.
  size_t when = kNone;
  for (size_t k = b; k < e; ++k) {
    if (pieces_[k].cat == Cat::open) {
      k = pieceMatch_[k];
    } else if (isWordPiece(pieces_[k], "WHEN")) {
      when = k + 1;
    } else if (isWordPiece(pieces_[k], "THEN") && when != kNone) {
      // A condition that is one comparison of the arm's value with another value, each in
      // parentheses or not, as SQLite drops them.
      Range condition = unwrapped({when, k});
      size_t op = kNone;
      for (size_t j = condition.b; j < condition.e; ++j) {
        if (pieces_[j].cat == Cat::open) {
          j = pieceMatch_[j];
        } else if (pieces_[j].cat == Cat::boundary) {
          op = op == kNone && isComparison(pieces_[j]) ? j : kNone - 1;
        }
      }
      if (operand.b < operand.e || (op < condition.e && op > condition.b)) {
        const Range left = operand.b < operand.e ? unwrapped(operand) : unwrapped({condition.b, op});
        const Range right = operand.b < operand.e ? condition : unwrapped({op + 1, condition.e});
        const Range* other = same(left) ? &right : same(right) ? &left : nullptr;
        if (other && other->b < other->e) {
          const sql::Meeting m = sql::comparisonRule({typeOf(arm.b, arm.e), isNumberColumn(arm.b, arm.e)},
                                                     {typeOf(other->b, other->e), isNumberColumn(other->b, other->e)},
                                                     sql::Comparison::equality);
          if (m.left != sql::Side::asIs && typeOf(other->b, other->e) == Type::number) return true;
        }
      }
      when = kNone;
    }
  }
  return false;
}

auto DmlTranslator::arguments(size_t open) const -> std::vector<Range> {
  std::vector<Range> args;
  size_t close = pieceMatch_[open];
  size_t start = open + 1;
  for (size_t k = open + 1; k <= close; ++k) {
    if (k < close && pieces_[k].cat == Cat::open) {
      k = pieceMatch_[k];
    } else if (k == close || (pieces_[k].cat == Cat::boundary && pieces_[k].text == ",")) {
      if (k > start || !args.empty() || k < close) args.push_back({start, k});
      start = k + 1;
    }
  }
  return args;
}

auto DmlTranslator::functionResult(size_t name) const -> FunctionResult {
  static const std::pair<std::string_view, FunctionResult> kFunctions[] = {
      {"upper", {Type::text, Arguments::texts}},       {"lower", {Type::text, Arguments::texts}},
      {"trim", {Type::text, Arguments::texts}},        {"ltrim", {Type::text, Arguments::texts}},
      {"rtrim", {Type::text, Arguments::texts}},       {"replace", {Type::text, Arguments::texts}},
      {"length", {Type::number, Arguments::texts}},    {"char_length", {Type::number, Arguments::texts}},
      {"character_length", {Type::number, Arguments::texts}}, {"instr", {Type::number, Arguments::texts}},
      {"position", {Type::number, Arguments::texts}},  {"substr", {Type::text, Arguments::firstText}},
      {"substring", {Type::text, Arguments::firstText}}, {"ryx_left", {Type::text, Arguments::firstText}},
      {"ryx_right", {Type::text, Arguments::firstText}}, {"strval", {Type::text, Arguments::values}},
      {"ryx_strval_truth", {Type::text, Arguments::values}}, {"chr", {Type::text, Arguments::values}},
      {"space", {Type::text, Arguments::values}},      {"dayname", {Type::text, Arguments::values}},
      {"monthname", {Type::text, Arguments::values}},  {"count", {Type::number, Arguments::column}},
      {"sum", {Type::number, Arguments::column}},      {"avg", {Type::number, Arguments::column}},
      {"dateval", {Type::date, Arguments::values}},    {"timestampval", {Type::timestamp, Arguments::values}},
      {"coalesce", {Type::unknown, Arguments::common}}, {"ifnull", {Type::unknown, Arguments::common}},
      {"nullif", {Type::unknown, Arguments::common}},
  };
  static constexpr std::string_view kNumberFunctions[] = {
      "abs", "round", "ceil", "ceiling", "floor", "trunc", "int", "sign", "mod", "sqrt", "exp", "ln", "log", "log10",
      "log2", "power", "pow", "numval", "year", "month", "day", "hour", "minute", "second", "dayofweek", "pi",
      "deg", "degrees", "radians", "sin", "cos", "tan", "cot", "asin", "acos", "atan", "atan2", "ryx_pow"};
  // A text field keeps a number as its canonical text.
  if (pieces_[name].storesText) return {Type::text, Arguments::texts};
  const std::string& f = pieces_[name].text;
  for (FieldType t : {FieldType::text, FieldType::number, FieldType::date, FieldType::time, FieldType::timestamp}) {
    if (f == castFunction(t)) return {typeOfField(t), Arguments::column};
  }
  if (f == kStoreNumberFunction) return {Type::number, Arguments::column};
  for (std::string_view n : kNumberFunctions) {
    if (equalWords(f, n)) return {Type::number, Arguments::values};
  }
  bool extreme = equalWords(f, "MIN") || equalWords(f, "MAX");
  FunctionResult result;
  for (const auto& [n, r] : kFunctions) {
    if (equalWords(f, n)) result = r;
  }
  if (!extreme && result.arguments != Arguments::common) return result;
  std::vector<Range> args = arguments(name + 1);
  // MIN and MAX of one value are the aggregates, which read the column.
  if (extreme && args.size() == 1) return {typeOf(args[0].b, args[0].e), Arguments::column};
  std::vector<Type> types;
  for (Range a : args) types.push_back(typeOf(a.b, a.e));
  return {commonType(types), Arguments::common};
}

auto DmlTranslator::sliceWants(size_t b, size_t e, const std::vector<Range>& slices, const std::vector<size_t>& after, Want want) -> std::vector<Want> {
  std::vector<Want> wants(slices.size(), want);
  const bool query = b < e && isWordPiece(pieces_[b], "SELECT");
  const bool caseRange = b < e && isWordPiece(pieces_[b], "CASE");
  const bool caseOperand = caseRange && slices.size() > 1 && slices[1].b < slices[1].e;
  // The arms meet the CASE's common type as the values of COALESCE meet it.
  Want arms = Want::value;
  if (caseRange) {
    const Type common = caseType(b, e);
    arms = common == Type::text ? Want::text : common == Type::number ? Want::number : Want::value;
  }
  bool inList = false;
  size_t select = kNone;
  size_t item = 0;
  for (size_t k = 0; k < slices.size(); ++k) {
    const Piece* before = k > 0 ? &pieces_[after[k - 1]] : nullptr;
    if (before && isWordPiece(*before, "AS")) {
      wants[k] = Want::column;
      continue;
    }
    if (caseRange) {
      wants[k] = Want::column;
      if (before && (isWordPiece(*before, "THEN") || isWordPiece(*before, "ELSE"))) wants[k] = arms;
      if (before && caseOperand && (isWordPiece(*before, "CASE") || isWordPiece(*before, "WHEN"))) wants[k] = Want::compared;
      continue;
    }
    if (!query || !before) continue;
    if (isWordPiece(*before, "SELECT")) {
      inList = true;
      select = after[k - 1];
      item = 0;
    } else if (isWordPiece(*before, "FROM")) {
      inList = false;
    } else if (inList && before->text == ",") {
      ++item;
    }
    if (!inList) {
      wants[k] = Want::column;
    } else if (want == Want::column && pieces_[select].compound) {
      wants[k] = compoundColumnWant(select, item);
    }
  }
  if (query && !slices.empty()) wants[0] = Want::column;
  return wants;
}

auto DmlTranslator::compoundColumnWant(size_t select, size_t item) const -> Want {
  const size_t q = pieces_[select].query;
  if (queries_[q].compound == kNone) return Want::column;
  if (columnType(q, item).column) return Want::column;
  if (!numbersMeetTexts(q, item) || itemType(q, item) != Type::number) return Want::compoundValue;
  // A value that answers texts too already keeps its long numbers apart, and its texts are texts.
  const std::vector<SelectItem>& items = selectItemsOf(queries_[q].select);
  return mixesNumbersAndTexts(items[item].range.b, items[item].range.e) ? Want::compoundValue : Want::apart;
}

auto DmlTranslator::mixesNumbersAndTexts(size_t b, size_t e, size_t depth) const -> bool {
  constexpr size_t kMaxDepth = 64;  // past it, a name that leads back to itself
  if (b >= e || depth > kMaxDepth || typeOf(b, e) != Type::number) return false;
  const Piece& first = pieces_[b];
  if (first.cat == Cat::open && pieceMatch_[b] == e - 1 && b + 1 < e - 1) {
    if (isWordPiece(pieces_[b + 1], "SELECT")) return columnMixes(pieces_[b + 1].query, 0, depth + 1);
    if (!isWordPiece(pieces_[b + 1], "CASE")) return mixesNumbersAndTexts(b + 1, e - 1, depth + 1);
    // Each arm meets the number type as a value of COALESCE does (renderSlice).
    for (Range arm : caseArms(b + 1, e - 1)) {
      if (!isLoneField(arm.b, arm.e) && mixesNumbersAndTexts(arm.b, arm.e, depth + 1)) return true;
    }
    return false;
  }
  if (e >= b + 3 && isFunctionName(first) && pieces_[b + 1].cat == Cat::open && pieceMatch_[b + 1] == e - 1) {
    if (functionResult(b).arguments != Arguments::common) return false;
    // A column named alone meets the call's number type as a number (renderArguments).
    for (Range a : arguments(b + 1)) {
      if (!isLoneField(a.b, a.e) && mixesNumbersAndTexts(a.b, a.e, depth + 1)) return true;
    }
    return false;
  }
  if (!isLoneField(b, e) || pieces_[e - 1].columnOf != kNone) return false;
  const std::optional<Named> named = namedAt(e - 1);
  if (!named || named->field) return false;
  if (named->listed) {
    const Range r = selectItemsOf(queries_[named->query].select)[named->column].range;
    return mixesNumbersAndTexts(r.b, r.e, depth + 1);
  }
  return columnMixes(named->query, named->column, depth + 1);
}

auto DmlTranslator::columnMixes(size_t q, size_t c, size_t depth) const -> bool {
  if (queries_[q].compound != kNone && numbersMeetTexts(q, c)) return true;
  const std::vector<size_t> single{q};
  for (size_t arm : queries_[q].compound == kNone ? single : compounds_[queries_[q].compound]) {
    const std::vector<SelectItem>& items = selectItemsOf(queries_[arm].select);
    if (c < items.size() && mixesNumbersAndTexts(items[c].range.b, items[c].range.e, depth)) return true;
  }
  return false;
}

auto DmlTranslator::numbersMeetTexts(size_t q, size_t c) const -> bool {
  bool numbers = false;
  bool others = false;
  for (size_t arm : compounds_[queries_[q].compound]) {
    const Type t = itemType(arm, c);
    numbers = numbers || t == Type::number;
    others = others || (t != Type::number && t != Type::null);
  }
  return numbers && others;
}

auto DmlTranslator::operandOf(const Tree& tree, size_t node) const -> sql::Operand {
  const Cond& c = tree[node];
  if (c.kind == Cond::Kind::any || c.kind == Cond::Kind::all) {
    // Each value of the subquery meets the left side as the subquery's one column.
    const size_t value = valuesColumn(tree[c.children[0]].range);
    return {typeOf(value, value + 1), isNumberColumn(value, value + 1)};
  }
  if (c.kind != Cond::Kind::value) return {Type::truth, false};
  return {typeOf(c.range.b, c.range.e), isNumberColumn(c.range.b, c.range.e)};
}

auto DmlTranslator::collates(Range r, Want want) const -> bool {
  if (numberValue_ || metAsNumber(want)) return false;
  // A number written alone may be a column's place, in ORDER BY and GROUP BY.
  if (isNumberLiteral(r.b, r.e)) return true;
  const Type type = typeOf(r.b, r.e);
  return type != Type::number && type != Type::truth;
}

auto DmlTranslator::carriedCollation(Range r) const -> Range {
  if (!collated_) return {0, 0};  // most statements: no value to read through
  // The name of the last of the COLLATEs from k on, at the level of r; none where none is there.
  auto run = [&](size_t k) {
    Range name{0, 0};
    for (; isCollation(k, r.e); k += 2) name = {k + 1, k + 2};
    return name;
  };
  for (size_t k = r.b; k < r.e; ++k) {
    const Piece& p = pieces_[k];
    if (isCollation(k, r.e)) return run(k);  // after a word that ends a value of its own (END)
    if (p.cat != Cat::open && p.cat != Cat::operand) continue;
    // A call's name is followed by its arguments, which the next step reads.
    if (p.cat == Cat::operand && k + 1 < r.e && pieces_[k + 1].cat == Cat::open) continue;
    const size_t end = p.cat == Cat::open ? pieceMatch_[k] + 1 : k + 1;
    if (const Range name = run(end); name.b < name.e) return name;
    // A query's value brings no collation of its own out of its parentheses.
    if (p.cat == Cat::open && !opensQuery(k)) {
      if (const Range name = carriedCollation({k + 1, end - 1}); name.b < name.e) return name;
    }
    k = end - 1;
  }
  return {0, 0};
}

auto DmlTranslator::wantOf(sql::Side side) -> Want {
  switch (side) {
    case sql::Side::asIs: return Want::column;
    case sql::Side::text: return Want::text;
    case sql::Side::field: return Want::compared;
    case sql::Side::canonical: return Want::key;
  }
  return Want::column;
}

auto DmlTranslator::meet(Tree& tree) -> void {
  for (Cond& node : tree) {
    switch (node.kind) {
      case Cond::Kind::like: {
        const sql::Meeting m = sql::comparisonRule(operandOf(tree, node.children[0]), operandOf(tree, node.children[1]), sql::Comparison::like);
        node.wants[0] = wantOf(m.left);
        node.wants[1] = wantOf(m.right);
        break;
      }
      case Cond::Kind::in: {
        const sql::Operand left = operandOf(tree, node.children[0]);
        const Range r = tree[node.children[1]].range;
        if (pieces_[r.b].cat != Cat::open || pieceMatch_[r.b] != r.e - 1) break;
        const size_t select = inSubquerySelect(r);
        if (select != kNone) {
          // An IN subquery meets the left side with its one column.
          if (selectItemsOf(select).size() != 1) break;
          const Piece& value = pieces_[select + 1];
          NameType column = value.columnOf != kNone ? columnType(value.columnOf, 0) : columnType(pieces_[select].query, 0);
          const sql::Meeting m = sql::comparisonRule(left, {column.type, column.column}, sql::Comparison::equality);
          if (m.left == sql::Side::asIs) break;
          node.wants[0] = wantOf(m.left);
          node.wants[1] = m.right == sql::Side::field ? Want::comparedEach : Want::keyEach;
          break;
        }
        // Each value of the list meets the left side by itself, as its equality would.
        std::vector<Want> itemWants;
        bool anyNumeric = false;
        bool anyExact = false;
        sql::Side leftSide = sql::Side::asIs;
        for (Range item : arguments(r.b)) {
          const sql::Meeting m = sql::comparisonRule(left, {typeOf(item.b, item.e), isNumberColumn(item.b, item.e)}, sql::Comparison::equality);
          const bool meetsAsNumber = m.left != sql::Side::asIs;
          if (meetsAsNumber) leftSide = m.left;
          anyNumeric = anyNumeric || meetsAsNumber;
          anyExact = anyExact || !meetsAsNumber;
          itemWants.push_back(m.right == sql::Side::asIs ? Want::value : wantOf(m.right));
        }
        if (!anyNumeric) break;
        if (leftSide == sql::Side::field) {
          node.wants[0] = Want::compared;
        } else if (anyExact) {
          // A text met by some values as a number and by others as a text: two IN lists.
          node.split = true;
        } else {
          node.wants[0] = Want::key;
        }
        itemWants_[r.b] = std::move(itemWants);
        node.wants[1] = Want::listed;
        break;
      }
      case Cond::Kind::is: {
        // IS is "=" that finds NULL equal to NULL: two values meet as they meet in "=", and IS
        // NULL stays as it is written.
        const sql::Operand left = operandOf(tree, node.children[0]);
        const sql::Operand right = operandOf(tree, node.children[1]);
        if (left.type == Type::null || right.type == Type::null) break;
        const sql::Meeting m = sql::comparisonRule(left, right, sql::Comparison::equality);
        node.wants[0] = wantOf(m.left);
        node.wants[1] = wantOf(m.right);
        break;
      }
      case Cond::Kind::compare:
      case Cond::Kind::between: {
        // SET "Field" = value names the field it writes, which is no value to meet.
        const Cond& left = tree[node.children[0]];
        if (left.kind == Cond::Kind::value && left.range.e == left.range.b + 1 && pieces_[left.range.b].target) break;
        const bool between = node.kind == Cond::Kind::between;
        const std::string_view op = pieces_[node.op].text;
        // BETWEEN is its two comparisons: each bound meets the left side by itself.
        const sql::Comparison comparison = between                          ? sql::Comparison::bound
                                           : op == "=" || op == "<>" || op == "!=" ? sql::Comparison::equality
                                                                                   : sql::Comparison::order;
        const sql::Operand leftOperand = operandOf(tree, node.children[0]);
        for (size_t n = 1; n < node.children.size(); ++n) {
          const sql::Meeting m = sql::comparisonRule(leftOperand, operandOf(tree, node.children[n]), comparison);
          if (m.left == sql::Side::asIs) continue;
          node.numeric[n] = true;
          node.wants[0] = wantOf(m.left);
          node.wants[n] = wantOf(m.right);
          // Equal numbers are equal canonical texts; their sizes are compared by number order.
          node.byOrder = node.byOrder || m.numberOrder;
        }
        break;
      }
      default: break;
    }
  }
}

auto DmlTranslator::factorType(size_t b, size_t e) const -> FieldType {
  if (e == b + 1 && pieces_[b].typed != FieldType::text) return pieces_[b].typed;
  if (e == b + 1 && pieces_[b].bound) return boundFieldType(*pieces_[b].bound);
  if (!isLoneField(b, e)) return FieldType::text;
  switch (typeOf(b, e)) {
    case Type::date: return FieldType::date;
    case Type::time: return FieldType::time;
    case Type::timestamp: return FieldType::timestamp;
    default: return FieldType::text;
  }
}

auto DmlTranslator::isExtremeOfColumn(size_t b, size_t e) const -> bool {
  if (e < b + 4 || !(equalWords(pieces_[b].text, "MIN") || equalWords(pieces_[b].text, "MAX"))) return false;
  if (pieces_[b + 1].cat != Cat::open || pieceMatch_[b + 1] != e - 1) return false;
  return isNumberColumn(b + 2, e - 1);
}

}  // namespace hostdb::detail::sql
