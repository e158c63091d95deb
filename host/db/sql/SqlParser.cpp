// The parser pass of the translator (see DmlTranslator.h).
//
// Takes: the statement's tokens. Gives: its pieces, each classed by the part it plays in a value
// and knowing its query, the tree of its queries with their FROM items, the compounds, and the
// places later passes need (ROWMODID, FETCH FIRST ... PERCENT and WITH TIES); or the syntax
// error 8310 for a form the host refuses. Typed literals, casts, the clock words and the values
// written into fields become the host's functions here. Where SQLite groups a run otherwise than
// by the precedence table alone (a test for NULL written after its value, EXISTS beside
// arithmetic), the group is put in parentheses here; a "+" within a run of signs is left out.
#include <unordered_map>
#include <unordered_set>

#include "db/sql/DmlTranslator.h"

namespace hostdb::detail::sql {

namespace {

// A table's name or alias as written: a name that is no word of the statement's own.
bool endsName(const Token& t) {
  return t.kind == TokenKind::quotedIdentifier || (t.kind == TokenKind::identifier && !isBoundaryWord(t.text));
}
bool endsValue(const Token& t) {
  return endsName(t) || isWord(t, "END") || isWord(t, "NULL") || isSymbol(t, ")") || t.kind == TokenKind::string ||
         t.kind == TokenKind::number || t.kind == TokenKind::parameter;
}
bool startsValue(const Token& t) {
  return endsName(t) || isWord(t, "CASE") || isWord(t, "NOT") || isWord(t, "NULL") || isSymbol(t, "(") ||
         isSymbol(t, "-") || isSymbol(t, "+") || t.kind == TokenKind::string || t.kind == TokenKind::number ||
         t.kind == TokenKind::parameter;
}

// Words that take a value after them: a value may start right after each.
constexpr std::string_view kValueWords[] = {"ALL", "AND", "BETWEEN", "BY",   "CASE",   "DISTINCT", "ELSE", "ESCAPE", "HAVING",
                                            "IS",  "LIKE", "ON",     "OR",   "SELECT", "THEN",     "WHEN", "WHERE"};

// Whether a value may start right after token i, where `here` tells whether one could at i. A
// NOT where a value may start takes one; after a value it begins NOT IN, NOT LIKE, NOT BETWEEN
// or NOT NULL. A "*" after no value is a query's "*".
bool valueMayFollow(const std::vector<Token>& tokens, size_t i, bool here) {
  const Token& t = tokens[i];
  if (t.kind == TokenKind::identifier) return isWord(t, "NOT") ? here : isOneOf(t, kValueWords);
  if (t.kind != TokenKind::symbol || isSymbol(t, ")") || isSymbol(t, ".")) return false;
  if (isSymbol(t, "*")) return i > 0 && endsValue(tokens[i - 1]);
  return true;
}

// A word that begins a value, a query or a CASE's condition where a value may start, a "(" after
// it included: read as that word, never as a function's name.
bool beginsValue(const Token& t) {
  for (std::string_view w : {"ALL", "CASE", "DISTINCT", "EXISTS", "NOT", "SELECT", "WHEN"}) {
    if (isWord(t, w)) return true;
  }
  return false;
}

bool isArithmeticSign(const Token& t) {
  for (std::string_view op : {"+", "-", "*", "/", "%", "^", "**"}) {
    if (isSymbol(t, op)) return true;
  }
  return false;
}

// The token after a value that ends at k, past the COLLATEs after it, which bind tighter than
// any operator: the operator that takes the value, if any.
size_t afterCollations(const std::vector<Token>& tokens, size_t k, size_t e) {
  while (k + 1 < e && isWord(tokens[k], "COLLATE")) k += 2;
  return k;
}

// The tokens of a test for NULL written after its value at k: 1 for ISNULL and NOTNULL, 2 for
// NOT NULL; 0 for none.
size_t postfixNullAt(const std::vector<Token>& tokens, size_t b, size_t k, size_t e) {
  const Token& t = tokens[k];
  if ((isWord(t, "ISNULL") || isWord(t, "NOTNULL")) && !(k + 1 < e && isSymbol(tokens[k + 1], "("))) return 1;
  if (isWord(t, "NOT") && k > b && k + 1 < e && isWord(tokens[k + 1], "NULL") && endsValue(tokens[k - 1])) return 2;
  return 0;
}

// A token after such a test that binds tighter than the test, and would take its NULL for an
// operand: "<", ">", "<=", ">=", arithmetic, COLLATE. What binds as the test does ("=", IS, IN,
// LIKE, BETWEEN, NOT, another test) takes the test before it from the left as it stands, flat.
bool takesTestBefore(const Token& t) {
  if (t.kind == TokenKind::symbol) {
    for (std::string_view s : {",", ";", "(", ")", "=", "==", "<>", "!="}) {
      if (isSymbol(t, s)) return false;
    }
    return true;
  }
  return isWord(t, "COLLATE") || isWord(t, "ESCAPE");
}

// A token that stands within a value of "=" 's level or tighter, where the value of such a test
// reaches back over it; the words whose reading turns on what is round them are not among them.
bool withinTestedValue(const Token& t) {
  if (t.kind == TokenKind::symbol) return !isSymbol(t, ",") && !isSymbol(t, ";") && !isSymbol(t, "(");
  if (t.kind != TokenKind::identifier || !isBoundaryWord(t.text)) return true;
  for (std::string_view w : {"IS", "IN", "LIKE", "ESCAPE", "COLLATE", "EXISTS"}) {
    if (isWord(t, w)) return true;
  }
  return false;
}

// x ISNULL, x NOTNULL and x NOT NULL test the value before them at once, as far back as that
// value reaches at "=" 's level (to an AND or OR, a NOT before a value, a BETWEEN whose low bound
// it is, a clause's word or the start of the level): "x ISNULL < 1" is (x ISNULL) < 1, and
// "a = b ISNULL" is (a = b) ISNULL. Where an operator follows the test, the value and its test
// go in parentheses, read as one operand from there on.
struct PostfixNulls {
  std::unordered_map<size_t, size_t> opens;  // the first token of a tested value: how many such values start there
  std::unordered_set<size_t> tests;          // the first token of each test so read
  size_t tooDeep = kNone;                    // a test whose parentheses would nest past kMaxNesting
};

PostfixNulls postfixNulls(const std::vector<Token>& tokens, const std::vector<size_t>& match, const std::vector<size_t>& caseEnd,
                          const std::vector<bool>& calls, size_t parentheses, size_t b, size_t e) {
  PostfixNulls found;
  std::unordered_map<size_t, size_t> caseOf;  // the END of each CASE of the level: its CASE
  std::unordered_set<size_t> betweenAnd;      // each AND of the level that ends a BETWEEN's low bound
  struct Tested {
    size_t start;  // where its value starts
    size_t depth;  // the tests' parentheses round its test, its own among them
  };
  std::unordered_map<size_t, Tested> startOf;  // the last token of each test so read
  size_t betweens = 0;                         // BETWEENs whose AND is still to come
  for (size_t k = b; k < e; ++k) {
    const Token& t = tokens[k];
    if (isSymbol(t, "(")) {
      k = match[k];
      continue;
    }
    if (isWord(t, "CASE") && caseEnd[k] != kNone && caseEnd[k] < e) {
      caseOf[caseEnd[k]] = k;
      k = caseEnd[k];
      continue;
    }
    if (isWord(t, "BETWEEN")) {
      ++betweens;
    } else if (isWord(t, "AND") && betweens > 0) {
      betweenAnd.insert(k);
      --betweens;
    }
    const size_t length = postfixNullAt(tokens, b, k, e);
    if (length == 0) continue;
    const size_t last = k + length - 1;
    if (last + 1 >= e || !takesTestBefore(tokens[last + 1])) {
      k = last;
      continue;
    }
    size_t start = k;
    size_t depth = 1;
    size_t ands = 0;  // the ANDs of BETWEENs passed, whose BETWEEN is further back
    while (start > b) {
      const Token& before = tokens[start - 1];
      if (isSymbol(before, ")")) {
        start = match[start - 1];
      } else if (auto c = caseOf.find(start - 1); c != caseOf.end()) {
        start = c->second;
      } else if (auto tested = startOf.find(start - 1); tested != startOf.end()) {
        start = tested->second.start;
        depth = std::max(depth, tested->second.depth + 1);
      } else if (calls[start - 1]) {
        --start;  // the name of the function whose arguments were passed
      } else if (isWord(before, "AND")) {
        if (betweenAnd.count(start - 1) == 0) break;
        ++ands;
        --start;
      } else if (isWord(before, "BETWEEN")) {
        if (ands == 0) break;
        --ands;
        --start;
      } else if (isWord(before, "NOT")) {
        // NOT IN, NOT LIKE, NOT BETWEEN, NOT NULL and IS NOT are within the value; a NOT before
        // a value takes the test.
        if (start - 1 == b || !(endsValue(tokens[start - 2]) || isWord(tokens[start - 2], "IS"))) break;
        --start;
      } else if (isWord(before, "ALL") && isSymbol(tokens[start], "(")) {
        --start;
      } else if (withinTestedValue(before)) {
        --start;
      } else {
        break;
      }
    }
    if (parentheses + depth >= kMaxNesting) {
      found.tooDeep = k;
      return found;
    }
    startOf[last] = {start, depth};
    ++found.opens[start];
    found.tests.insert(k);
    k = last;
  }
  return found;
}

}  // namespace

auto DmlTranslator::matchParentheses() -> Status {
  match_.assign(tokens_.size(), 0);
  parameterNumber_.assign(tokens_.size(), 0);
  depth_.assign(tokens_.size(), 0);
  caseEnd_.assign(tokens_.size(), kNone);
  size_t parameters = 0;
  size_t longestInternal = 0;
  for (const Token& t : tokens_) {
    std::string_view name = t.kind == TokenKind::quotedIdentifier ? std::string_view(t.value) : t.text;
    if (isName(t) && isInternalName(name)) longestInternal = std::max(longestInternal, name.size());
  }
  // Longer than any such name: none can be one of the translation's own.
  if (longestInternal > 0) internalSuffix_ = "_" + std::string(longestInternal, '0');
  std::vector<size_t> open;
  std::vector<size_t> cases;  // CASE words not yet ended, each within the parentheses open at it
  size_t signs = 0;  // the signs in a row before the token: each is an operator over the rest
  for (size_t i = 0; i < tokens_.size(); ++i) {
    if (tokens_[i].kind == TokenKind::parameter) parameterNumber_[i] = ++parameters;
    signs = isSymbol(tokens_[i], "-") || isSymbol(tokens_[i], "+") || isWord(tokens_[i], "NOT") ? signs + 1 : 0;
    if (signs + open.size() >= kMaxNesting) return syntaxError(sql_, tokens_, i, "The statement is nested too deeply");
    depth_[i] = open.size();
    if (isSymbol(tokens_[i], "(")) {
      if (open.size() + cases.size() >= kMaxNesting) return syntaxError(sql_, tokens_, i, "The statement is nested too deeply");
      open.push_back(i);
    } else if (isSymbol(tokens_[i], ")")) {
      if (open.empty()) return syntaxError(sql_, tokens_, i, "Unbalanced parenthesis");
      match_[open.back()] = i;
      match_[i] = open.back();
      open.pop_back();
      while (!cases.empty() && depth_[cases.back()] > open.size()) cases.pop_back();
    } else if (isWord(tokens_[i], "CASE")) {
      if (open.size() + cases.size() >= kMaxNesting) return syntaxError(sql_, tokens_, i, "The statement is nested too deeply");
      cases.push_back(i);
    } else if (isWord(tokens_[i], "END") && !cases.empty() && depth_[cases.back()] == open.size()) {
      caseEnd_[cases.back()] = i;
      cases.pop_back();
    }
  }
  if (!open.empty()) return syntaxError(sql_, tokens_, open.back(), "Unbalanced parenthesis");
  findCalls();
  return Status::success();
}

auto DmlTranslator::findCalls() -> void {
  calls_.assign(tokens_.size(), false);
  bool valueMayStart = true;  // at the token being looked at
  for (size_t i = 0; i < tokens_.size(); ++i) {
    const Token& t = tokens_[i];
    calls_[i] = t.kind == TokenKind::identifier && i + 1 < tokens_.size() && isSymbol(tokens_[i + 1], "(") &&
                (!isBoundaryWord(t.text) || (valueMayStart && !beginsValue(t)));
    valueMayStart = valueMayFollow(tokens_, i, valueMayStart);
  }
}

auto DmlTranslator::refuseForeignSyntax() const -> Status {
  for (size_t i = 0; i < tokens_.size(); ++i) {
    const Token& t = tokens_[i];
    const Token* next = i + 1 < tokens_.size() ? &tokens_[i + 1] : nullptr;
    if (isWord(t, "LIMIT")) return syntaxError(sql_, tokens_, i, "LIMIT is not supported: use OFFSET and FETCH FIRST");
    if (isSymbol(t, "||")) return syntaxError(sql_, tokens_, i, "\"||\" is not supported: join texts with \"+\"");
    if (isWord(t, "GLOB")) return syntaxError(sql_, tokens_, i, "GLOB is not supported: use LIKE");
    if (isSymbol(t, "[")) return syntaxError(sql_, tokens_, i, "\"[\" is not supported: quote a name with double quotes");
    if (isWord(t, "RETURNING")) return syntaxError(sql_, tokens_, i, "RETURNING is not supported");
    if (isWord(t, "WITH") && !(next && isWord(*next, "TIES"))) return syntaxError(sql_, tokens_, i, "WITH is not supported");
    if (isWord(t, "WINDOW") && next && isName(*next) && i + 2 < tokens_.size() && isWord(tokens_[i + 2], "AS")) {
      return syntaxError(sql_, tokens_, i, "Window functions are not supported");
    }
    // VALUES gives the one row of INSERT ... VALUES, and no query of its own.
    if (isWord(t, "VALUES") && (depth_[i] > 0 || !isWord(tokens_.front(), "INSERT"))) {
      return syntaxError(sql_, tokens_, i, "VALUES is supported in INSERT only");
    }
    // x IN (...) is a truth value: an operator after its list (and the list's COLLATEs) would
    // take the list for its operand, which SQLite reads as a table.
    if (isWord(t, "IN") && next && isSymbol(*next, "(")) {
      const size_t after = afterCollations(tokens_, match_[i + 1] + 1, tokens_.size());
      if (after < tokens_.size() && isArithmeticSign(tokens_[after])) {
        return syntaxError(sql_, tokens_, after, "An IN list ends its value: write (x IN (...))");
      }
    }
    // An operator of arithmetic takes a value after it, and all but a sign one before it too; a
    // "*" after no value is a query's "*".
    if (isArithmeticSign(t)) {
      const bool sign = isSymbol(t, "+") || isSymbol(t, "-");
      const bool afterValue = i > 0 && endsValue(tokens_[i - 1]);
      const bool beforeValue = next && (startsValue(*next) || isWord(*next, "EXISTS") || calls_[i + 1]);
      if (!(isSymbol(t, "*") && !afterValue) && (!beforeValue || (!sign && !afterValue))) {
        return syntaxError(sql_, tokens_, i, "An operator of arithmetic needs a value on each side");
      }
    }
    // A join's condition is written with ON, where the comparison is the host's; SQLite would
    // compare the columns of USING and NATURAL itself.
    if (isWord(t, "USING") && next && isSymbol(*next, "(")) return syntaxError(sql_, tokens_, i, "USING is not supported: join with ON");
    if (isWord(t, "NATURAL") && next &&
        (isWord(*next, "JOIN") || isWord(*next, "INNER") || isWord(*next, "LEFT") || isWord(*next, "RIGHT") ||
         isWord(*next, "FULL") || isWord(*next, "CROSS"))) {
      return syntaxError(sql_, tokens_, i, "NATURAL JOIN is not supported: join with ON");
    }
    if (isWord(t, "IS") && next && isWord(*next, "DISTINCT") && i + 2 < tokens_.size() && isWord(tokens_[i + 2], "FROM")) {
      return syntaxError(sql_, tokens_, i, "IS DISTINCT FROM is not supported: compare with = and IS NULL");
    }
    if (isWord(t, "IS") && next && isWord(*next, "NOT") && i + 3 < tokens_.size() && isWord(tokens_[i + 2], "DISTINCT") &&
        isWord(tokens_[i + 3], "FROM")) {
      return syntaxError(sql_, tokens_, i, "IS NOT DISTINCT FROM is not supported: compare with = and IS NULL");
    }
    // A table's index is SQLite's to choose: INDEXED BY and NOT INDEXED follow a table's name
    // or alias, where a NOT of the host's never stands.
    if (isWord(t, "INDEXED") && next && isWord(*next, "BY")) return syntaxError(sql_, tokens_, i, "INDEXED BY is not supported");
    if (isWord(t, "NOT") && next && isWord(*next, "INDEXED") && i > 0 && endsName(tokens_[i - 1])) {
      return syntaxError(sql_, tokens_, i, "NOT INDEXED is not supported");
    }
    // MATCH between two values; a name or alias MATCH stands beside no value.
    if (isWord(t, "MATCH") && i > 0 && next && endsValue(tokens_[i - 1]) && (startsValue(*next) || calls_[i + 1])) {
      return syntaxError(sql_, tokens_, i, "MATCH is not supported: use LIKE");
    }
    if (isSymbol(t, "->") || isSymbol(t, "->>")) {
      return syntaxError(sql_, tokens_, i, "\"" + std::string(t.text) + "\" is not supported");
    }
    if (isWord(t, "OVER") && next && (isSymbol(*next, "(") || isName(*next))) {
      return syntaxError(sql_, tokens_, i, "Window functions are not supported");
    }
    if (isWord(t, "IN") && next && isSymbol(*next, "(") && i + 2 < tokens_.size() && isSymbol(tokens_[i + 2], ")")) {
      return syntaxError(sql_, tokens_, i + 2, "IN needs at least one value");
    }
    if (isWord(t, "SELECT") && !hasFrom(i)) return syntaxError(sql_, tokens_, i, "SELECT needs FROM");
  }
  return Status::success();
}

auto DmlTranslator::hasFrom(size_t i) const -> bool {
  for (size_t k = i + 1; k < tokens_.size(); ++k) {
    const Token& t = tokens_[k];
    if (isSymbol(t, "(")) {
      k = match_[k];
    } else if (isSymbol(t, ")") || isWord(t, "UNION") || isWord(t, "EXCEPT") || isWord(t, "INTERSECT")) {
      return false;
    } else if (isWord(t, "FROM")) {
      return true;
    }
  }
  return false;
}

auto DmlTranslator::closeOrderTerm(LevelState& level) -> void {
  if (!level.termOpen) return;
  level.termOpen = false;
  if (pieces_.size() == level.termStart) return;
  level.terms.push_back({level.termStart, pieces_.size(), {}});
}

auto DmlTranslator::count(size_t k, RowCount kind, std::string& out) const -> Status {
  const Token& t = tokens_[k];
  std::string_view what = kind == RowCount::offset ? "OFFSET needs a whole number of rows"
                          : kind == RowCount::rows ? "FETCH FIRST needs a whole number of rows of at least 1"
                                                   : "FETCH FIRST needs a positive percentage";
  Status refused = syntaxError(sql_, tokens_, k, std::string(what));
  if (t.kind == TokenKind::parameter) {
    // A long number is bound as the argument function's marked blob: unwrap it first.
    out = std::string(kRowCountFunction) + "(" + std::string(kArgumentFunction) + "(?" + std::to_string(parameterNumber_[k]) +
          "), " + std::to_string(static_cast<int>(kind)) + ", " + quoteText(refused.message) + ")";
    return Status::success();
  }
  auto n = canonicalNumber(t.text);
  if (!n || !isRowCount(*n, kind)) return refused;
  out = *n;
  std::int64_t whole = 0;
  auto [end, ec] = std::from_chars(n->data(), n->data() + n->size(), whole);
  if (kind != RowCount::percent && (ec != std::errc() || end != n->data() + n->size())) {
    out = std::to_string(std::numeric_limits<std::int64_t>::max());
  }
  return Status::success();
}

auto DmlTranslator::offsetFetch(size_t i, size_t e, LevelState& level) -> Next {
  // The statement's own query takes them; every query in parentheses is a subquery.
  if (depth_[i] > 0) return {syntaxError(sql_, tokens_, i, "OFFSET and FETCH FIRST are not supported in a subquery"), i};
  auto acceptRows = [&](size_t& k) {
    if (k < e && (isWord(tokens_[k], "ROWS") || isWord(tokens_[k], "ROW"))) {
      ++k;
      return true;
    }
    return false;
  };
  closeOrderTerm(level);
  level.inOrder = false;
  std::string offset;
  std::string rows = "-1";
  bool percent = false;
  bool withTies = false;
  size_t ties = i;
  if (isWord(tokens_[i], "OFFSET")) {
    if (i + 1 >= e || !isCount(tokens_[i + 1])) return {syntaxError(sql_, tokens_, i + 1, "OFFSET needs a number of rows"), i};
    if (Status s = count(i + 1, RowCount::offset, offset); !s.ok()) return {s, i};
    i += 2;
    if (!acceptRows(i)) return {syntaxError(sql_, tokens_, i, "OFFSET needs ROWS"), i};
  }
  if (i < e && isWord(tokens_[i], "FETCH")) {
    ++i;
    if (i >= e || !(isWord(tokens_[i], "FIRST") || isWord(tokens_[i], "NEXT"))) {
      return {syntaxError(sql_, tokens_, i, "FETCH needs FIRST or NEXT"), i};
    }
    ++i;
    rows = "1";
    size_t countToken = i;
    if (i < e && isCount(tokens_[i])) ++i;
    if (i < e && isWord(tokens_[i], "PERCENT")) {
      if (countToken == i) return {syntaxError(sql_, tokens_, i, "PERCENT needs a number"), i};
      percent = true;
      ++i;
    }
    if (countToken < i) {
      if (Status s = count(countToken, percent ? RowCount::percent : RowCount::rows, rows); !s.ok()) return {s, i};
    }
    if (!acceptRows(i)) return {syntaxError(sql_, tokens_, i, "FETCH FIRST needs ROWS"), i};
    if (i < e && isWord(tokens_[i], "WITH") && i + 1 < e && isWord(tokens_[i + 1], "TIES")) {
      if (level.order == kNone) return {syntaxError(sql_, tokens_, i, "WITH TIES needs ORDER BY"), i};
      if (level.compound || level.from == kNone) {
        return {syntaxError(sql_, tokens_, i, "WITH TIES is not supported in a query joined by UNION, EXCEPT or INTERSECT"), i};
      }
      withTies = true;
      ties = i;
      i += 2;
    } else if (i < e && isWord(tokens_[i], "ONLY")) {
      ++i;
    } else {
      return {syntaxError(sql_, tokens_, i, "FETCH FIRST needs ROWS ONLY or ROWS WITH TIES"), i};
    }
  }
  push("LIMIT", Cat::boundary);
  if (percent || withTies) {
    limits_.push_back({pieces_.size(), level, rows, offset.empty() ? "0" : offset, percent, withTies, ties});
    push("", Cat::operand);  // the subquery, written once the whole statement is read
  } else {
    push(rows, Cat::operand);
  }
  if (!offset.empty()) {
    push("OFFSET", Cat::boundary);
    push(offset, Cat::operand);
  }
  return {Status::success(), i};
}

auto DmlTranslator::statement(Translation::Kind& kind) -> Status {
  const Token& first = tokens_.front();
  if (isWord(first, "SELECT")) {
    kind = Translation::Kind::query;
    return level(0, tokens_.size());
  }
  kind = Translation::Kind::change;
  if (isWord(first, "INSERT")) return insertStatement();
  if (isWord(first, "UPDATE")) return updateStatement();
  return level(0, tokens_.size());  // DELETE
}

auto DmlTranslator::matchPieces() -> void {
  pieceMatch_.assign(pieces_.size(), 0);
  std::vector<size_t> open;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (pieces_[i].cat == Cat::open) {
      open.push_back(i);
    } else if (pieces_[i].cat == Cat::close && !open.empty()) {
      pieceMatch_[open.back()] = i;
      pieceMatch_[i] = open.back();
      open.pop_back();
    }
  }
}

auto DmlTranslator::push(const Token& t) -> void {
  // A "?" keeps its number: a statement written twice (FETCH FIRST ... PERCENT) binds it twice.
  // It goes through the function that turns a number bound as its digits back into a number.
  std::string text = t.kind == TokenKind::parameter
                         ? std::string(kArgumentFunction) + "(?" + std::to_string(parameterNumber_[static_cast<size_t>(&t - tokens_.data())]) + ")"
                         : std::string(t.text);
  if (t.kind == TokenKind::number) {
    if (auto exact = exactNumber(t)) text = *exact;
  }
  const bool alias = std::find(aliasTokens_.begin(), aliasTokens_.end(), static_cast<size_t>(&t - tokens_.data())) != aliasTokens_.end();
  const size_t token = static_cast<size_t>(&t - tokens_.data());
  Piece& p = pushPiece(std::move(text), calls_[token] ? Cat::operand : categoryOf(t), isName(t) ? nameOf(t) : std::string());
  p.token = token;
  p.tableAlias = alias;
  if (t.kind == TokenKind::parameter) p.bound = boundKind(parameterNumber_[static_cast<size_t>(&t - tokens_.data())]);
}

auto DmlTranslator::exactNumber(const Token& t) -> std::optional<std::string> {
  auto canonical = canonicalNumber(t.text);
  if (!canonical) return std::nullopt;
  bool integer = t.text.find_first_of(".eE") == std::string_view::npos;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(canonical->data(), canonical->data() + canonical->size(), n);
  if (integer && ec == std::errc() && end == canonical->data() + canonical->size()) return std::nullopt;
  if (!integer && doubleOfDecimal(*canonical)) return std::nullopt;
  size_t count = pieces_.size();
  bool signedByMinus = count > 0 && pieces_[count - 1].cat == Cat::minus &&
                       (count == 1 || (pieces_[count - 2].cat != Cat::operand && pieces_[count - 2].cat != Cat::close));
  if (signedByMinus && *canonical != "0") {
    pieces_.pop_back();
    canonical->insert(canonical->begin(), '-');
  }
  return std::string(kNumberOfFunction) + "(" + quoteText(*canonical) + ")";
}

auto DmlTranslator::level(size_t b, size_t e) -> Status {
  // A range read within its own reading would be read again without end.
  const ActiveRange active(reading_, rangeKey(b, e));
  if (!active.entered) return syntaxError(sql_, tokens_, b, "The statement cannot be read");
  bool inFrom = false;
  bool expectTable = false;
  LevelState state;
  state.start = pieces_.size();
  std::vector<size_t> selects;  // the pieces of this level's SELECT words
  const size_t enclosing = current_;
  std::vector<size_t> levelQueries;  // the queries this level's SELECT words begin
  bool derived = false;              // a "(" where FROM expects a table: a query in FROM
  PostfixNulls postfix = postfixNulls(tokens_, match_, caseEnd_, calls_, b < e ? depth_[b] : 0, b, e);
  if (postfix.tooDeep != kNone) return syntaxError(sql_, tokens_, postfix.tooDeep, "The statement is nested too deeply");
  size_t i = b;
  while (i < e) {
    const Token& t = tokens_[i];
    if (!storedItems_.empty()) {
      if (auto item = storedItems_.find(i); item != storedItems_.end()) {
        StoredItem stored = item->second;
        storedItems_.erase(item);
        if (Status s = storedValue({i, stored.end}, stored.field); !s.ok()) return s;
        i = stored.end;
        continue;
      }
    }
    if (auto tested = postfix.opens.find(i); tested != postfix.opens.end()) {
      for (size_t n = tested->second; n > 0; --n) push("(", Cat::open);
      postfix.opens.erase(tested);
    }
    // The functions the translation calls are its own, not the host's SQL: a call written in a
    // value (a table's name before its list of fields is read as a table's).
    if (isName(t) && isInternalName(t.kind == TokenKind::quotedIdentifier ? std::string_view(t.value) : t.text) && i + 1 < e &&
        isSymbol(tokens_[i + 1], "(") && !expectTable) {
      return Status::failure(errors::kSqlSyntax, "No such function: " + nameOf(t) + ".");
    }
    if (expectTable) {
      expectTable = false;
      if (isName(t) && !isOneOf(t, kClauseWords)) {
        auto next = table(i, e, true);
        if (!next.ok()) return next.status;
        i = next.index;
        continue;
      }
      derived = isSymbol(t, "(");
    }
    if (state.inOrder) {
      if (isSymbol(t, ",")) {
        closeOrderTerm(state);
        push(t);
        state.termStart = pieces_.size();
        state.termOpen = true;
        ++i;
        continue;
      }
      if (isWord(t, "ASC") || isWord(t, "DESC")) {
        bool open = state.termOpen;
        closeOrderTerm(state);
        if (open && !state.terms.empty()) state.terms.back().direction = isWord(t, "DESC") ? "DESC" : "ASC";
        push(t);
        ++i;
        continue;
      }
    }
    // A long run of equalities of one name with constants joined by OR (a find of many values)
    // is that name IN the constants, which the comparison rule reads as the same equalities.
    if (isName(t) && i + 2 < e && isSymbol(tokens_[i + 1], "=")) {
      if (size_t end = equalitiesRun(b, i, e); end != kNone) {
        push(t);
        push("IN", Cat::boundary);
        push("(", Cat::open);
        for (size_t k = i; k < end; k += 4) {
          if (k > i) push(",", Cat::boundary);
          push(tokens_[k + 2]);
        }
        push(")", Cat::close);
        i = end;
        continue;
      }
    }
    if (isSymbol(t, "(")) {
      size_t close = match_[i];
      // x <op> ANY (query) and x <op> ALL (query): the quantifier is the comparison's right side,
      // over the query's values (renderQuantified).
      const bool anyOrAll = i > b && (isWord(tokens_[i - 1], "ANY") || isWord(tokens_[i - 1], "ALL")) && i + 1 < close &&
                            isWord(tokens_[i + 1], "SELECT");
      const Piece* before = pieces_.size() >= 2 ? &pieces_[pieces_.size() - 2] : nullptr;
      const bool quantified = anyOrAll && before && isComparison(*before);
      const bool compoundIn = isCompoundIn(i, close);
      if (anyOrAll && !quantified && before && (before->cat == Cat::operand || before->cat == Cat::close)) {
        return syntaxError(sql_, tokens_, i - 1, "ANY and ALL follow a comparison");
      }
      if ((anyOrAll || compoundIn) && !answersOneColumn(i + 1, close)) {
        return syntaxError(sql_, tokens_, i + 1, "The query after " + std::string(tokens_[i - 1].text) + " must answer one column");
      }
      if (quantified) {
        const size_t comparison = pieces_.size() - 2;
        const Cat before = comparison > 0 ? pieces_[comparison - 1].cat : Cat::boundary;
        if (before != Cat::operand && before != Cat::close) {
          return syntaxError(sql_, tokens_, i - 1, "ANY and ALL need a value to compare");
        }
        Piece& quantifier = pieces_.back();
        quantifier.text = isWord(tokens_[i - 1], "ALL") ? "ALL" : "ANY";
        quantifier.cat = Cat::boundary;
        quantifier.quantifier = true;
        if (Status s = valuesSubquery(i, close); !s.ok()) return s;
        i = close + 1;
        continue;
      }
      // x IN (a query joined by UNION, EXCEPT or INTERSECT) answers as x = ANY (...): the
      // query's values are told apart as they are (75 and '75' are two), read as a WITH
      // query, and only then each meets x.
      if (compoundIn) {
        if (Status s = valuesSubquery(i, close); !s.ok()) return s;
        i = close + 1;
        continue;
      }
      push("(", Cat::open);
      const size_t inner = queries_.size();
      if (Status s = level(i + 1, close); !s.ok()) return s;
      push(")", Cat::close);
      i = close + 1;
      if (derived && inner < queries_.size() && queries_[inner].parent == current_) derivedTable(inner, i, e);
      derived = false;
      continue;
    }
    // A run of signs before a value: a "+" in it changes nothing and is left out, so that the
    // value keeps one sign of its own ("3 - + + x" is 3 - +x).
    if (isSymbol(t, "+") && !pieces_.empty()) {
      auto endsOperand = [&](size_t p) { return pieces_[p].cat == Cat::operand || pieces_[p].cat == Cat::close; };
      const size_t back = pieces_.size() - 1;
      const bool unary = !endsOperand(back);
      const bool signBefore = (pieces_[back].cat == Cat::plus || pieces_[back].cat == Cat::minus) && (back == 0 || !endsOperand(back - 1));
      const bool signAfter = i + 1 < e && (isSymbol(tokens_[i + 1], "+") || isSymbol(tokens_[i + 1], "-"));
      if (unary && (signBefore || signAfter)) {
        ++i;
        continue;
      }
    }
    if (t.kind == TokenKind::identifier) {
      // x ISNULL and x NOTNULL are x IS NULL and x IS NOT NULL.
      if ((isWord(t, "ISNULL") || isWord(t, "NOTNULL")) && !(i + 1 < e && isSymbol(tokens_[i + 1], "("))) {
        push("IS", Cat::boundary);
        pieces_.back().token = i;
        if (isWord(t, "NOTNULL")) push("NOT", Cat::boundary);
        push("NULL", Cat::operand);
        if (postfix.tests.count(i) > 0) push(")", Cat::close);
        ++i;
        continue;
      }
      if (isWord(t, "NOT") && postfix.tests.count(i) > 0) {
        push(t);
        push(tokens_[i + 1]);
        push(")", Cat::close);
        i += 2;
        continue;
      }
      // EXISTS (query) beside arithmetic is one operand of it: "EXISTS (...) + 1" adds 1 to the
      // truth value, as "EXISTS (...) COLLATE c + 1" does.
      const size_t afterExists = i + 1 < e && isSymbol(tokens_[i + 1], "(") ? afterCollations(tokens_, match_[i + 1] + 1, e) : e;
      if (isWord(t, "EXISTS") && i + 1 < e && isSymbol(tokens_[i + 1], "(") &&
          ((i > b && isArithmeticSign(tokens_[i - 1])) || (afterExists < e && isArithmeticSign(tokens_[afterExists])))) {
        const size_t close = match_[i + 1];
        push("(", Cat::open);
        push(t);
        push("(", Cat::open);
        if (Status s = level(i + 2, close); !s.ok()) return s;
        push(")", Cat::close);
        push(")", Cat::close);
        i = close + 1;
        continue;
      }
      if (auto clock = clockFunction(t); !clock.empty()) {
        bool called = i + 2 < e && isSymbol(tokens_[i + 1], "(") && isSymbol(tokens_[i + 2], ")");
        pushTyped(std::string(clock) + "()", clockType(t));
        i += called ? 3 : 1;
        continue;
      }
      // CASE ... END is one operand of the operators round it, so that CASE ... END + 'b' joins
      // texts as (CASE ... END) + 'b' does; SQLite would read the "+" as a sign.
      if (isWord(t, "CASE") && caseEnd_[i] != kNone && caseEnd_[i] < e) {
        size_t end = caseEnd_[i];
        push("(", Cat::open);
        push(t);
        const bool simple = i + 1 < end && !isWord(tokens_[i + 1], "WHEN");
        if (Status s = simple ? simpleCase(i + 1, end) : level(i + 1, end); !s.ok()) return s;
        push(tokens_[end]);
        push(")", Cat::close);
        i = end + 1;
        continue;
      }
      if (isWord(t, "ROWMODID")) {
        rowModIds_.push_back(pieces_.size());
        push(t);
        ++i;
        continue;
      }
      if ((isWord(t, "LEFT") || isWord(t, "RIGHT")) && calls_[i]) {
        push(isWord(t, "LEFT") ? "ryx_left" : "ryx_right", Cat::operand);
        pieces_.back().token = i;
        ++i;
        continue;
      }
      // Any other word of the statement's own that names a function there: its name, not its word.
      if (calls_[i] && isBoundaryWord(t.text)) {
        push(t);
        ++i;
        continue;
      }
      // STRVAL of a truth value answers 'True' or 'False'; SQLite holds truth as 1 and 0.
      if (isWord(t, "STRVAL") && i + 1 < e && isSymbol(tokens_[i + 1], "(") && isTruthValue(i + 2, match_[i + 1])) {
        push("ryx_strval_truth", Cat::operand);
        ++i;
        continue;
      }
      if (isWord(t, "OFFSET") || isWord(t, "FETCH")) {
        auto next = offsetFetch(i, e, state);
        if (!next.ok()) return next.status;
        i = next.index;
        continue;
      }
      if (isWord(t, "ORDER") && i + 1 < e && isWord(tokens_[i + 1], "BY")) {
        state.order = pieces_.size();
        push(t);
        push(tokens_[i + 1]);
        state.inOrder = true;
        state.termOpen = true;
        state.termStart = pieces_.size();
        i += 2;
        continue;
      }
      if (isWord(t, "UNION") || isWord(t, "EXCEPT") || isWord(t, "INTERSECT")) state.compound = true;
    }
    if (t.kind == TokenKind::identifier && i + 1 < e) {
      if (isWord(t, "CAST") && isSymbol(tokens_[i + 1], "(")) {
        auto next = cast(i);
        if (!next.ok()) return next.status;
        i = next.index;
        continue;
      }
      if (tokens_[i + 1].kind == TokenKind::string &&
          (isWord(t, "DATE") || isWord(t, "TIME") || isWord(t, "TIMESTAMP"))) {
        if (Status s = typedLiteral(i); !s.ok()) return s;
        i += 2;
        continue;
      }
    }
    if (isWord(t, "FROM")) {
      inFrom = true;
      expectTable = true;
      if (state.from == kNone) state.from = pieces_.size();
    } else if (isWord(t, "JOIN")) {
      expectTable = true;
    } else if (isOneOf(t, kFromEndWords)) {
      inFrom = false;
    } else if (inFrom && isSymbol(t, ",")) {
      expectTable = true;
    }
    if (isWord(t, "SELECT")) {
      selects.push_back(pieces_.size());
      queries_.push_back({enclosing, pieces_.size(), kNone, {}});
      current_ = queries_.size() - 1;
      levelQueries.push_back(current_);
    }
    push(t);
    ++i;
  }
  if (state.inOrder) closeOrderTerm(state);
  for (size_t at : selects) pieces_[at].compound = state.compound;
  if (state.compound && levelQueries.size() > 1) {
    for (size_t q : levelQueries) queries_[q].compound = compounds_.size();
    compounds_.push_back(std::move(levelQueries));
  }
  current_ = enclosing;
  return Status::success();
}

auto DmlTranslator::derivedTable(size_t inner, size_t next, size_t e) -> void {
  if (queries_[inner].compound == kNone) {
    queries_[inner].parent = queries_[current_].parent;
  } else {
    for (size_t arm : compounds_[queries_[inner].compound]) queries_[arm].parent = queries_[current_].parent;
  }
  size_t alias = next < e && isWord(tokens_[next], "AS") ? next + 1 : next;
  std::string name;
  if (alias < e && (tokens_[alias].kind == TokenKind::quotedIdentifier ||
                    (tokens_[alias].kind == TokenKind::identifier && !isOneOf(tokens_[alias], kClauseWords)))) {
    name = nameOf(tokens_[alias]);
    aliasTokens_.push_back(alias);
  }
  queries_[current_].sources.push_back({std::move(name), nullptr, inner});
}

auto DmlTranslator::isOperand(size_t b, size_t e) const -> bool {
  for (size_t k = b; k < e; ++k) {
    if (calls_[k]) {
      k = match_[k + 1];
    } else if (isSymbol(tokens_[k], "(")) {
      k = match_[k];
    } else if (isWord(tokens_[k], "CASE") && caseEnd_[k] != kNone) {
      k = caseEnd_[k];
    } else if (isTruthToken(tokens_[k]) || isWord(tokens_[k], "COLLATE")) {
      return false;
    }
  }
  return true;
}

auto DmlTranslator::isTruthValue(size_t b, size_t e) const -> bool {
  if (b < e && isSymbol(tokens_[b], "(") && match_[b] + 1 == e) return isTruthValue(b + 1, e - 1);
  for (size_t k = b; k < e; ++k) {
    if (calls_[k]) {
      k = match_[k + 1];
    } else if (isSymbol(tokens_[k], "(")) {
      k = match_[k];
    } else if (isTruthToken(tokens_[k])) {
      return true;
    }
  }
  return false;
}

auto DmlTranslator::table(size_t i, size_t e, bool allowAlias, const BaseTableInfo** baseOut) -> Next {
  std::string name = nameOf(tokens_[i]);
  if (auto catalog = catalogName(name); !catalog.empty()) {
    push(quoteName(catalog), Cat::operand);
    if (allowAlias) queries_[current_].sources.push_back({std::string(catalog), nullptr, kNone});
    return {Status::success(), i + 1};
  }
  const OccurrenceInfo* occurrence = model_ ? model_->occurrence(name) : nullptr;
  const BaseTableInfo* base = occurrence ? model_->baseTableOf(*occurrence) : nullptr;
  if (!base) return {tableMissing(name), i};
  if (baseOut) *baseOut = base;
  tables_.push_back(base);
  push(quoteName(base->name), Cat::operand);
  size_t n = i + 1;
  bool hasAlias = n < e && (isWord(tokens_[n], "AS") || tokens_[n].kind == TokenKind::quotedIdentifier ||
                            (tokens_[n].kind == TokenKind::identifier && !isOneOf(tokens_[n], kClauseWords)));
  std::string reference = base->name;
  if (allowAlias && !hasAlias && !equalNames(occurrence->name, base->name)) {
    push("AS", Cat::boundary);
    push(quoteName(occurrence->name), Cat::operand);
    reference = occurrence->name;
  } else if (hasAlias) {
    size_t alias = isWord(tokens_[n], "AS") ? n + 1 : n;
    if (alias < e && isName(tokens_[alias])) {
      reference = nameOf(tokens_[alias]);
      aliasTokens_.push_back(alias);
    }
  }
  references_.push_back({reference, base->id});
  // The table an INSERT writes into is no scope: its query's names are of its own tables.
  if (allowAlias) queries_[current_].sources.push_back({reference, base, kNone});
  return {Status::success(), n};
}

auto DmlTranslator::cast(size_t i) -> Next {
  size_t open = i + 1;
  size_t close = match_[open];
  size_t as = 0;
  for (size_t k = open + 1; k < close; ++k) {
    if (isSymbol(tokens_[k], "(")) {
      k = match_[k];
    } else if (isWord(tokens_[k], "AS")) {
      as = k;
      break;
    }
  }
  if (as == 0) return {syntaxError(sql_, tokens_, close, "cast() needs AS and a type"), i};
  if (as == open + 1) return {syntaxError(sql_, tokens_, as, "cast() needs a value"), i};
  if (as + 1 >= close) return {syntaxError(sql_, tokens_, close, "cast() needs a type"), i};
  auto type = typeWord(as + 1, close);
  if (!type.ok()) return {type.status, i};
  if (type.type == FieldType::container) return {syntaxError(sql_, tokens_, as + 1, "Unsupported type in cast()"), i};
  push(std::string(castFunction(type.type)), Cat::operand);
  push("(", Cat::open);
  if (Status s = level(open + 1, as); !s.ok()) return {s, i};
  push(")", Cat::close);
  return {Status::success(), close + 1};
}

auto DmlTranslator::typeWord(size_t b, size_t e) -> TypeWord {
  const Token& w = tokens_[b];
  TypeWord result;
  // The host's own type words; CHAR and CHARACTER stay, as the host's documents write
  // CAST ( ... AS CHAR ) beside VARCHAR.
  if (isWord(w, "VARCHAR") || isWord(w, "CHAR") || isWord(w, "CHARACTER")) {
    result.type = FieldType::text;
  } else if (isWord(w, "NUMERIC") || isWord(w, "DECIMAL") || isWord(w, "INT")) {
    result.type = FieldType::number;
  } else if (isWord(w, "DATE")) {
    result.type = FieldType::date;
  } else if (isWord(w, "TIME")) {
    result.type = FieldType::time;
  } else if (isWord(w, "TIMESTAMP")) {
    result.type = FieldType::timestamp;
  } else {
    result.status = syntaxError(sql_, tokens_, b, "Unknown type");
    return result;
  }
  for (size_t k = b + 1; k < e; ++k) {
    const Token& t = tokens_[k];
    bool allowed = isWord(t, "VARYING") || isWord(t, "PRECISION") || t.kind == TokenKind::number || isSymbol(t, "(") ||
                   isSymbol(t, ")") || isSymbol(t, ",");
    if (!allowed) {
      result.status = syntaxError(sql_, tokens_, k, "Unexpected word in a type");
      return result;
    }
  }
  return result;
}

auto DmlTranslator::typedLiteral(size_t i) -> Status {
  const Token& word = tokens_[i];
  const Token& literal = tokens_[i + 1];
  std::optional<std::string> text;
  if (isWord(word, "DATE")) {
    if (auto d = parseDate(literal.value)) text = formatDate(*d);
  } else if (isWord(word, "TIME")) {
    if (auto t = parseTime(literal.value)) text = formatTime(*t);
  } else if (auto ts = parseTimestamp(literal.value)) {
    text = formatTimestamp(*ts);
  }
  if (!text) return syntaxError(sql_, tokens_, i + 1, "Invalid " + std::string(word.text) + " literal");
  pushTyped(quoteText(*text), isWord(word, "DATE") ? FieldType::date : isWord(word, "TIME") ? FieldType::time : FieldType::timestamp);
  return Status::success();
}

auto DmlTranslator::splitAtCommas(size_t b, size_t e) const -> std::vector<Range> {
  std::vector<Range> ranges;
  size_t start = b;
  for (size_t k = b; k < e; ++k) {
    if (isSymbol(tokens_[k], "(")) {
      k = match_[k];
    } else if (isSymbol(tokens_[k], ",")) {
      ranges.push_back({start, k});
      start = k + 1;
    }
  }
  ranges.push_back({start, e});
  return ranges;
}

auto DmlTranslator::writableField(const BaseTableInfo& base, const Token& t, const FieldInfo*& field) -> Status {
  std::string name = nameOf(t);
  if (equalNames(name, "ROWID")) return fieldNotModifiable(name);
  field = base.field(name);
  if (!field) return fieldMissing(name, base.name);
  if (field->fieldClass != FieldClass::normal) return fieldNotModifiable(field->name);
  return Status::success();
}

auto DmlTranslator::insertStatement() -> Status {
  size_t n = tokens_.size();
  if (n < 2 || !isWord(tokens_[1], "INTO")) return syntaxError(sql_, tokens_, 1, "INSERT needs INTO");
  if (n < 3 || !isName(tokens_[2])) return syntaxError(sql_, tokens_, 2, "INSERT INTO needs a table name");
  push("INSERT", Cat::boundary);
  push("INTO", Cat::boundary);
  const BaseTableInfo* base = nullptr;
  auto next = table(2, n, false, &base);
  if (!next.ok()) return next.status;
  size_t i = next.index;

  std::vector<const FieldInfo*> columns;
  std::vector<const FieldInfo*> defaults;
  if (i < n && isSymbol(tokens_[i], "(")) {
    size_t close = match_[i];
    push("(", Cat::open);
    auto names = splitAtCommas(i + 1, close);
    for (size_t k = 0; k < names.size(); ++k) {
      Range r = names[k];
      if (r.e != r.b + 1 || !isName(tokens_[r.b])) return syntaxError(sql_, tokens_, r.b, "A field name is expected");
      const FieldInfo* field = nullptr;
      if (base) {
        if (Status s = writableField(*base, tokens_[r.b], field); !s.ok()) return s;
      }
      // The fields the names resolve to, not the names: a file may hold two fields whose
      // names are one by the name rule, each written exactly as it is named.
      for (size_t before = 0; before < k; ++before) {
        bool same = field ? columns[before] == field : equalNames(nameOf(tokens_[names[before].b]), nameOf(tokens_[r.b]));
        if (same) return syntaxError(sql_, tokens_, r.b, "The field is named twice in INSERT");
      }
      if (k > 0) push(",", Cat::boundary);
      pushTarget(tokens_[r.b]);
      columns.push_back(field);
    }
    // Fields with a DEFAULT that the INSERT ... VALUES does not name get their default value
    // (an INSERT ... SELECT brings every value it names, and no other).
    if (base && close + 1 < n && isWord(tokens_[close + 1], "VALUES")) {
      for (const auto& f : base->fields) {
        if (f.defaultSql.empty() || f.fieldClass != FieldClass::normal) continue;
        bool named = false;
        for (const FieldInfo* c : columns) named = named || c == &f;
        if (named) continue;
        push(",", Cat::boundary);
        push(quoteName(f.name), Cat::operand);
        defaults.push_back(&f);
      }
    }
    push(")", Cat::close);
    i = close + 1;
  } else if (base) {
    for (const auto& f : base->fields) {
      if (f.fieldClass != FieldClass::calculated) columns.push_back(&f);
    }
  }

  if (i < n && isWord(tokens_[i], "VALUES")) {
    push("VALUES", Cat::boundary);
    ++i;
    if (i >= n || !isSymbol(tokens_[i], "(")) return syntaxError(sql_, tokens_, i, "VALUES needs values in parentheses");
    size_t close = match_[i];
    auto values = splitAtCommas(i + 1, close);
    bool aligned = values.size() == columns.size();
    push("(", Cat::open);
    for (size_t k = 0; k < values.size(); ++k) {
      if (k > 0) push(",", Cat::boundary);
      if (Status s = storedValue(values[k], aligned ? columns[k] : nullptr); !s.ok()) return s;
    }
    for (const FieldInfo* f : defaults) {
      push(",", Cat::boundary);
      push(f->defaultSql, Cat::operand);
    }
    push(")", Cat::close);
    i = close + 1;
    if (i < n && isSymbol(tokens_[i], ",")) return syntaxError(sql_, tokens_, i, "INSERT takes one row of VALUES");
  }
  if (base && !columns.empty() && i < n && isWord(tokens_[i], "SELECT")) return insertedQuery(i, n, columns);
  return level(i, n);
}

auto DmlTranslator::insertedQuery(size_t i, size_t n, const std::vector<const FieldInfo*>& columns) -> Status {
  size_t listStart = i + 1;
  bool distinct = false;  // its rows are told apart before they are converted
  while (listStart < n && (isWord(tokens_[listStart], "DISTINCT") || isWord(tokens_[listStart], "ALL"))) {
    distinct = distinct || isWord(tokens_[listStart], "DISTINCT");
    ++listStart;
  }
  size_t listEnd = listStart;
  bool compound = false;
  for (size_t k = i + 1; k < n; ++k) {
    if (isSymbol(tokens_[k], "(")) {
      k = match_[k];
    } else if (isWord(tokens_[k], "UNION") || isWord(tokens_[k], "EXCEPT") || isWord(tokens_[k], "INTERSECT")) {
      compound = true;
    } else if (isWord(tokens_[k], "FROM") && listEnd == listStart) {
      listEnd = k;
    }
  }
  if (listEnd == listStart) return level(i, n);  // no FROM: refused as it is
  std::vector<Range> items = splitAtCommas(listStart, listEnd);
  bool star = false;
  bool bareName = false;
  std::vector<size_t> valueEnds;
  for (Range item : items) {
    if (item.b == item.e) return level(i, n);  // a missing item: refused as it is
    const Token& last = tokens_[item.e - 1];
    star = star || (isSymbol(last, "*") && (item.e == item.b + 1 || isSymbol(tokens_[item.e - 2], ".")));
    size_t end = item.e;
    if (item.e >= item.b + 3 && isWord(tokens_[item.e - 2], "AS")) {
      end = item.e - 2;
    } else if (item.e >= item.b + 2 && isAliasAfterValue(item.e - 1)) {
      bareName = true;
    }
    valueEnds.push_back(end);
  }
  // A list of another length than the fields' is SQLite's to refuse, as it stands.
  if (!star && items.size() != columns.size()) return level(i, n);
  if (!star && !bareName && !compound && !distinct) {
    for (size_t k = 0; k < items.size(); ++k) storedItems_[items[k].b] = {valueEnds[k], columns[k]};
    return level(i, n);
  }
  std::string names;
  for (size_t k = 0; k < columns.size(); ++k) names += (k ? ", " : "") + internalName("ryx_c") + std::to_string(k + 1);
  push("WITH", Cat::boundary);
  push(internalName("ryx_rows") + "(" + names + ")", Cat::operand);
  push("AS", Cat::boundary);
  push("(", Cat::open);
  if (Status s = level(i, n); !s.ok()) return s;
  push(")", Cat::close);
  push("SELECT", Cat::boundary);
  for (size_t k = 0; k < columns.size(); ++k) {
    if (k > 0) push(",", Cat::boundary);
    std::string column = internalName("ryx_c") + std::to_string(k + 1);
    // A column read from a query has lost what marks a long number: written into a text
    // field, a number goes as its canonical text, as VALUES writes it, a text as it is.
    if (columns[k]->type == FieldType::text) column = std::string(castFunction(FieldType::text)) + "(" + column + ")";
    Status s = stored(columns[k], [&] {
      push(column, Cat::operand);
      return Status::success();
    });
    if (!s.ok()) return s;
  }
  push("FROM", Cat::boundary);
  push(internalName("ryx_rows"), Cat::operand);
  return Status::success();
}

auto DmlTranslator::isAliasAfterValue(size_t k) const -> bool {
  const Token& t = tokens_[k];
  if (t.kind == TokenKind::identifier &&
      (isOneOf(t, kBoundaryWords) || sqlite3_keyword_check(t.text.data(), static_cast<int>(t.text.size())) != 0)) {
    return false;
  }
  if (!isName(t)) return false;
  const Token& before = tokens_[k - 1];
  if (isSymbol(before, ")") || before.kind == TokenKind::string || before.kind == TokenKind::number ||
      before.kind == TokenKind::parameter || before.kind == TokenKind::quotedIdentifier) {
    return true;
  }
  return before.kind == TokenKind::identifier && (!isOneOf(before, kBoundaryWords) || isWord(before, "END"));
}

auto DmlTranslator::updateStatement() -> Status {
  size_t n = tokens_.size();
  if (n < 2 || !isName(tokens_[1])) return syntaxError(sql_, tokens_, 1, "UPDATE needs a table name");
  push("UPDATE", Cat::boundary);
  const BaseTableInfo* base = nullptr;
  auto next = table(1, n, true, &base);
  if (!next.ok()) return next.status;
  size_t i = next.index;
  while (i < n && !isWord(tokens_[i], "SET")) {
    if (!isName(tokens_[i])) return syntaxError(sql_, tokens_, i, "UPDATE needs SET");
    push(tokens_[i++]);
  }
  if (i >= n) return syntaxError(sql_, tokens_, i, "UPDATE needs SET");
  push("SET", Cat::boundary);
  ++i;
  size_t where = i;
  while (where < n && !isWord(tokens_[where], "WHERE")) {
    if (isSymbol(tokens_[where], "(")) where = match_[where];
    ++where;
  }
  auto assignments = splitAtCommas(i, where);
  for (size_t k = 0; k < assignments.size(); ++k) {
    Range r = assignments[k];
    if (r.e < r.b + 3 || !isName(tokens_[r.b]) || !isSymbol(tokens_[r.b + 1], "=")) {
      return syntaxError(sql_, tokens_, r.b, "An assignment of the form \"field\" = value is expected");
    }
    const FieldInfo* field = nullptr;
    if (base) {
      if (Status s = writableField(*base, tokens_[r.b], field); !s.ok()) return s;
    }
    if (k > 0) push(",", Cat::boundary);
    pushTarget(tokens_[r.b]);
    push("=", Cat::boundary);
    if (Status s = storedValue({r.b + 2, r.e}, field); !s.ok()) return s;
  }
  return level(where, n);
}

auto DmlTranslator::equalitiesRun(size_t b, size_t i, size_t e) const -> size_t {
  // OR binds weakest: the run must stand alone between what starts a condition and an OR, a
  // ")" or a clause's word.
  if (i > b) {
    const Token& before = tokens_[i - 1];
    if (!(isWord(before, "OR") || isWord(before, "WHERE") || isWord(before, "ON") || isWord(before, "HAVING") ||
          isWord(before, "WHEN") || isSymbol(before, "("))) {
      return kNone;
    }
  }
  const Token& name = tokens_[i];
  if (name.kind == TokenKind::identifier && (isBoundaryWord(name.text) || isInternalName(name.text))) return kNone;
  auto term = [&](size_t k) {
    return k + 2 < e && tokens_[k].kind == name.kind && tokens_[k].text == name.text && isSymbol(tokens_[k + 1], "=") &&
           (tokens_[k + 2].kind == TokenKind::string || tokens_[k + 2].kind == TokenKind::number ||
            tokens_[k + 2].kind == TokenKind::parameter);
  };
  auto ends = [&](size_t k) {
    if (k >= e) return true;
    const Token& t = tokens_[k];
    return isSymbol(t, ")") || isWord(t, "OR") || isWord(t, "THEN") || isWord(t, "ORDER") || isWord(t, "GROUP") ||
           isWord(t, "HAVING") || isWord(t, "UNION") || isWord(t, "EXCEPT") || isWord(t, "INTERSECT") || isWord(t, "OFFSET") ||
           isWord(t, "FETCH");
  };
  size_t terms = 0;
  size_t k = i;
  while (term(k) && ends(k + 3)) {
    ++terms;
    k += 3;
    if (k < e && isWord(tokens_[k], "OR") && term(k + 1)) {
      ++k;
    } else {
      break;
    }
  }
  // A term that the next one does not follow is the last: the run ends after it.
  if (terms < kShortestInRun) return kNone;
  return i + terms * 4 - 1;
}

auto DmlTranslator::answersOneColumn(size_t b, size_t e) const -> bool {
  for (size_t k = b + 1; k < e; ++k) {
    const Token& t = tokens_[k];
    if (isSymbol(t, "(")) {
      k = match_[k];
    } else if (isSymbol(t, ",")) {
      return false;
    } else if (isWord(t, "FROM") || isWord(t, "UNION") || isWord(t, "EXCEPT") || isWord(t, "INTERSECT")) {
      return true;
    }
  }
  return true;
}

auto DmlTranslator::valuesQuery(size_t b, size_t e, size_t& subquery) -> Status {
  push("(", Cat::open);
  push("WITH", Cat::boundary);
  push(internalName("ryx_values") + "(" + internalName("ryx_value") + ")", Cat::operand);
  push("AS", Cat::boundary);
  push("(", Cat::open);
  subquery = queries_.size();
  if (Status s = level(b, e); !s.ok()) return s;
  push(")", Cat::close);
  push("SELECT", Cat::boundary);
  return Status::success();
}

}  // namespace hostdb::detail::sql
