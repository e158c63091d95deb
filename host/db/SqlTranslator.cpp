// Translation of the host's SQL dialect into SQLite's, on tokens.
//
// The work runs in two passes. The first walks the statement's structure: it resolves table
// occurrences, rewrites typed literals and casts, and wraps values bound for date and time
// fields; its output is a list of pieces, each classed by the part it plays in an expression,
// and the tree of the statement's queries: each SELECT is a query whose FROM items (tables,
// catalogs, queries in parentheses) are the scope of its names, under the query round it, and
// each piece knows its query. The second renders the pieces: it finds the operators' operands
// among them (operands joined by "+" and "-" between two weaker operators, and so on), which
// keeps the operators' precedence without a full expression parser, gives each operand its type
// (typeOf, each name's from what it names in its own query, kept once found) and writes a
// conversion only where the place an operand stands in wants another type (Want).
#include "db/SqlTranslator.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <unordered_map>

#include <sqlite3.h>

#include "db/Decimal.h"
#include "db/SqlFunctions.h"
#include "db/SqlTokens.h"
#include "db/Value.h"

namespace hostdb::detail {

namespace {

// Each parenthesis level and each CASE is a call frame of the translator; SQLite itself stops
// at 1000.
constexpr size_t kMaxNesting = 500;

// Words that end an additive chain: everything that binds weaker than "+" or starts a clause.
constexpr std::string_view kBoundaryWords[] = {
    "ALL",    "AND",    "AS",      "ASC",   "BETWEEN", "BY",        "CASE",   "COLLATE", "CROSS",  "DELETE", "DESC",
    "DISTINCT", "ELSE", "END",     "ESCAPE", "EXCEPT", "EXISTS",    "FETCH",  "FIRST",   "FROM",   "FULL",   "GROUP",
    "HAVING", "IN",     "INNER",   "INSERT", "INTERSECT", "INTO",   "IS",     "JOIN",    "LEFT",   "LIKE",   "LIMIT",
    "NATURAL", "NEXT",  "NOT",     "NULLS", "OFFSET",  "ON",        "ONLY",   "OR",      "ORDER",  "OUTER",  "RIGHT",
    "ROW",    "ROWS",   "SELECT",  "SET",   "THEN",    "UNION",     "UPDATE", "USING",   "VALUES", "WHEN",   "WHERE"};

// Words that may follow a table name without being its alias.
constexpr std::string_view kClauseWords[] = {
    "CROSS", "DEFAULT", "EXCEPT", "FETCH",   "FULL",  "GROUP", "HAVING", "INNER", "INTERSECT", "JOIN",  "LEFT",  "LIMIT",
    "NATURAL", "OFFSET", "ON",    "ORDER",   "OUTER", "RIGHT", "SELECT", "SET",   "UNION",     "USING", "VALUES", "WHERE"};

// Words that end a FROM list at their level.
constexpr std::string_view kFromEndWords[] = {"WHERE", "GROUP",  "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT",
                                                            "LIMIT", "OFFSET", "FETCH", "ON",     "SELECT", "SET",   "VALUES"};

template <size_t N>
bool isOneOf(const Token& t, const std::string_view (&words)[N]) {
  if (t.kind != TokenKind::identifier) return false;
  for (auto w : words) {
    if (equalWords(t.text, w)) return true;
  }
  return false;
}

bool isName(const Token& t) { return t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier; }

std::string nameOf(const Token& t) {
  return t.kind == TokenKind::quotedIdentifier ? t.value : std::string(t.text);
}

Status syntaxError(std::string_view sql, const std::vector<Token>& tokens, size_t at, const std::string& what) {
  if (at >= tokens.size()) return Status::failure(errors::kSqlSyntax, what + " (at the end of the statement).");
  return Status::failure(errors::kSqlSyntax, what + " near \"" + std::string(tokens[at].text) + "\" (" +
                                                 describePosition(sql, tokens[at].offset) + ").");
}

Status tableMissing(std::string_view name) {
  return Status::failure(errors::kTableMissing, "The table named " + quoteName(name) + " does not exist.");
}

Status fieldMissing(std::string_view field, std::string_view table) {
  return Status::failure(errors::kFieldMissing,
                         "The field named " + quoteName(field) + " does not exist in the table " + quoteName(table) + ".");
}

Status fieldNotModifiable(std::string_view field) {
  return Status::failure(errors::kFieldNotModifiable, "The field named " + quoteName(field) + " cannot be modified.");
}

std::string_view catalogName(std::string_view name) {
  for (std::string_view catalog : kCatalogs) {
    if (equalNames(name, catalog)) return catalog;
  }
  return {};
}

bool isConverted(FieldType t) { return t == FieldType::date || t == FieldType::time || t == FieldType::timestamp; }

enum class Cat { operand, boundary, open, close, plus, minus, other };

// The hash of a key made of two piece numbers (first << 32 | second). The standard hash of an
// integer is the integer, and a table of 257 buckets, one of the sizes it grows through, sees
// such a key as first + second: the ranges of nested parentheses, which all have the same sum,
// would share one bucket and every look-up would walk them all.
struct PiecePairHash {
  size_t operator()(std::uint64_t key) const {
    key = (key ^ (key >> 30)) * 0xbf58476d1ce4e5b9ULL;
    key = (key ^ (key >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<size_t>(key ^ (key >> 31));
  }
};

struct Piece {
  std::string text;
  Cat cat = Cat::other;
  std::string name;               // a name as written, for the type of the field it may name
  FieldType typed = FieldType::text;  // date, time or timestamp: a typed literal or the clock
  bool tableAlias = false;        // the name a table is given in FROM, JOIN or UPDATE
  bool compound = false;          // a SELECT of a query joined by UNION, EXCEPT or INTERSECT
  bool target = false;            // a field a statement writes into: a name, never a value to read
  bool storesText = false;        // the call that writes a value into a text field
  size_t query = 0;               // the query the piece stands in (its scope for names)
  size_t columnOf = static_cast<size_t>(-1);  // a value read from the first column of this query
  std::optional<ValueKind> bound;  // a "?" whose value is known to be of this kind
};

Cat categoryOf(const Token& t) {
  switch (t.kind) {
    case TokenKind::identifier: return isOneOf(t, kBoundaryWords) ? Cat::boundary : Cat::operand;
    case TokenKind::quotedIdentifier:
    case TokenKind::string:
    case TokenKind::number:
    case TokenKind::parameter: return Cat::operand;
    case TokenKind::symbol: break;
  }
  std::string_view s = t.text;
  if (s == "(") return Cat::open;
  if (s == ")") return Cat::close;
  if (s == "+") return Cat::plus;
  if (s == "-") return Cat::minus;
  if (s == "," || s == ";" || s == "=" || s == "<" || s == ">" || s == "<=" || s == ">=" || s == "<>" || s == "!=") {
    return Cat::boundary;
  }
  return Cat::other;
}

// The function that answers a word of the clock or the account (CURRENT_DATE, CURDATE, USER,
// ...), written with or without "()"; empty for any other word.
std::string_view clockFunction(const Token& t) {
  if (isWord(t, "CURRENT_DATE") || isWord(t, "CURDATE") || isWord(t, "TODAY")) return "ryx_current_date";
  if (isWord(t, "TIMEVAL")) return "ryx_timeval";
  if (isWord(t, "CURRENT_TIME") || isWord(t, "CURTIME")) return "ryx_current_time";
  if (isWord(t, "CURRENT_TIMESTAMP") || isWord(t, "CURTIMESTAMP")) return "ryx_current_timestamp";
  if (isWord(t, "USERNAME") || isWord(t, "USER") || isWord(t, "CURRENT_USER")) return "ryx_username";
  return {};
}

FieldType clockType(const Token& t) {
  std::string_view f = clockFunction(t);
  if (f == "ryx_current_date") return FieldType::date;
  if (f == "ryx_current_time") return FieldType::time;
  if (f == "ryx_current_timestamp") return FieldType::timestamp;
  return FieldType::text;
}

// The text of a string literal written between single quotes.
std::string unquoteText(std::string_view quoted) {
  std::string text;
  for (size_t k = 1; k + 1 < quoted.size(); ++k) {
    text += quoted[k];
    if (quoted[k] == '\'') ++k;
  }
  return text;
}

void appendPiece(std::string& out, std::string_view text) {
  if (!out.empty()) out += ' ';
  out += text;
}

bool isComparison(const Piece& p) {
  return p.cat == Cat::boundary && (p.text == "=" || p.text == "<>" || p.text == "!=" || p.text == "<" || p.text == ">" ||
                                    p.text == "<=" || p.text == ">=");
}

// Words and signs that make an expression a truth value.
bool isTruthToken(const Token& t) {
  if (t.kind == TokenKind::symbol) {
    std::string_view s = t.text;
    return s == "=" || s == "<>" || s == "!=" || s == "<" || s == ">" || s == "<=" || s == ">=";
  }
  for (std::string_view w : {"AND", "OR", "NOT", "IS", "LIKE", "IN", "BETWEEN", "EXISTS"}) {
    if (isWord(t, w)) return true;
  }
  return false;
}

constexpr size_t kNone = static_cast<size_t>(-1);

class DmlTranslator {
 public:
  struct Next {
    Status status;
    size_t index = 0;
    bool ok() const { return status.ok(); }
  };

  DmlTranslator(const Model* model, std::string_view sql, const std::vector<Token>& tokens,
                const BaseTableInfo* ownTable = nullptr, const std::vector<ValueKind>* boundKinds = nullptr)
      : model_(model), sql_(sql), tokens_(tokens), boundKinds_(boundKinds) {
    // A piece for about every token: a long statement's pieces are not moved again and again.
    pieces_.reserve(tokens_.size());
    queries_.emplace_back();
    if (ownTable) {
      tables_.push_back(ownTable);
      queries_.front().sources.push_back({ownTable->name, ownTable, kNone});
    }
  }

  Status matchParentheses() {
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
    return Status::success();
  }

  // What SQLite would run but the host refuses: its own words and forms of other dialects.
  Status refuseForeignSyntax() const {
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
      // x IN (...) is a truth value: an operator after its list would take the list for its
      // operand, which SQLite reads as a table.
      if (isWord(t, "IN") && next && isSymbol(*next, "(") && match_[i + 1] + 1 < tokens_.size()) {
        const Token& after = tokens_[match_[i + 1] + 1];
        for (std::string_view op : {"+", "-", "*", "/", "%", "^", "**"}) {
          if (isSymbol(after, op)) return syntaxError(sql_, tokens_, match_[i + 1] + 1, "An IN list ends its value: write (x IN (...))");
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
      if (isWord(t, "MATCH") && i > 0 && next && endsValue(tokens_[i - 1]) && startsValue(*next)) {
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

  // A table's name or alias as written: a name that is no word of the statement's own.
  static bool endsName(const Token& t) {
    return t.kind == TokenKind::quotedIdentifier || (t.kind == TokenKind::identifier && !isOneOf(t, kBoundaryWords));
  }
  static bool endsValue(const Token& t) {
    return endsName(t) || isWord(t, "END") || isWord(t, "NULL") || isSymbol(t, ")") || t.kind == TokenKind::string ||
           t.kind == TokenKind::number || t.kind == TokenKind::parameter;
  }
  static bool startsValue(const Token& t) {
    return endsName(t) || isWord(t, "CASE") || isWord(t, "NOT") || isWord(t, "NULL") || isSymbol(t, "(") ||
           isSymbol(t, "-") || isSymbol(t, "+") || t.kind == TokenKind::string || t.kind == TokenKind::number ||
           t.kind == TokenKind::parameter;
  }

  static bool isInternalName(std::string_view name) { return name.size() >= 4 && equalWords(name.substr(0, 4), "ryx_"); }

  // A name of the translation's own (a WITH query, its columns): one that no name the statement
  // writes can be, since a user may name a table or field so too.
  std::string internalName(std::string_view base) const {
    if (internalSuffix_.empty()) return std::string(base);
    return std::string(base) + internalSuffix_;
  }

  // Whether the SELECT at i has a FROM at its own level, before its level or query ends.
  bool hasFrom(size_t i) const {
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

  // What a level of the statement has shown so far, for its ORDER BY, OFFSET and FETCH FIRST.
  struct OrderTerm {
    size_t b;  // the term's pieces, from b up to (not including) e, with its own COLLATE if any
    size_t e;
    std::string direction;
  };
  struct LevelState {
    size_t start = 0;          // its first piece
    size_t from = kNone;       // the piece of its FROM
    size_t order = kNone;      // the piece of its ORDER
    bool compound = false;     // UNION, EXCEPT or INTERSECT
    bool inOrder = false;
    bool termOpen = false;
    size_t termStart = 0;
    std::vector<OrderTerm> terms;
  };

  struct Limit {
    size_t placeholder;  // the piece that becomes the subquery
    LevelState level;
    std::string count;
    std::string offset;
    bool percent;
    bool withTies;
    size_t ties;  // the token WITH of WITH TIES
  };

  // Ends the ORDER BY term being read. It keeps SQLite's own order, BINARY for texts (see the
  // header), or the COLLATE written with it.
  void closeOrderTerm(LevelState& level) {
    if (!level.termOpen) return;
    level.termOpen = false;
    if (pieces_.size() == level.termStart) return;
    level.terms.push_back({level.termStart, pieces_.size(), {}});
  }

  static bool isCount(const Token& t) { return t.kind == TokenKind::number || t.kind == TokenKind::parameter; }

  // The count of OFFSET or FETCH FIRST at k, a number or a "?", as `kind` takes it. A written
  // count that its clause does not take is refused here; a "?" is checked against the same
  // rule as it runs, with the same message, and keeps its own number since the clauses change
  // places. A whole number past SQLite's integers counts as the largest of them, which keeps
  // every row, or as an offset none.
  Status count(size_t k, RowCount kind, std::string& out) const {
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

  // OFFSET n {ROW|ROWS} and FETCH {FIRST|NEXT} [n [PERCENT]] {ROW|ROWS} {ONLY|WITH TIES} at i,
  // as SQLite's LIMIT and OFFSET; PERCENT and WITH TIES count the rows they keep in a subquery.
  Next offsetFetch(size_t i, size_t e, LevelState& level) {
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

  Status statement(Translation::Kind& kind) {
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

  Status expression() { return level(0, tokens_.size()); }

  // SQLite tells names apart by the case of a-z alone, the host by the name rule (db/Text.h), so
  // each name the statement writes goes to SQLite as the thing it names is known there, found in
  // the name's own query as its type is (namedAt): a name before "." as the FROM item it names,
  // any other as the field or query column it names, or as the AS name it uses. A field that a
  // statement writes into is of its target table. A select item's AS name stays as written, and
  // a name that names nothing goes as it was first written. Keywords and function names stay as
  // they are. A statement and tables of names in a-z alone need nothing: SQLite's own comparison
  // is then the rule.
  void resolveNames() {
    if (!namesNeedResolving()) return;
    matchPieces();
    std::unordered_map<std::string, std::string> firstWritten;  // by nameKey
    for (size_t i = 0; i < pieces_.size(); ++i) {
      Piece& p = pieces_[i];
      if (p.name.empty() || p.tableAlias || p.columnOf != kNone || !isNameUse(i)) continue;
      std::optional<std::string_view> known;
      if (i + 1 < pieces_.size() && pieces_[i + 1].text == ".") {
        known = sourceSpelling(i);
      } else if (p.target) {
        if (const FieldInfo* f = tables_.front()->field(p.name)) known = f->name;
      } else if (i == 0 || !isWordPiece(pieces_[i - 1], "AS")) {
        if (auto named = namedAt(i)) known = spellingOf(*named, 0);
      }
      if (!known) known = firstWritten.try_emplace(nameKey(p.name), p.name).first->second;
      if (!equalWords(*known, p.name)) p.text = quoteName(*known);
    }
  }

  // ROWMODID, the count of changes of a record, read from the file's own count; written
  // "Table".ROWMODID or, when the statement names one table, ROWMODID alone.
  Status resolveRowModIds() {
    for (size_t at : rowModIds_) {
      const Reference* reference = references_.size() == 1 ? &references_.front() : nullptr;
      bool qualified = at >= 2 && pieces_[at - 1].text == "." && !pieces_[at - 2].name.empty();
      if (qualified) {
        reference = nullptr;
        for (const auto& r : references_) {
          if (equalNames(r.name, pieces_[at - 2].name)) reference = &r;
        }
      }
      if (!reference) return Status::failure(errors::kSqlSyntax, "ROWMODID needs the name of its table here.");
      if (qualified) {
        pieces_[at - 2].text.clear();
        pieces_[at - 1].text.clear();
        pieces_[at - 1].cat = Cat::operand;
      }
      pieces_[at].text = "(SELECT coalesce(max(mod_count), 0) FROM ryxhost_record_mods WHERE base_id = " +
                         std::to_string(reference->baseId) + " AND record_id = " + quoteName(reference->name) + ".ROWID)";
      pieces_[at].cat = Cat::operand;
    }
    return Status::success();
  }

  // Pairs each "(" piece with its ")".
  void matchPieces() {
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

  Status render(std::string& out) {
    matchPieces();
    for (const Limit& l : limits_) {
      if (Status s = limitSubquery(l, pieces_[l.placeholder].text); !s.ok()) return s;
    }
    out.clear();
    renderRange(0, pieces_.size(), out);
    return Status::success();
  }

 private:
  struct Reference {
    std::string name;  // the name SQLite knows the table by in this statement
    std::int64_t baseId;
  };

  // A FROM item of a query: a table, a catalog, or a query in parentheses.
  struct Source {
    std::string name;                      // as the query knows it: its alias, else its table's name
    const BaseTableInfo* table = nullptr;  // a table's fields; none for a catalog or a query
    size_t query = kNone;                  // a query in FROM: its (first) query
  };
  // A query: a SELECT with its FROM items as the scope of its names. Query 0 is the statement's
  // own scope (the table of an UPDATE or DELETE, a calculation's table).
  struct Query {
    size_t parent = kNone;    // the query whose names its own names fall back on
    size_t select = kNone;    // the piece of its SELECT
    size_t compound = kNone;  // of a query joined by UNION, EXCEPT or INTERSECT: its place in compounds_
    std::vector<Source> sources;
  };

  // The kind of the value bound to the n-th "?", when the statement is translated for values
  // of known kinds.
  std::optional<ValueKind> boundKind(size_t n) const {
    if (!boundKinds_ || n == 0 || n > boundKinds_->size()) return std::nullopt;
    return (*boundKinds_)[n - 1];
  }
  static FieldType boundFieldType(ValueKind kind) {
    switch (kind) {
      case ValueKind::date: return FieldType::date;
      case ValueKind::time: return FieldType::time;
      case ValueKind::timestamp: return FieldType::timestamp;
      default: return FieldType::text;
    }
  }

  // Whether a name written in the statement, or one of its tables' fields, holds a character
  // beyond 0x80, where the name rule and SQLite's comparison part.
  bool namesNeedResolving() const {
    auto beyondAscii = [](std::string_view name) {
      return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    for (const Piece& p : pieces_) {
      if (beyondAscii(p.name)) return true;
    }
    for (const BaseTableInfo* table : tables_) {
      for (const FieldInfo& f : table->fields) {
        if (beyondAscii(f.name)) return true;
      }
    }
    return std::any_of(references_.begin(), references_.end(), [&](const Reference& r) { return beyondAscii(r.name); });
  }

  // Whether the name at piece i is written as a name of something: quoted, or a bare word that
  // is no keyword of SQLite's and calls no function.
  bool isNameUse(size_t i) const {
    const Piece& p = pieces_[i];
    if (!p.text.empty() && p.text.front() == '"') return true;
    if (i + 1 < pieces_.size() && pieces_[i + 1].cat == Cat::open) return false;
    return sqlite3_keyword_check(p.text.data(), static_cast<int>(p.text.size())) == 0;
  }

  const Reference* referenceNamed(std::string_view name) const {
    return findNamed(references_, name, [](const Reference& r) -> std::string_view { return r.name; });
  }

  // A piece of the query being read.
  Piece& pushPiece(std::string text, Cat cat, std::string name = {}, FieldType typed = FieldType::text) {
    Piece& p = pieces_.emplace_back();
    p.text = std::move(text);
    p.cat = cat;
    p.name = std::move(name);
    p.typed = typed;
    p.query = current_;
    return p;
  }
  void push(std::string text, Cat cat) { pushPiece(std::move(text), cat); }
  void push(const Token& t) {
    // A "?" keeps its number: a statement written twice (FETCH FIRST ... PERCENT) binds it twice.
    // It goes through the function that turns a number bound as its digits back into a number.
    std::string text = t.kind == TokenKind::parameter
                           ? std::string(kArgumentFunction) + "(?" + std::to_string(parameterNumber_[static_cast<size_t>(&t - tokens_.data())]) + ")"
                           : std::string(t.text);
    if (t.kind == TokenKind::number) {
      if (auto exact = exactNumber(t)) text = *exact;
    }
    const bool alias = std::find(aliasTokens_.begin(), aliasTokens_.end(), static_cast<size_t>(&t - tokens_.data())) != aliasTokens_.end();
    Piece& p = pushPiece(std::move(text), categoryOf(t), isName(t) ? nameOf(t) : std::string());
    p.tableAlias = alias;
    if (t.kind == TokenKind::parameter) p.bound = boundKind(parameterNumber_[static_cast<size_t>(&t - tokens_.data())]);
  }

  // A number literal that SQLite would read as a double short of its digits (past 15
  // significant digits, or an integer past 64 bits), as the function that keeps every digit; a
  // sign just before it goes into it, since SQLite's own minus would read it as a double again.
  std::optional<std::string> exactNumber(const Token& t) {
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
  void pushTyped(std::string text, FieldType typed) { pushPiece(std::move(text), Cat::operand, {}, typed); }
  // A field that a statement writes into: named as any field is, so that it resolves by the
  // name rule, but never read as a value.
  void pushTarget(const Token& t) {
    push(t);
    pieces_.back().target = true;
  }

  // The tokens of one parenthesis level, from b up to (not including) e.
  Status level(size_t b, size_t e) {
    bool inFrom = false;
    bool expectTable = false;
    LevelState state;
    state.start = pieces_.size();
    std::vector<size_t> selects;  // the pieces of this level's SELECT words
    const size_t enclosing = current_;
    std::vector<size_t> levelQueries;  // the queries this level's SELECT words begin
    bool derived = false;              // a "(" where FROM expects a table: a query in FROM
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
      if (isSymbol(t, "(")) {
        size_t close = match_[i];
        if (auto quantified = quantifiedComparison(i, close); quantified != kNone) {
          if (Status s = quantifiedSubquery(i, close, quantified); !s.ok()) return s;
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
      if (t.kind == TokenKind::identifier) {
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
          if (Status s = simple ? searchedCase(i + 1, end) : level(i + 1, end); !s.ok()) return s;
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
        if ((isWord(t, "LEFT") || isWord(t, "RIGHT")) && i + 1 < e && isSymbol(tokens_[i + 1], "(")) {
          push(isWord(t, "LEFT") ? "ryx_left" : "ryx_right", Cat::operand);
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

  // The query in FROM that begins with the query `inner`, its tokens ending before `next`: a
  // FROM item known by the name given after it. It sees the queries round the query whose FROM
  // holds it, not that query's other FROM items.
  void derivedTable(size_t inner, size_t next, size_t e) {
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

  // The body of CASE V WHEN W THEN ... (after CASE, up to END) as CASE WHEN V = W THEN ...: each
  // WHEN compares its value with V as "=" does.
  Status searchedCase(size_t b, size_t e) {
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
    auto compared = [&](size_t from, size_t to) {
      // A value with an operator weaker than "=" keeps its own parentheses.
      bool wrap = !isOperand(from, to);
      if (wrap) push("(", Cat::open);
      if (Status s = level(from, to); !s.ok()) return s;
      if (wrap) push(")", Cat::close);
      return Status::success();
    };
    for (size_t w = 0; w < words.size(); ++w) {
      const size_t from = words[w] + 1;
      const size_t to = w + 1 < words.size() ? words[w + 1] : e;
      push(tokens_[words[w]]);
      if (!isWord(tokens_[words[w]], "WHEN") || from == to) {
        if (Status s = level(from, to); !s.ok()) return s;
        continue;
      }
      if (Status s = compared(b, words.front()); !s.ok()) return s;
      push("=", Cat::boundary);
      if (Status s = compared(from, to); !s.ok()) return s;
    }
    return Status::success();
  }

  // Whether the tokens from b to e hold no word or sign that binds weaker than "=", at their own
  // level.
  bool isOperand(size_t b, size_t e) const {
    for (size_t k = b; k < e; ++k) {
      if (isSymbol(tokens_[k], "(")) {
        k = match_[k];
      } else if (isWord(tokens_[k], "CASE") && caseEnd_[k] != kNone) {
        k = caseEnd_[k];
      } else if (isTruthToken(tokens_[k]) || isWord(tokens_[k], "COLLATE")) {
        return false;
      }
    }
    return true;
  }

  // Whether the tokens from b to e, at their own level, make a truth value.
  bool isTruthValue(size_t b, size_t e) const {
    if (b < e && isSymbol(tokens_[b], "(") && match_[b] + 1 == e) return isTruthValue(b + 1, e - 1);
    for (size_t k = b; k < e; ++k) {
      if (isSymbol(tokens_[k], "(")) {
        k = match_[k];
      } else if (isTruthToken(tokens_[k])) {
        return true;
      }
    }
    return false;
  }

  // For "(" at open, right after ANY or ALL that follows a comparison and before a SELECT: the
  // piece of that comparison; else kNone.
  size_t quantifiedComparison(size_t open, size_t close) const {
    if (open < 1 || open + 1 >= close || !isWord(tokens_[open + 1], "SELECT")) return kNone;
    if (!isWord(tokens_[open - 1], "ANY") && !isWord(tokens_[open - 1], "ALL")) return kNone;
    if (pieces_.size() < 2 || !isComparison(pieces_[pieces_.size() - 2])) return kNone;
    return pieces_.size() - 2;
  }

  // x <op> ANY (subquery) and x <op> ALL (subquery), which SQLite lacks, as a subquery over the
  // subquery's values in SQL-92's three values. Each comparison is weighed false 0, unknown 1,
  // true 2; ALL is the least weight (true for no values), ANY the greatest (false for none), and
  // unknown answers NULL.
  Status quantifiedSubquery(size_t open, size_t close, size_t comparison) {
    bool all = isWord(tokens_[open - 1], "ALL");
    // The left operand: the pieces back to the boundary before it, at its own level.
    size_t start = comparison;
    int depth = 0;
    while (start > 0) {
      const Piece& p = pieces_[start - 1];
      if (p.cat == Cat::close) ++depth;
      if (p.cat == Cat::open) {
        if (depth == 0) break;
        --depth;
      }
      if (depth == 0 && p.cat == Cat::boundary) break;
      --start;
    }
    if (start == comparison) return syntaxError(sql_, tokens_, open - 1, "ANY and ALL need a value to compare");
    std::vector<Piece> left(pieces_.begin() + static_cast<std::ptrdiff_t>(start), pieces_.begin() + static_cast<std::ptrdiff_t>(comparison));
    Piece op = pieces_[comparison];
    // A query in the left operand is known by its SELECT, which types the value it answers.
    std::vector<size_t> leftQueries;
    for (size_t q = 0; q < queries_.size(); ++q) {
      if (queries_[q].select != kNone && queries_[q].select >= start && queries_[q].select < comparison) leftQueries.push_back(q);
    }
    pieces_.resize(start);
    auto moved = [&](size_t to) {  // pieces noted by place move with the left operand
      for (size_t& at : rowModIds_) at = at >= start && at < comparison ? at - start + to : at;
      for (size_t q : leftQueries) queries_[q].select = queries_[q].select - start + to;
    };
    auto pushCase = [&](std::initializer_list<std::pair<const char*, const char*>> whens, const char* otherwise) {
      for (const auto& [when, then] : whens) {
        push("WHEN", Cat::boundary);
        push(when, Cat::operand);
        push("THEN", Cat::boundary);
        push(then, Cat::operand);
      }
      if (otherwise) {
        push("ELSE", Cat::boundary);
        push(otherwise, Cat::operand);
      }
      push("END", Cat::boundary);
    };
    push("(", Cat::open);
    push("WITH", Cat::boundary);
    push(internalName("ryx_values") + "(" + internalName("ryx_value") + ")", Cat::operand);
    push("AS", Cat::boundary);
    push("(", Cat::open);
    const size_t subquery = queries_.size();
    if (Status s = level(open + 1, close); !s.ok()) return s;
    push(")", Cat::close);
    push("SELECT", Cat::boundary);
    push("CASE", Cat::boundary);
    push("coalesce", Cat::operand);
    push("(", Cat::open);
    push(all ? "min" : "max", Cat::operand);
    push("(", Cat::open);
    push("CASE", Cat::boundary);
    push("(", Cat::open);
    moved(pieces_.size());
    for (Piece& p : left) pieces_.push_back(std::move(p));
    pieces_.push_back(std::move(op));
    // Each value is the subquery's one column, and compares as that column does.
    pushPiece(internalName("ryx_value"), Cat::operand, internalName("ryx_value")).columnOf = subquery;
    push(")", Cat::close);
    pushCase({{"1", "2"}, {"0", "0"}}, "1");
    push(")", Cat::close);
    push(",", Cat::boundary);
    push(all ? "2" : "0", Cat::operand);
    push(")", Cat::close);
    pushCase({{"2", "1"}, {"0", "0"}}, nullptr);
    push("FROM", Cat::boundary);
    push(internalName("ryx_values"), Cat::operand);
    push(")", Cat::close);
    return Status::success();
  }

  // A table name at i: the catalog, or an occurrence written as its base table.
  Next table(size_t i, size_t e, bool allowAlias, const BaseTableInfo** baseOut = nullptr) {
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

  // cast(<expression> AS <type>) at i.
  Next cast(size_t i) {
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

  struct TypeWord {
    Status status;
    FieldType type = FieldType::text;
    bool ok() const { return status.ok(); }
  };

  // A type of cast(), from b to e: a type word and, for the types that take them, a length.
  TypeWord typeWord(size_t b, size_t e) {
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

  Status typedLiteral(size_t i) {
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

  struct Range {
    size_t b;
    size_t e;
  };

  std::vector<Range> splitAtCommas(size_t b, size_t e) const {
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

  // A field of the target table that a statement writes into.
  Status writableField(const BaseTableInfo& base, const Token& t, const FieldInfo*& field) {
    std::string name = nameOf(t);
    if (equalNames(name, "ROWID")) return fieldNotModifiable(name);
    field = base.field(name);
    if (!field) return fieldMissing(name, base.name);
    if (field->fieldClass != FieldClass::normal) return fieldNotModifiable(field->name);
    return Status::success();
  }

  // One value written into a field: through the field type's conversion where it has one. A
  // text field keeps no empty text apart from no value: '' is stored as NULL, as on the host,
  // where "City" IS NULL finds a field written with ''.
  Status storedValue(Range r, const FieldInfo* field) {
    if (r.b == r.e) return syntaxError(sql_, tokens_, r.e, "A value is missing");
    return stored(field, [&] { return level(r.b, r.e); });
  }

  // The pieces that `value` pushes, written into `field`: through its type's conversion.
  template <typename PushValue>
  Status stored(const FieldInfo* field, PushValue value) {
    bool convert = field && isConverted(field->type);
    bool text = field && field->type == FieldType::text;
    bool number = field && field->type == FieldType::number;
    if (convert || text || number) {
      push(convert ? std::string(castFunction(field->type)) : number ? std::string(kStoreNumberFunction) : "nullif", Cat::operand);
      pieces_.back().storesText = text;
      push("(", Cat::open);
    }
    if (Status s = value(); !s.ok()) return s;
    if (text) {
      push(",", Cat::boundary);
      push("''", Cat::operand);
    }
    if (convert || text || number) push(")", Cat::close);
    return Status::success();
  }

  Status insertStatement() {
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

  // The query of INSERT ... SELECT at i, each of its columns stored through its field's
  // conversion as VALUES stores a value. A select list that lines up with the fields has each
  // item wrapped where it stands; a "*", a name given without AS, SELECT DISTINCT (whose rows
  // are told apart as they are, not as converted) or a query joined by UNION, EXCEPT or
  // INTERSECT has the whole query's columns converted by place, read from it as a
  // WITH query whose columns are named in the WITH itself (SQLite names a query's columns
  // after how they are written, which a "*" or a join can make ambiguous).
  Status insertedQuery(size_t i, size_t n, const std::vector<const FieldInfo*>& columns) {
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

  // Whether the token at k is a name given to the value before it without AS: a name that is
  // no keyword of SQLite's, right after a value's last token (a word that binds no operand).
  bool isAliasAfterValue(size_t k) const {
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

  Status updateStatement() {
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

  std::string rendered(size_t b, size_t e) {
    std::string out;
    renderRange(b, e, out);
    return out;
  }

  // The items of a select list from b to e, each without its "AS name", and their names.
  std::vector<std::pair<std::string, std::string>> selectItems(size_t b, size_t e) {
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

  // The LIMIT of FETCH FIRST n PERCENT (n percent of the rows, rounded up) or FETCH FIRST n ROWS
  // WITH TIES (every row up to the last that sorts level with row OFFSET + n, n being that share
  // of the rows with PERCENT), counted in a subquery over the statement itself.
  Status limitSubquery(const Limit& l, std::string& out) {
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
        std::string expression = rendered(term.b, key);
        if (auto item = namedItem(term.b, key, items)) expression = items[*item].first;
        if (auto sortKey = key == term.e ? numberSortKey(term.b, key, level.start) : std::nullopt) expression = *sortKey;
        appendOrderTerm(order, "(" + expression + ")", term, key);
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
        if (key == term.e && numberSortKey(term.b, key, level.start)) {
          column = std::string(kNumberTextFunction) + "(" + column + ") COLLATE " + std::string(kNumberCollation);
        }
        appendOrderTerm(order, column, term, key);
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

  // Where an ORDER BY term's own COLLATE starts, at the term's level; its end when it has none.
  size_t keyEnd(const OrderTerm& term) const {
    for (size_t k = term.b; k < term.e; ++k) {
      if (pieces_[k].cat == Cat::open) {
        k = pieceMatch_[k];
      } else if (equalWords(pieces_[k].text, "COLLATE")) {
        return k;
      }
    }
    return term.e;
  }

  // The select item that the pieces from b to e name by its place or by its AS name.
  std::optional<size_t> namedItem(size_t b, size_t e, const std::vector<std::pair<std::string, std::string>>& items) const {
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

  // A term of the ranking's ORDER BY: its expression, its own COLLATE (from key on) and its
  // direction.
  void appendOrderTerm(std::string& order, const std::string& expression, const OrderTerm& term, size_t key) {
    if (!order.empty()) order += ", ";
    order += expression;
    std::string collation = rendered(key, term.e);
    if (!collation.empty()) order += " " + collation;
    if (!term.direction.empty()) order += " " + term.direction;
  }

  // --- Types, and the conversions where they meet ------------------------------------------
  //
  // Each value's type is decided once, from what it is: a field's type, a literal's, a
  // function's result type, the common type of the arms of CASE, COALESCE, NULLIF and the
  // scalar MAX and MIN, a query's column, what a name names in its own query. A "?" is of the
  // kind of the value bound to it where the statement is translated for it, else a parameter's,
  // met as a value of unknown type. The place a value stands in says what it wants (a Want); a
  // conversion is written only where the two differ.

  enum class Type { unknown, parameter, null, number, text, date, time, timestamp, container, truth };

  enum class Want {
    column,         // the value as SQLite holds it: a number field's column as its canonical text
    compared,       // a number field's column met as a number: as it is, under its column's number order
    value,          // handed on: a number field as its number
    compoundValue,  // a column of a compound query beside computed ones: as value, keeping its name
    apart,          // a number in a column of a compound query where numbers meet texts: as
                    // compoundValue, a long number kept apart from the text of its digits
    text,           // a text: a number as its canonical text
    key,            // a value met as a number: its canonical text (a constant's as the statement
                    // is translated, any other's by kNumberTextFunction)
    keyEach,        // the column of an IN subquery, each as key
    comparedEach,   // the column of an IN subquery, each as compared
    listed,         // the values of an IN list, each as itemWants_ says
  };

  // A comparison by size of two values made canonical, or BETWEEN over them: written with
  // kNumberOrderFunction.
  struct Ordered {
    size_t op;                   // the slice whose boundary after it is the operator
    std::vector<size_t> others;  // the slices compared with the left side
    bool negated;                // NOT BETWEEN
    // Of each of BETWEEN's bounds, whether it meets the left side as a number; one that does
    // not is compared with the left side as it stands, which is then rendered as plainWant.
    std::vector<bool> numeric;
    Want plainWant = Want::column;
  };

  // An IN list whose values meet a text left side, some as numbers and some as texts: written
  // as the OR of two IN lists.
  struct SplitIn {
    size_t list;  // the slice of the list
    bool negated;  // NOT IN
  };

  // The comparisons of one range written in a form of their own, by the slice of their left
  // side in that range.
  struct Rewrites {
    std::unordered_map<size_t, SplitIn> splits;
    std::unordered_map<size_t, Ordered> ordered;
  };

  struct NameType {
    Type type = Type::unknown;
    bool column = false;  // a field's column, or the name AS gives one alone
  };

  static Type typeOfField(FieldType t) {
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

  // A "?" acts as the value bound to it would, written.
  static Type typeOfBound(ValueKind kind) {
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

  // What a name stands for: a table's field, or column `column` of query `query` (the first of
  // a compound); `listed` when it is the item of its own query's select list whose AS name it uses.
  struct Named {
    const FieldInfo* field = nullptr;
    size_t query = kNone;
    size_t column = 0;
    bool listed = false;
  };

  // What the name at piece i stands for, found as SQLite finds it: a field of a table or a
  // column of a query in FROM, among the FROM items of the name's own query, then of the
  // queries round it (a correlated subquery); a name written "Item"."Name" among the columns of
  // that item alone. A name that AS gives in a query's select list (which ORDER BY, GROUP BY
  // and HAVING may use) stands for its value where no FROM item has the name.
  std::optional<Named> namedAt(size_t i) const {
    const Piece& p = pieces_[i];
    const bool qualified = i >= 2 && pieces_[i - 1].text == "." && !pieces_[i - 2].name.empty();
    for (size_t q = p.query; q != kNone; q = queries_[q].parent) {
      if (qualified) {
        if (const Source* source = sourceNamed(q, pieces_[i - 2].name)) return sourceColumn(*source, p.name);
        continue;
      }
      for (const Source& source : queries_[q].sources) {
        if (auto named = sourceColumn(source, p.name)) return named;
      }
      if (auto named = listedName(q, p.name)) return named;
    }
    return std::nullopt;
  }

  // The type of what the name at piece i stands for (namedAt). Each answer is kept: a name is
  // asked for wherever it meets another value.
  std::optional<NameType> nameTypeAt(size_t i) const {
    const Piece& p = pieces_[i];
    if (p.columnOf == kNone && p.name.empty()) return std::nullopt;
    if (resolved_.size() != pieces_.size()) resolved_.assign(pieces_.size(), Resolution{});
    Resolution& r = resolved_[i];
    if (r.state == Resolution::done) return r.type;
    if (r.state == Resolution::busy) return std::nullopt;  // a name that stands for itself
    r.state = Resolution::busy;
    std::optional<NameType> found;
    if (p.columnOf != kNone) {
      found = columnType(p.columnOf, 0);
    } else if (auto named = namedAt(i)) {
      found = typeOfNamed(*named);
    }
    resolved_[i] = {Resolution::done, found};
    return found;
  }

  NameType typeOfNamed(const Named& named) const {
    if (named.field) return NameType{typeOfField(named.field->type), true};
    if (!named.listed) return columnType(named.query, named.column);
    Range r = selectItemsOf(queries_[named.query].select)[named.column].range;
    return NameType{typeOf(r.b, r.e), isNumberColumn(r.b, r.e)};
  }

  // The FROM item of query q known by `name`: one known by it as written before one that is the
  // same name by the rule, as a table reference is found.
  const Source* sourceNamed(size_t q, std::string_view name) const {
    if (name.empty()) return nullptr;
    return findNamed(queries_[q].sources, name, [](const Source& source) -> std::string_view { return source.name; });
  }

  // The column `name` of a FROM item: a table's field, or a query's column.
  std::optional<Named> sourceColumn(const Source& source, std::string_view name) const {
    if (source.table) {
      const FieldInfo* f = source.table->field(name);
      if (!f) return std::nullopt;
      return Named{f};
    }
    if (source.query != kNone) return columnNamed(source.query, name);
    return std::nullopt;
  }

  // The column of query q (the first of a compound) that `name` names: the first item, in the
  // order of the select list, whose AS name it is, or that names the field alone without one,
  // or a column that a "*" brings (of the FROM item a "x.*" names, of each FROM item for "*").
  std::optional<Named> columnNamed(size_t q, std::string_view name) const {
    const std::vector<SelectItem>& items = selectItemsOf(queries_[q].select);
    for (size_t c = 0; c < items.size(); ++c) {
      Range r = items[c].range;
      if (!items[c].alias.empty()) {
        if (equalNames(items[c].alias, name)) return Named{nullptr, q, c};
      } else if (isLoneField(r.b, r.e)) {
        if (equalNames(pieces_[r.e - 1].name, name)) return Named{nullptr, q, c};
      } else if (r.e == r.b + 1 && pieces_[r.b].text == "*") {
        for (const Source& source : queries_[q].sources) {
          if (auto named = sourceColumn(source, name)) return named;
        }
      } else if (r.e == r.b + 3 && pieces_[r.e - 1].text == "*" && pieces_[r.b + 1].text == "." && !pieces_[r.b].name.empty()) {
        const Source* source = sourceNamed(q, pieces_[r.b].name);
        if (auto named = source ? sourceColumn(*source, name) : std::nullopt) return named;
      }
    }
    return std::nullopt;
  }

  // A name that AS gives in query q's select list.
  std::optional<Named> listedName(size_t q, std::string_view name) const {
    if (queries_[q].select == kNone) return std::nullopt;
    const std::vector<SelectItem>& items = selectItemsOf(queries_[q].select);
    for (size_t c = 0; c < items.size(); ++c) {
      const SelectItem& item = items[c];
      if (!item.alias.empty() && equalNames(item.alias, name) && item.range.b < item.range.e) return Named{nullptr, q, c, true};
    }
    return std::nullopt;
  }

  // The name SQLite knows the FROM item by that the name at piece i names, in the name's own
  // query or the queries round it; else the table reference of the statement it names.
  std::optional<std::string_view> sourceSpelling(size_t i) const {
    for (size_t q = pieces_[i].query; q != kNone; q = queries_[q].parent) {
      if (const Source* source = sourceNamed(q, pieces_[i].name)) return source->name;
    }
    if (const Reference* r = referenceNamed(pieces_[i].name)) return r->name;
    return std::nullopt;
  }

  // The name SQLite knows what a name stands for by: a field's own name, a column's AS name as
  // written, or the name of the field or column that the column shows alone. `depth` counts the
  // queries passed through.
  std::optional<std::string_view> spellingOf(const Named& named, size_t depth) const {
    if (named.field) return named.field->name;
    const std::vector<SelectItem>& items = selectItemsOf(queries_[named.query].select);
    if (named.column >= items.size()) return std::nullopt;
    const SelectItem& item = items[named.column];
    if (!item.alias.empty()) return item.alias;
    if (!isLoneField(item.range.b, item.range.e) || depth > queries_.size()) return std::nullopt;
    auto inner = namedAt(item.range.e - 1);
    return inner ? spellingOf(*inner, depth + 1) : std::nullopt;
  }

  // The type of column c of query q. A column of a query joined by UNION, EXCEPT or INTERSECT
  // is of the common type of its queries' columns there, and a number field's column where
  // each of them shows one.
  NameType columnType(size_t q, size_t c) const {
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

  // Whether the pieces from b to e are a number field's column (or a name AS gives one).
  bool isNumberColumn(size_t b, size_t e) const {
    if (!isLoneField(b, e)) return false;
    std::optional<NameType> t = nameTypeAt(e - 1);
    return t && t->type == Type::number && t->column;
  }

  // Whether the pieces from b to e are a number as SQLite writes one.
  bool isNumberLiteral(size_t b, size_t e) const {
    if (e != b + 1 || !pieces_[b].name.empty() || pieces_[b].text.empty()) return false;
    char c = pieces_[b].text.front();
    return (c >= '0' && c <= '9') || c == '.';
  }

  static bool isArithmetic(const Piece& p) {
    return p.cat == Cat::plus || p.cat == Cat::minus ||
           (p.cat == Cat::other && (p.text == "*" || p.text == "/" || p.text == "%" || p.text == "^" || p.text == "**"));
  }

  static bool isTruthPiece(const Piece& p) {
    if (isComparison(p)) return true;
    for (std::string_view w : {"AND", "OR", "NOT", "IS", "LIKE", "IN", "BETWEEN", "EXISTS"}) {
      if (isWordPiece(p, w)) return true;
    }
    return false;
  }

  Type typeOf(size_t b, size_t e) const {
    if (b >= e) return Type::unknown;
    if (e == b + 1) return typeOfPiece(b);  // one piece: known at once
    const std::uint64_t key = rangeKey(b, e);
    if (auto parsed = exprAt_.find(key); parsed != exprAt_.end()) return exprType(parsed->second);
    if (auto known = types_.find(key); known != types_.end()) return known->second;
    for (size_t k = b; k < e; ++k) {
      if (pieces_[k].cat == Cat::open) {
        k = pieceMatch_[k];
      } else if (pieces_[k].cat == Cat::boundary) {
        Type t = isTruthPiece(pieces_[k]) ? Type::truth : Type::unknown;
        types_.emplace(key, t);
        return t;
      }
    }
    return exprType(exprOf(b, e));
  }

  Type typeOfPiece(size_t i) const {
    const Piece& p = pieces_[i];
    if (p.cat == Cat::boundary) return isTruthPiece(p) ? Type::truth : Type::unknown;
    if (p.cat == Cat::plus || p.cat == Cat::minus) return Type::unknown;
    return operandType(i, i + 1);
  }

  static std::uint64_t rangeKey(size_t b, size_t e) { return (static_cast<std::uint64_t>(b) << 32) | e; }

  // --- Arithmetic, parsed once ------------------------------------------------------------
  //
  // A value between two boundaries is its factors joined by the arithmetic operators: "+" and
  // "-" bind weakest, then "*", "/" and "%", then "^" and "**", each from left to right. A sign
  // is part of its factor and binds tighter than any of them ("- 2 ^ 2" is 4). Each range is
  // parsed once into nodes, and each node's type is found once, from its operands'.
  struct Expr {
    enum class Kind { factor, add, subtract, multiply, divide, modulo, power };
    Kind kind = Kind::factor;
    Range range;
    size_t left = kNone;  // an operator's operands, by their place in exprs_
    size_t right = kNone;
    std::optional<Type> type;
  };

  static Expr::Kind operatorKind(const Piece& p) {
    if (p.cat == Cat::plus) return Expr::Kind::add;
    if (p.cat == Cat::minus) return Expr::Kind::subtract;
    if (p.text == "*") return Expr::Kind::multiply;
    if (p.text == "/") return Expr::Kind::divide;
    if (p.text == "%") return Expr::Kind::modulo;
    return Expr::Kind::power;
  }

  // How tightly an operator binds: 0 for "+" and "-", 1 for "*", "/" and "%", 2 for "^", "**".
  static int arithmeticLevel(Expr::Kind kind) {
    switch (kind) {
      case Expr::Kind::add:
      case Expr::Kind::subtract: return 0;
      case Expr::Kind::multiply:
      case Expr::Kind::divide:
      case Expr::Kind::modulo: return 1;
      default: return 2;
    }
  }

  // The node of the pieces from b to e, which hold no boundary at their own level.
  size_t exprOf(size_t b, size_t e) const {
    if (auto parsed = exprAt_.find(rangeKey(b, e)); parsed != exprAt_.end()) return parsed->second;
    std::vector<size_t> operators = binaryOperators(b, e);
    return exprNode(b, e, operators.data(), operators.data() + operators.size(), 0);
  }

  // The node of b to e, whose binary operators are [first, last), parsed from operators of
  // `level` on: the range is split at its operators of the weakest level it holds, each part
  // being the operand of the operator after it.
  size_t exprNode(size_t b, size_t e, const size_t* first, const size_t* last, int level) const {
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

  size_t addExpr(Expr expr) const {
    exprs_.push_back(std::move(expr));
    const size_t node = exprs_.size() - 1;
    exprAt_.emplace(rangeKey(exprs_[node].range.b, exprs_[node].range.e), node);
    return node;
  }

  // A chain of operators is walked down its left operands, not recursed: a statement may
  // join thousands of values by "+".
  Type exprType(size_t node) const {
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

  // Signs, however many, leave the type of what they stand before.
  Type factorType(Range r) const {
    size_t first = r.b;
    while (first < r.e && (pieces_[first].cat == Cat::plus || pieces_[first].cat == Cat::minus)) ++first;
    if (first == r.e) return Type::unknown;
    return first > r.b ? typeOf(first, r.e) : operandType(first, r.e);
  }

  // "+" and "-" join texts and move dates, times and timestamps; a date less a date (a time less
  // a time, ...) is the number of days (seconds) between them.
  static Type additiveType(Type left, Type right, bool subtract) {
    auto temporal = [](Type t) { return t == Type::date || t == Type::time || t == Type::timestamp; };
    if (left == Type::text || right == Type::text) return Type::text;
    if (temporal(right)) return subtract && left == right ? Type::number : right;
    if (temporal(left)) return left;
    const bool number = left == Type::number || left == Type::null;
    return number && (right == Type::number || right == Type::null) ? Type::number : Type::unknown;
  }

  Type operandType(size_t b, size_t e) const {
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
      if (isWordPiece(pieces_[b + 1], "CASE")) return caseType(b + 1, e - 1);
      return typeOf(b + 1, e - 1);
    }
    if (e >= b + 3 && isFunctionName(first) && pieces_[b + 1].cat == Cat::open && pieceMatch_[b + 1] == e - 1) {
      return functionResult(b).type;
    }
    return Type::unknown;
  }

  // The common type of values that one place answers: a number where one of them is a number
  // (the others meet it as numbers), else their one type.
  static Type commonType(const std::vector<Type>& types) {
    Type common = Type::unknown;
    bool mixed = false;
    for (Type t : types) {
      if (t == Type::number) return Type::number;
      if (t == Type::null || t == Type::parameter || t == Type::unknown) continue;
      if (common != Type::unknown && common != t) mixed = true;
      common = t;
    }
    return mixed ? Type::unknown : common;
  }

  // The values of CASE ... END (the pieces from its CASE up to its END): its THEN and ELSE arms.
  std::vector<Range> caseArms(size_t b, size_t e) const {
    std::vector<Range> arms;
    size_t start = kNone;
    for (size_t k = b; k <= e; ++k) {
      if (k < e && pieces_[k].cat == Cat::open) {
        k = pieceMatch_[k];
        continue;
      }
      if (k < e && pieces_[k].cat != Cat::boundary) continue;
      if (start != kNone) arms.push_back({start, k});
      start = k < e && (isWordPiece(pieces_[k], "THEN") || isWordPiece(pieces_[k], "ELSE")) ? k + 1 : kNone;
    }
    return arms;
  }

  Type caseType(size_t b, size_t e) const {
    std::vector<Type> types;
    for (Range arm : caseArms(b, e)) types.push_back(typeOf(arm.b, arm.e));
    return commonType(types);
  }

  // The arguments of the call whose "(" is at open.
  std::vector<Range> arguments(size_t open) const {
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

  // What a function answers and what its arguments are: texts (all of them, or the first), the
  // column as SQLite reads it (aggregates and the conversions into a field's type), values of
  // the call's common type, or values.
  enum class Arguments { texts, firstText, column, common, values };
  struct FunctionResult {
    Type type = Type::unknown;
    Arguments arguments = Arguments::values;
  };

  FunctionResult functionResult(size_t name) const {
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

  // The items of the select list of the SELECT at `select`, each without its "AS name", and the
  // names AS gives.
  struct SelectItem {
    Range range;
    std::string alias;
  };
  const std::vector<SelectItem>& selectItemsOf(size_t select) const {
    if (auto known = selectItems_.find(select); known != selectItems_.end()) return known->second;
    std::vector<SelectItem>& items = selectItems_[select];
    size_t start = select + 1;
    auto isEnd = [&](const Piece& p) {
      for (std::string_view w : {"FROM", "UNION", "EXCEPT", "INTERSECT", "ORDER", "WHERE", "GROUP", "HAVING", "LIMIT"}) {
        if (isWordPiece(p, w)) return true;
      }
      return p.cat == Cat::close;
    };
    for (size_t k = start; k <= pieces_.size(); ++k) {
      if (k < pieces_.size() && pieces_[k].cat == Cat::open) {
        k = pieceMatch_[k];
        continue;
      }
      bool end = k == pieces_.size() || isEnd(pieces_[k]);
      if (!end && !(pieces_[k].cat == Cat::boundary && pieces_[k].text == ",")) continue;
      size_t b = start;
      while (b < k && (isWordPiece(pieces_[b], "DISTINCT") || isWordPiece(pieces_[b], "ALL"))) ++b;
      size_t itemEnd = k;
      std::string alias;
      if (itemEnd >= b + 2 && isWordPiece(pieces_[itemEnd - 2], "AS") && !pieces_[itemEnd - 1].name.empty()) {
        alias = pieces_[itemEnd - 1].name;
        itemEnd -= 2;
      }
      items.push_back({{b, itemEnd}, alias});
      if (end) break;
      start = k + 1;
    }
    return items;
  }

  // The type of the one column of the query whose SELECT is at `select`.
  Type queryColumnType(size_t select) const { return columnType(pieces_[select].query, 0).type; }

  void renderRange(size_t b, size_t e, std::string& out, Want want = Want::column) {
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
    Rewrites rewrites;
    meetTypes(slices, after, wants, rewrites);
    std::vector<bool> orderTerms = orderTermSlices(b, e, slices, after);
    std::vector<int> opens(slices.size(), 0);
    std::vector<int> closes(slices.size(), 0);
    groupLongOrRuns(slices, after, opens, closes);
    // The end of slice k: the groups it closes, then its boundary.
    auto finish = [&](size_t k) {
      for (int c = 0; c < closes[k]; ++c) appendPiece(out, ")");
      if (after[k] != kNone) appendPiece(out, pieces_[after[k]].text);
    };
    for (size_t k = 0; k < slices.size(); ++k) {
      for (int o = 0; o < opens[k]; ++o) appendPiece(out, "(");
      if (orderTerms[k]) {
        if (auto key = numberSortKey(slices[k].b, slices[k].e, b)) {
          appendPiece(out, *key);
          finish(k);
          continue;
        }
      }
      if (auto ordered = rewrites.ordered.find(k); ordered != rewrites.ordered.end()) {
        const Ordered& o = ordered->second;
        renderOrdered(slices, after, k, o, wants, out);
        k = o.others.back();
        finish(k);
        continue;
      }
      if (auto split = rewrites.splits.find(k); split != rewrites.splits.end()) {
        const size_t list = split->second.list;
        renderSplitIn(slices[k], slices[list], split->second.negated, wants[k], out);
        k = list;
        finish(k);
        continue;
      }
      renderSlice(slices[k], out, wants[k]);
      finish(k);
    }
  }

  // A long run of values joined by OR (a find of many values) is written in groups in
  // parentheses: SQLite's tree of a run of ORs is as deep as the run is long, and it stops at a
  // depth of 1000. OR binds weakest of the operators, so grouping its operands changes no value.
  // Each group opens before its first slice and closes after its last.
  void groupLongOrRuns(const std::vector<Range>& slices, const std::vector<size_t>& after, std::vector<int>& opens,
                       std::vector<int>& closes) const {
    constexpr size_t kShortestGroup = 64;
    size_t k = 0;
    while (k < slices.size()) {
      // The run: the slices up to a boundary that ends the value (a clause's word, a comma).
      size_t last = k;
      std::vector<size_t> operands{k};  // the first slice of each operand of OR
      while (last < slices.size() && after[last] != kNone && isValueOperator(pieces_[after[last]])) {
        if (isWordPiece(pieces_[after[last]], "OR")) operands.push_back(last + 1);
        ++last;
      }
      if (last >= slices.size()) last = slices.size() - 1;
      if (operands.size() > kShortestGroup) {
        // Groups of about the square root of the run: the depth is then about twice that.
        size_t group = kShortestGroup;
        while (group * group < operands.size()) ++group;
        for (size_t g = 0; g < operands.size(); g += group) {
          ++opens[operands[g]];
          ++closes[g + group < operands.size() ? operands[g + group] - 1 : last];
        }
      }
      k = last + 1;
    }
  }

  // A word or sign that joins values into one (a comparison, AND, OR, NOT, IS, IN, LIKE,
  // BETWEEN, ESCAPE, COLLATE, EXISTS), where any other boundary ends a value.
  static bool isValueOperator(const Piece& p) { return isTruthPiece(p) || isWordPiece(p, "ESCAPE") || isWordPiece(p, "COLLATE"); }

  // left <op> right, or left [NOT] BETWEEN low AND high, over canonical texts: each comparison
  // as kNumberOrderFunction's answer against 0.
  void renderOrdered(const std::vector<Range>& slices, const std::vector<size_t>& after, size_t left, const Ordered& o,
                     const std::vector<Want>& wants, std::string& out) {
    std::string l;
    renderSlice(slices[left], l, wants[left]);
    auto order = [&](size_t bound, std::string_view op) {
      const size_t other = o.others[bound];
      std::string r;
      renderSlice(slices[other], r, wants[other]);
      if (!o.numeric[bound]) {
        std::string plain;
        renderSlice(slices[left], plain, o.plainWant);
        return plain + " " + std::string(op) + " " + r;
      }
      return std::string(kNumberOrderFunction) + "(" + l + ", " + r + ") " + std::string(op) + " 0";
    };
    const Piece& op = pieces_[after[o.op]];
    if (!isWordPiece(op, "BETWEEN")) return appendPiece(out, order(0, op.text));
    appendPiece(out, std::string(o.negated ? "NOT " : "") + "(" + order(0, ">=") + " AND " + order(o.others.size() - 1, "<=") + ")");
  }

  // left [NOT] IN (list), the list's values meeting the left side some as texts, some as
  // numbers: the OR of the two IN lists, each compared as its values meet the left side.
  void renderSplitIn(Range left, Range list, bool negated, Want leftWant, std::string& out) {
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
    renderSlice(left, asText, leftWant);
    std::string asNumber;
    renderSlice(left, asNumber, Want::key);
    appendPiece(out, std::string(negated ? "NOT " : "") + "(" + asText + " IN (" + exact + ") OR " + asNumber + " IN (" + numeric + "))");
  }

  // Which slices of a query's range are its ORDER BY terms that bring no COLLATE of their own.
  std::vector<bool> orderTermSlices(size_t b, size_t e, const std::vector<Range>& slices,
                                    const std::vector<size_t>& after) const {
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
      terms[k] = inOrder && !isWordPiece(before, "ASC") && !isWordPiece(before, "DESC") && !ownCollation &&
                 slices[k].b < slices[k].e;
    }
    return terms;
  }

  // The sort key of the ORDER BY term from b to e of the query whose SELECT is at `select`, when
  // the term is a computed number: its canonical text under number order, since SQLite would
  // put a long one (a text marked as a number) after every short one (an integer or a double).
  // A term that names a select item by its place or its AS name sorts by that item. A number
  // field's column stays as it is: its column's collation sorts it and an index serves.
  std::optional<std::string> numberSortKey(size_t b, size_t e, size_t select) {
    Range value{b, e};
    if (e == b + 1) {
      std::vector<SelectItem> items = selectItemsOf(select);
      const Piece& p = pieces_[b];
      if (p.name.empty() && !p.text.empty() && p.text.find_first_not_of("0123456789") == std::string::npos) {
        size_t n = p.text.size() <= 4 ? std::stoul(p.text) : 0;
        if (n < 1 || n > items.size()) return std::nullopt;
        value = items[n - 1].range;
      } else if (!p.name.empty()) {
        for (const SelectItem& item : items) {
          if (!item.alias.empty() && equalNames(item.alias, p.name)) {
            value = item.range;
            break;
          }
        }
      }
    }
    if (value.b >= value.e || typeOf(value.b, value.e) != Type::number || isNumberColumn(value.b, value.e)) return std::nullopt;
    std::string inner;
    renderRange(value.b, value.e, inner, Want::value);
    return std::string(kNumberTextFunction) + "(" + inner + ") COLLATE " + std::string(kNumberCollation);
  }

  // A query joined by UNION, EXCEPT or INTERSECT (pieces b to e) whose ORDER BY sorts a column
  // of computed numbers: SQLite sorts a compound's rows by its columns alone, so the query
  // without its ORDER BY is read as a WITH query whose columns are named in the WITH itself,
  // and its rows sorted by each column's sort key (numberSortKey). Its answer is the same
  // columns. None when no term needs a key, or a term or "*" cannot be matched to a column.
  std::optional<std::string> sortedCompound(size_t b, size_t e, Want want) {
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
      for (const auto& items : armItems) {
        if (*column >= items.size()) return std::nullopt;
        Range r = items[*column].range;
        numberColumns = numberColumns && isNumberColumn(r.b, r.e);
        number = number || typeOf(r.b, r.e) == Type::number;
      }
      bool ownCollation = keyEnd < termEnd && isWordPiece(pieces_[keyEnd], "COLLATE");
      std::string name = internalName("ryx_c") + std::to_string(*column + 1);
      if (!terms.empty()) terms += ", ";
      if (number && !numberColumns && !ownCollation) {
        anyKey = true;
        terms += std::string(kNumberTextFunction) + "(" + name + ") COLLATE " + std::string(kNumberCollation);
      } else {
        terms += name;
        if (numberColumns && !ownCollation) terms += " COLLATE " + std::string(kNumberCollation);
      }
      std::string rest = rendered(keyEnd, termEnd);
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

  // The column of a compound query that an ORDER BY term (pieces b to e) names: by its place,
  // by the AS name or the field of the first query's item, or written as that item is.
  std::optional<size_t> compoundColumn(size_t b, size_t e, const std::vector<SelectItem>& items) {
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

  // What each slice of a range wants: the select list of a query what the query's place wants
  // (its other clauses the column), the arms of CASE the common type of its values, a name
  // given with AS nothing but itself, any other slice what the range's place wants.
  std::vector<Want> sliceWants(size_t b, size_t e, const std::vector<Range>& slices, const std::vector<size_t>& after, Want want) {
    std::vector<Want> wants(slices.size(), want);
    const bool query = b < e && isWordPiece(pieces_[b], "SELECT");
    const bool caseRange = b < e && isWordPiece(pieces_[b], "CASE");
    const bool caseOperand = caseRange && slices.size() > 1 && slices[1].b < slices[1].e;
    Want arms = Want::value;
    if (caseRange && caseType(b, e) == Type::text) arms = Want::text;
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

  // A column of a query joined by UNION, EXCEPT or INTERSECT: where every query shows a number
  // field there, the fields' texts meet under their number order; where one computes a value,
  // each field goes as its number.
  Want compoundColumnWant(size_t select, size_t item) const {
    const size_t q = pieces_[select].query;
    if (queries_[q].compound == kNone) return Want::column;
    if (columnType(q, item).column) return Want::column;
    if (!numbersMeetTexts(q, item) || itemType(q, item) != Type::number) return Want::compoundValue;
    // A value that answers texts too already keeps its long numbers apart, and its texts are texts.
    const std::vector<SelectItem>& items = selectItemsOf(queries_[q].select);
    return mixesNumbersAndTexts(items[item].range.b, items[item].range.e) ? Want::compoundValue : Want::apart;
  }

  // Whether a value whose type is a number answers texts in some rows: a CASE with arms of
  // both, what hands one on (parentheses, a CASE arm, COALESCE, IFNULL, NULLIF, the scalar MAX
  // and MIN, a subquery's value), and a query's column that shows one, or where the queries of
  // a compound show numbers and texts. Only such a value is kept apart from texts by
  // kNumberKeptFunction; a value of numbers alone or of texts alone goes as it is.
  bool mixesNumbersAndTexts(size_t b, size_t e, size_t depth = 0) const {
    constexpr size_t kMaxDepth = 64;  // past it, a name that leads back to itself
    if (b >= e || depth > kMaxDepth || typeOf(b, e) != Type::number) return false;
    const Piece& first = pieces_[b];
    if (first.cat == Cat::open && pieceMatch_[b] == e - 1 && b + 1 < e - 1) {
      if (isWordPiece(pieces_[b + 1], "SELECT")) return columnMixes(pieces_[b + 1].query, 0, depth + 1);
      if (!isWordPiece(pieces_[b + 1], "CASE")) return mixesNumbersAndTexts(b + 1, e - 1, depth + 1);
      for (Range arm : caseArms(b + 1, e - 1)) {
        const Type t = typeOf(arm.b, arm.e);
        if ((t != Type::number && t != Type::null) || mixesNumbersAndTexts(arm.b, arm.e, depth + 1)) return true;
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

  // Whether column c of query q (of each query of its compound) answers numbers and texts.
  bool columnMixes(size_t q, size_t c, size_t depth) const {
    if (queries_[q].compound != kNone && numbersMeetTexts(q, c)) return true;
    const std::vector<size_t> single{q};
    for (size_t arm : queries_[q].compound == kNone ? single : compounds_[queries_[q].compound]) {
      const std::vector<SelectItem>& items = selectItemsOf(queries_[arm].select);
      if (c < items.size() && mixesNumbersAndTexts(items[c].range.b, items[c].range.e, depth)) return true;
    }
    return false;
  }

  // Whether column c of the compound that query q is part of shows numbers in some of its
  // queries and other values in others.
  bool numbersMeetTexts(size_t q, size_t c) const {
    bool numbers = false;
    bool others = false;
    for (size_t arm : compounds_[queries_[q].compound]) {
      const Type t = itemType(arm, c);
      numbers = numbers || t == Type::number;
      others = others || (t != Type::number && t != Type::null);
    }
    return numbers && others;
  }

  // The type of the item of query q's select list at place c; unknown where it has none there.
  Type itemType(size_t q, size_t c) const {
    const std::vector<SelectItem>& items = selectItemsOf(queries_[q].select);
    return c < items.size() ? typeOf(items[c].range.b, items[c].range.e) : Type::unknown;
  }

  // Where two values meet in a comparison, BETWEEN or IN, one rule holds. A number field's
  // column holds its numbers' canonical texts under number order, so it stays as it is on its
  // side, and what it meets is made canonical (a constant as the statement is translated, any
  // other value by kNumberTextFunction): equal numbers are then equal texts under any plan of
  // SQLite's, a join's as WHERE's, and an index on the field serves. Where a number meets a text
  // and neither side is a number field, both sides are made canonical under number order. LIKE
  // compares texts. An IN list is the OR of its equalities and BETWEEN its two comparisons: each
  // value meets the left side by itself.
  void meetTypes(const std::vector<Range>& slices, const std::vector<size_t>& after, std::vector<Want>& wants, Rewrites& rewrites) {
    auto notAt = [&](size_t k) { return k < after.size() && after[k] != kNone && isWordPiece(pieces_[after[k]], "NOT"); };
    auto empty = [&](size_t k) { return slices[k].b == slices[k].e; };
    // A date, time or timestamp is held as its text, and meets a number as that text does.
    auto comparable = [](Type t) {
      return t == Type::number || t == Type::text || t == Type::parameter || t == Type::null || t == Type::date || t == Type::time ||
             t == Type::timestamp;
    };
    // Whether two values of these types meet as numbers.
    auto numeric = [&](Type a, Type b) { return (a == Type::number || b == Type::number) && comparable(a) && comparable(b); };
    for (size_t k = 0; k + 1 < slices.size(); ++k) {
      const Piece& op = pieces_[after[k]];
      bool like = isWordPiece(op, "LIKE");
      bool in = isWordPiece(op, "IN");
      bool between = isWordPiece(op, "BETWEEN");
      if (!isComparison(op) && !like && !in && !between) continue;
      size_t left = k;
      if (empty(left) && left > 0 && notAt(left - 1)) --left;
      size_t right = k + 1;
      if (empty(right) && notAt(right) && right + 1 < slices.size()) ++right;
      if (empty(left) || empty(right)) continue;
      if (slices[left].e == slices[left].b + 1 && pieces_[slices[left].b].target) continue;  // SET "Field" = value
      // In a chain of comparisons (a = b = c, a < b <> c) SQLite compares the truth value of one
      // with the next value: that meeting is of no number and a text.
      // The AND of BETWEEN ends its upper bound: what follows meets the BETWEEN's truth value.
      const bool afterBetween = left > 1 && isWordPiece(pieces_[after[left - 1]], "AND") && isWordPiece(pieces_[after[left - 2]], "BETWEEN");
      const int before = afterBetween ? precedence(pieces_[after[left - 2]])
                                      : left > 0 && after[left - 1] != kNone ? precedence(pieces_[after[left - 1]]) : 0;
      if (before >= precedence(op)) continue;
      if (after[right] != kNone && precedence(pieces_[after[right]]) > precedence(op)) continue;
      if (like) {
        wants[left] = wants[right] = Want::text;
        continue;
      }
      const Range l = slices[left];
      const Type leftType = typeOf(l.b, l.e);
      const bool leftField = isNumberColumn(l.b, l.e);
      if (in) {
        Range r = slices[right];
        if (pieces_[r.b].cat != Cat::open || pieceMatch_[r.b] != r.e - 1) continue;
        if (r.b + 1 < r.e - 1 && isWordPiece(pieces_[r.b + 1], "SELECT")) {
          // An IN subquery meets the left side with its one column.
          const size_t subquery = pieces_[r.b + 1].query;
          if (selectItemsOf(r.b + 1).size() != 1) continue;
          NameType column = columnType(subquery, 0);
          if (!numeric(leftType, column.type)) continue;
          wants[left] = leftField ? Want::compared : Want::key;
          wants[right] = column.column ? Want::comparedEach : Want::keyEach;
          continue;
        }
        std::vector<Range> items = arguments(r.b);
        std::vector<Want> itemWants;
        bool anyNumeric = false;
        bool anyExact = false;
        for (Range item : items) {
          Type t = typeOf(item.b, item.e);
          bool meetsAsNumber = leftField ? comparable(t) : numeric(leftType, t);
          anyNumeric = anyNumeric || meetsAsNumber;
          anyExact = anyExact || !meetsAsNumber;
          itemWants.push_back(!meetsAsNumber ? Want::value : isNumberColumn(item.b, item.e) ? Want::compared : Want::key);
        }
        if (!anyNumeric) continue;
        if (leftField) {
          wants[left] = Want::compared;
        } else if (anyExact) {
          // A text met by some values as a number and by others as a text: two IN lists.
          rewrites.splits[left] = {right, left + 1 < right};
        } else {
          wants[left] = Want::key;
        }
        itemWants_[r.b] = std::move(itemWants);
        wants[right] = Want::listed;
        continue;
      }
      std::vector<size_t> others{right};
      if (between && right + 1 < slices.size() && isWordPiece(pieces_[after[right]], "AND")) others.push_back(right + 1);
      // A bound with an operator that binds tighter than BETWEEN ("<", ">", ...) is more than
      // one value here: BETWEEN is then left as it is written.
      if (between && (others.size() < 2 || (after[others.back()] != kNone && precedence(pieces_[after[others.back()]]) > precedence(op)))) {
        continue;
      }
      std::vector<bool> numericBounds;
      for (size_t o : others) numericBounds.push_back(numeric(leftType, typeOf(slices[o].b, slices[o].e)));
      if (std::none_of(numericBounds.begin(), numericBounds.end(), [](bool b) { return b; })) continue;
      if (leftField) {
        wants[left] = Want::compared;
        for (size_t o : others) wants[o] = isNumberColumn(slices[o].b, slices[o].e) ? Want::compared : Want::key;
      } else if (!between && isNumberColumn(slices[right].b, slices[right].e)) {
        wants[right] = Want::compared;
        wants[left] = Want::key;
      } else {
        // BETWEEN is its two comparisons: each bound meets the left side by itself.
        const Want plainWant = wants[left];
        wants[left] = Want::key;
        for (size_t n = 0; n < others.size(); ++n) {
          if (numericBounds[n]) wants[others[n]] = isNumberColumn(slices[others[n]].b, slices[others[n]].e) ? Want::column : Want::key;
        }
        // Equal numbers are equal canonical texts; their sizes are compared by number order.
        if (between || !(op.text == "=" || op.text == "<>" || op.text == "!=")) {
          rewrites.ordered[left] = {k, others, left < k, std::move(numericBounds), plainWant};
        }
      }
    }
  }

  // How tightly a comparison binds, as SQLite reads it: "<", ">", "<=" and ">=" before "=",
  // "<>", IS, IN, LIKE and BETWEEN; 0 for any other word or sign.
  static int precedence(const Piece& p) {
    if (p.text == "<" || p.text == ">" || p.text == "<=" || p.text == ">=") return 2;
    if (isComparison(p) || isWordPiece(p, "IS") || isWordPiece(p, "IN") || isWordPiece(p, "LIKE") || isWordPiece(p, "BETWEEN")) return 1;
    return 0;
  }

  // A value made canonical as the statement is translated: a number written (with its sign),
  // or a text written that writes a number, as kNumberTextFunction would answer it; none for
  // any other value.
  std::optional<std::string> canonicalConstant(Range r) const {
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

  // A slice, as its place wants it.
  void renderSlice(Range r, std::string& out, Want want) {
    if (r.b == r.e) return;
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
      renderRange(r.b + 1, r.e - 1, inner, want == Want::keyEach ? Want::key : Want::compared);
      appendPiece(out, "(" + inner + ")");
      return;
    }
    bool keyed = want == Want::key || (want == Want::text && typeOf(r.b, r.e) == Type::number && !isNumberColumn(r.b, r.e));
    if (!keyed) return renderChain(r.b, r.e, out, want);
    std::string inner;
    renderChain(r.b, r.e, inner, isNumberColumn(r.b, r.e) ? Want::column : Want::value);
    appendPiece(out, std::string(kNumberTextFunction) + "(" + inner + ")");
  }

  // A run of pieces between two boundaries, written from its nodes: "+" and "-" become the
  // host's operators that add numbers and join texts, "*" and "/" its exact ones ("/" divides
  // truly), "^" and "**" its power.
  void renderChain(size_t b, size_t e, std::string& out, Want want) { renderExpr(exprOf(b, e), out, false, want); }

  void renderExpr(size_t node, std::string& out, bool inArithmetic, Want want) {
    std::vector<size_t> spine;  // the operators down the left operands, innermost last
    size_t n = node;
    while (exprs_[n].kind != Expr::Kind::factor) {
      spine.push_back(n);
      n = exprs_[n].left;
    }
    const Range first = exprs_[n].range;
    if (spine.empty()) return renderFactor(first.b, first.e, out, inArithmetic, want);
    // Each operator wraps the chain so far: its call's name goes before the first operand (the
    // names gathered backwards, innermost first), its right operand after.
    std::string calls;
    std::string operands;
    renderFactor(first.b, first.e, operands, true, want);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      const Expr x = exprs_[*it];  // rendering may parse further ranges, which moves the nodes
      std::string right;
      renderExpr(x.right, right, true, want);
      std::string_view function;
      switch (x.kind) {
        case Expr::Kind::add: function = kAddFunction; break;
        case Expr::Kind::subtract: function = kSubtractFunction; break;
        case Expr::Kind::multiply: function = kMultiplyFunction; break;
        case Expr::Kind::divide: function = kDivideFunction; break;
        case Expr::Kind::power: function = kPowerFunction; break;
        case Expr::Kind::modulo:
        case Expr::Kind::factor: break;
      }
      calls += '(';
      calls.insert(calls.end(), function.rbegin(), function.rend());
      operands += function.empty() ? " % " : ", ";
      operands += right;
      operands += ')';
    }
    std::reverse(calls.begin(), calls.end());
    if (!out.empty()) out += ' ';
    out += calls;
    out += operands;
  }

  // The places of the binary arithmetic operators among the pieces from b to e (an operator
  // right after another operator or at the start is a sign).
  std::vector<size_t> binaryOperators(size_t b, size_t e) const {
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

  // An operand. In arithmetic a date, time or timestamp (a field of that type, a typed literal,
  // the clock) goes through its type's conversion, which marks it as such, and a number read
  // from a column (a field, a name AS gives, a subquery's value, the MIN or MAX of a field) as
  // its number; elsewhere a number field's column goes as its place wants it.
  void renderFactor(size_t b, size_t e, std::string& out, bool inArithmetic, Want want) {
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

  // The type of a date, time or timestamp field or literal, or of the clock; text otherwise.
  FieldType factorType(size_t b, size_t e) const {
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

  // Whether the pieces from b to e are one name, alone or qualified by its table.
  bool isLoneField(size_t b, size_t e) const {
    return (e == b + 1 && !pieces_[b].name.empty()) || (e == b + 3 && pieces_[b + 1].text == "." && !pieces_[b + 2].name.empty());
  }

  static bool isWordPiece(const Piece& p, std::string_view word) { return p.cat == Cat::boundary && equalNames(p.text, word); }

  // A function's name written before "(": a word, not a table's quoted name.
  static bool isFunctionName(const Piece& p) {
    if (p.cat != Cat::operand || p.text.empty()) return false;
    char c = p.text.front();
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }

  // MIN or MAX of one column, which answers one of its texts.
  bool isExtremeOfColumn(size_t b, size_t e) const {
    if (e < b + 4 || !(equalWords(pieces_[b].text, "MIN") || equalWords(pieces_[b].text, "MAX"))) return false;
    if (pieces_[b + 1].cat != Cat::open || pieceMatch_[b + 1] != e - 1) return false;
    return isNumberColumn(b + 2, e - 1);
  }

  void renderPlain(size_t b, size_t e, std::string& out, Want want) {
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

  // The arguments of the call whose name is at `name`, each as the function takes it; values
  // of a common number type that are not numbers meet it as numbers.
  void renderArguments(size_t name, std::string& out) {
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
      // A column of numbers read from a query may hold a long one kept apart from texts, which
      // SQLite's own NULLIF would compare by its bytes.
      bool readNumber = t == Type::number && isLoneField(a.b, a.e) && !isNumberColumn(a.b, a.e);
      // So may a value that answers numbers and texts; NULLIF compares it as a number.
      readNumber = readNumber || (equalWords(pieces_[name].text, "NULLIF") && mixesNumbersAndTexts(a.b, a.e));
      bool meetsNumber = f.arguments == Arguments::common && f.type == Type::number &&
                         (t == Type::text || t == Type::parameter || t == Type::unknown || readNumber);
      out += meetsNumber ? std::string(kNumberOfFunction) + "(" + arg + ")" : arg;
    }
  }

  const Model* model_;
  std::string_view sql_;
  const std::vector<Token>& tokens_;
  std::vector<size_t> match_;
  std::vector<Piece> pieces_;
  std::vector<size_t> pieceMatch_;
  std::vector<const BaseTableInfo*> tables_;  // every table the statement names
  // The queries, a tree by their parents: query 0 is the statement's own scope.
  std::vector<Query> queries_;
  std::vector<std::vector<size_t>> compounds_;  // the queries of each query joined by UNION, EXCEPT or INTERSECT
  size_t current_ = 0;                          // the query being read
  const std::vector<ValueKind>* boundKinds_;    // of each "?", the kind of its value; null: unknown
  std::string internalSuffix_;                  // see internalName
  struct Resolution {
    enum State { open, busy, done } state = open;
    std::optional<NameType> type;
  };
  mutable std::vector<Resolution> resolved_;  // of each piece: what its name stands for
  mutable std::unordered_map<size_t, std::vector<SelectItem>> selectItems_;  // of each SELECT piece
  mutable std::unordered_map<std::uint64_t, Type, PiecePairHash> types_;  // typeOf's answers for ranges with a boundary
  mutable std::vector<Expr> exprs_;                                        // the nodes of the values parsed
  mutable std::unordered_map<std::uint64_t, size_t, PiecePairHash> exprAt_;  // the node of each range parsed
  mutable std::unordered_map<std::uint64_t, NameType, PiecePairHash> columnTypes_;  // columnType's answers
  std::unordered_map<size_t, std::vector<Want>> itemWants_;  // of each IN list, by its "(": each value's want
  std::vector<Reference> references_;
  std::vector<size_t> rowModIds_;  // pieces that stand for ROWMODID
  std::vector<size_t> aliasTokens_;  // the tokens that give a table its name in the statement
  std::vector<size_t> parameterNumber_;  // of each "?" token, from 1
  std::vector<size_t> depth_;            // of each token: the parentheses round it
  std::vector<size_t> caseEnd_;          // of each CASE: its END at its own level; kNone: none
  std::vector<Limit> limits_;  // FETCH FIRST ... PERCENT and WITH TIES, in the order read
  // The items of INSERT ... SELECT's list, by their first token: where the value ends (before
  // its AS name) and the field it is stored in.
  struct StoredItem {
    size_t end;
    const FieldInfo* field;
  };
  std::unordered_map<size_t, StoredItem> storedItems_;
};

class DdlParser {
 public:
  DdlParser(std::string_view sql, const std::vector<Token>& tokens) : sql_(sql), tokens_(tokens) {}

  Status parse(DdlStatement& out) {
    if (acceptWord("CREATE")) {
      if (acceptWord("TABLE")) {
        out.kind = DdlStatement::Kind::createTable;
        if (Status s = name(out.table); !s.ok()) return s;
        if (!acceptSymbol("(")) return error("CREATE TABLE needs a list of fields in parentheses");
        do {
          ColumnDef column;
          if (Status s = columnDef(column); !s.ok()) return s;
          out.columns.push_back(std::move(column));
        } while (acceptSymbol(","));
        if (!acceptSymbol(")")) return error("A \",\" or \")\" is expected");
      } else if (acceptWord("INDEX")) {
        out.kind = DdlStatement::Kind::createIndex;
        if (Status s = indexTarget(out); !s.ok()) return s;
      } else {
        return error("CREATE needs TABLE or INDEX");
      }
    } else if (acceptWord("DROP")) {
      if (acceptWord("TABLE")) {
        out.kind = DdlStatement::Kind::dropTable;
        if (Status s = name(out.table); !s.ok()) return s;
      } else if (acceptWord("INDEX")) {
        out.kind = DdlStatement::Kind::dropIndex;
        if (Status s = indexTarget(out); !s.ok()) return s;
      } else {
        return error("DROP needs TABLE or INDEX");
      }
    } else if (acceptWord("ALTER")) {
      if (!acceptWord("TABLE")) return error("ALTER needs TABLE");
      if (Status s = name(out.table); !s.ok()) return s;
      if (acceptWord("ADD")) {
        acceptWord("COLUMN");
        out.kind = DdlStatement::Kind::addField;
        ColumnDef column;
        if (Status s = columnDef(column); !s.ok()) return s;
        out.columns.push_back(std::move(column));
      } else if (acceptWord("DROP")) {
        acceptWord("COLUMN");
        out.kind = DdlStatement::Kind::dropField;
        if (Status s = name(out.field); !s.ok()) return s;
      } else if (acceptWord("ALTER")) {
        acceptWord("COLUMN");
        if (Status s = name(out.field); !s.ok()) return s;
        if (acceptWord("SET")) {
          if (!acceptWord("DEFAULT")) return error("SET needs DEFAULT");
          out.kind = DdlStatement::Kind::setDefault;
          if (Status s = defaultValue(out.defaultSql); !s.ok()) return s;
        } else if (acceptWord("DROP")) {
          if (!acceptWord("DEFAULT")) return error("DROP needs DEFAULT");
          out.kind = DdlStatement::Kind::dropDefault;
        } else {
          return error("ALTER needs SET DEFAULT or DROP DEFAULT");
        }
      } else if (pos_ < tokens_.size() && isWord(tokens_[pos_], "RENAME")) {
        // SQLite's renames are no forms of the host's: a table or field keeps the name it was
        // made with.
        const bool table = pos_ + 1 < tokens_.size() && isWord(tokens_[pos_ + 1], "TO");
        return error(table ? "ALTER TABLE ... RENAME TO is not supported" : "ALTER TABLE ... RENAME COLUMN is not supported");
      } else {
        return error("ALTER TABLE needs ADD, DROP or ALTER");
      }
    } else {
      return error("Unknown statement");
    }
    if (pos_ < tokens_.size()) return error("Unexpected text after the statement");
    return Status::success();
  }

 private:
  Status error(const std::string& what) const { return syntaxError(sql_, tokens_, pos_, what); }

  bool acceptWord(std::string_view w) {
    if (pos_ < tokens_.size() && isWord(tokens_[pos_], w)) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool acceptSymbol(std::string_view s) {
    if (pos_ < tokens_.size() && isSymbol(tokens_[pos_], s)) {
      ++pos_;
      return true;
    }
    return false;
  }

  Status name(std::string& out) {
    if (pos_ >= tokens_.size() || !isName(tokens_[pos_])) return error("A name is expected");
    out = nameOf(tokens_[pos_++]);
    return Status::success();
  }

  // ON <table>.<field> or ON <table> (<field>).
  Status indexTarget(DdlStatement& out) {
    if (!acceptWord("ON")) return error("An index needs ON and a field");
    if (Status s = name(out.table); !s.ok()) return s;
    if (acceptSymbol(".")) return name(out.field);
    if (!acceptSymbol("(")) return error("An index needs a field");
    if (Status s = name(out.field); !s.ok()) return s;
    if (!acceptSymbol(")")) return error("A \")\" is expected");
    return Status::success();
  }

  // field_name type [length] [[repetitions]] [DEFAULT value] [UNIQUE | NOT NULL | PRIMARY KEY | GLOBAL]...
  // The type words are the host's: NUMERIC, DECIMAL, INT, DATE, TIME, TIMESTAMP, VARCHAR,
  // CHARACTER VARYING, BLOB, VARBINARY, LONGVARBINARY and BINARY VARYING.
  Status columnDef(ColumnDef& column) {
    if (Status s = name(column.name); !s.ok()) return s;
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::identifier) return error("A field type is expected");
    const Token& w = tokens_[pos_++];
    if (isWord(w, "VARCHAR")) {
      column.type = FieldType::text;
    } else if (isWord(w, "CHARACTER") && acceptWord("VARYING")) {
      column.type = FieldType::text;
    } else if (isWord(w, "NUMERIC") || isWord(w, "DECIMAL") || isWord(w, "INT")) {
      column.type = FieldType::number;
    } else if (isWord(w, "DATE")) {
      column.type = FieldType::date;
    } else if (isWord(w, "TIME")) {
      column.type = FieldType::time;
    } else if (isWord(w, "TIMESTAMP")) {
      column.type = FieldType::timestamp;
    } else if (isWord(w, "BLOB") || isWord(w, "VARBINARY") || isWord(w, "LONGVARBINARY")) {
      column.type = FieldType::container;
    } else if (isWord(w, "BINARY") && acceptWord("VARYING")) {
      column.type = FieldType::container;
    } else {
      pos_ = &w - tokens_.data();
      return error("Unknown field type");
    }
    if (acceptSymbol("(")) {
      if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::number) return error("A length is expected");
      ++pos_;
      if (acceptSymbol(",")) {
        if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::number) return error("A scale is expected");
        ++pos_;
      }
      if (!acceptSymbol(")")) return error("A \")\" is expected");
    }
    if (pos_ < tokens_.size() && isSymbol(tokens_[pos_], "[")) return repetitions(column);
    return constraints(column);
  }

  // [n] after the type: 1 to 32000 repetitions.
  Status repetitions(ColumnDef& column) {
    ++pos_;
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::number) return error("A number of repetitions is expected");
    std::string digits(tokens_[pos_].text);
    int n = digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos ? std::stoi(digits) : 0;
    if (n < 1 || n > 32000) return error("Repetitions go from 1 to 32000");
    ++pos_;
    if (!acceptSymbol("]")) return error("A \"]\" is expected");
    column.repetitions = n;
    return constraints(column);
  }

  Status constraints(ColumnDef& column) {
    while (pos_ < tokens_.size()) {
      if (acceptWord("GLOBAL")) {
        column.global = true;
      } else if (acceptWord("UNIQUE")) {
        column.unique = true;
      } else if (acceptWord("NOT")) {
        if (!acceptWord("NULL")) return error("NOT needs NULL");
        column.notNull = true;
      } else if (acceptWord("PRIMARY")) {
        if (!acceptWord("KEY")) return error("PRIMARY needs KEY");
        column.unique = true;
        column.notNull = true;
      } else if (acceptWord("DEFAULT")) {
        if (Status s = defaultValue(column.defaultSql); !s.ok()) return s;
      } else {
        break;
      }
    }
    return Status::success();
  }

  // A DEFAULT value: a constant, a typed literal, NULL, or a word of the clock or the account
  // (USER, USERNAME, CURRENT_USER, CURRENT_DATE, CURDATE, CURRENT_TIME, CURTIME,
  // CURRENT_TIMESTAMP, CURTIMESTAMP), as SQLite's expression.
  Status defaultValue(std::string& out) {
    if (pos_ >= tokens_.size()) return error("A default value is expected");
    const Token& t = tokens_[pos_];
    bool negative = false;
    if (isSymbol(t, "-") && pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == TokenKind::number) {
      negative = true;
      ++pos_;
    }
    const Token& v = tokens_[pos_];
    if (v.kind == TokenKind::number) {
      // Any number but an integer of 64 bits as its canonical text: SQLite would keep a double.
      out = (negative ? "-" : "") + std::string(v.text);
      auto canonical = canonicalNumber(out);
      if (!canonical) return error("Invalid default value");
      std::int64_t n = 0;
      auto [end, ec] = std::from_chars(canonical->data(), canonical->data() + canonical->size(), n);
      if (v.text.find_first_of(".eE") != std::string_view::npos || ec != std::errc() || end != canonical->data() + canonical->size()) {
        out = quoteText(*canonical);
      }
    } else if (v.kind == TokenKind::string) {
      out = quoteText(v.value);
    } else if (isWord(v, "NULL")) {
      out = "NULL";
    } else if (auto clock = clockFunction(v); !clock.empty()) {
      out = std::string(clock) + "()";
    } else if ((isWord(v, "DATE") || isWord(v, "TIME") || isWord(v, "TIMESTAMP")) && pos_ + 1 < tokens_.size() &&
               tokens_[pos_ + 1].kind == TokenKind::string) {
      std::string_view literal = tokens_[pos_ + 1].value;
      std::optional<std::string> text;
      if (isWord(v, "DATE")) {
        if (auto d = parseDate(literal)) text = formatDate(*d);
      } else if (isWord(v, "TIME")) {
        if (auto tm = parseTime(literal)) text = formatTime(*tm);
      } else if (auto ts = parseTimestamp(literal)) {
        text = formatTimestamp(*ts);
      }
      if (!text) return error("Invalid default value");
      out = quoteText(*text);
      ++pos_;
    } else {
      return error("A default value is a constant, NULL, USER or the current date or time");
    }
    ++pos_;
    if (pos_ < tokens_.size() && isSymbol(tokens_[pos_], "(") && pos_ + 1 < tokens_.size() && isSymbol(tokens_[pos_ + 1], ")")) pos_ += 2;
    return Status::success();
  }

  std::string_view sql_;
  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
};

// The tokens of one statement: a closing ";" is allowed, a second statement is not.
Status singleStatement(std::string_view sql, std::vector<Token>& tokens) {
  if (Status s = tokenizeSql(sql, tokens); !s.ok()) return s;
  if (!tokens.empty() && isSymbol(tokens.back(), ";")) tokens.pop_back();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (isSymbol(tokens[i], ";")) return syntaxError(sql, tokens, i, "Only one statement can be run at a time");
  }
  if (tokens.empty()) return Status::failure(errors::kSqlSyntax, "The statement is empty.");
  return Status::success();
}

// What the statement that starts with `first` is.
std::optional<Translation::Kind> kindOfStatement(const Token& first) {
  if (isWord(first, "CREATE") || isWord(first, "DROP") || isWord(first, "ALTER")) return Translation::Kind::ddl;
  if (isWord(first, "TRUNCATE") || isWord(first, "INSERT") || isWord(first, "UPDATE") || isWord(first, "DELETE")) {
    return Translation::Kind::change;
  }
  if (isWord(first, "SELECT")) return Translation::Kind::query;
  return std::nullopt;
}

}  // namespace

std::optional<Translation::Kind> statementKind(std::string_view sql) {
  std::vector<Token> tokens;
  if (!tokenizeSql(sql, tokens).ok() || tokens.empty()) return std::nullopt;
  return kindOfStatement(tokens.front());
}

namespace {

// A number written past the host's numbers fails its statement as one computed there does,
// before SQLite could read it as an infinity.
Status numbersWithinRange(const std::vector<Token>& tokens) {
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::number && isPastHostNumbers(t.text)) {
      return Status::failure(errors::kSqlError, std::string(kNumberOutOfRangeMessage));
    }
  }
  return Status::success();
}

}  // namespace

Status translateStatement(const Model& model, std::string_view sql, Translation& out) {
  return translateStatement(model, sql, nullptr, out);
}

Status translateStatement(const Model& model, std::string_view sql, const std::vector<ValueKind>* boundKinds, Translation& out) {
  std::vector<Token> tokens;
  if (Status s = singleStatement(sql, tokens); !s.ok()) return s;
  if (Status s = numbersWithinRange(tokens); !s.ok()) return s;
  const Token& first = tokens.front();
  const std::optional<Translation::Kind> kind = kindOfStatement(first);
  if (isWord(first, "WITH")) return syntaxError(sql, tokens, 0, "WITH is not supported");
  if (!kind) return syntaxError(sql, tokens, 0, "Unknown statement");
  if (*kind == Translation::Kind::ddl) {
    out.kind = Translation::Kind::ddl;
    out.ddl = {};
    return DdlParser(sql, tokens).parse(out.ddl);
  }
  if (isWord(first, "TRUNCATE")) {
    // TRUNCATE TABLE t removes every record, as DELETE FROM t does; record ids go on rising.
    if (tokens.size() != 3 || !isWord(tokens[1], "TABLE") || !isName(tokens[2])) {
      return syntaxError(sql, tokens, tokens.size() < 2 ? 1 : 2, "TRUNCATE needs TABLE and a table name");
    }
    const OccurrenceInfo* occurrence = model.occurrence(nameOf(tokens[2]));
    const BaseTableInfo* base = occurrence ? model.baseTableOf(*occurrence) : nullptr;
    if (!base) return tableMissing(nameOf(tokens[2]));
    out.kind = Translation::Kind::change;
    out.sql = "DELETE FROM " + quoteName(base->name);
    return Status::success();
  }
  DmlTranslator translator(&model, sql, tokens, nullptr, boundKinds);
  if (Status s = translator.matchParentheses(); !s.ok()) return s;
  if (Status s = translator.refuseForeignSyntax(); !s.ok()) return s;
  if (Status s = translator.statement(out.kind); !s.ok()) return s;
  translator.resolveNames();
  if (Status s = translator.resolveRowModIds(); !s.ok()) return s;
  return translator.render(out.sql);
}

Status translateExpression(const BaseTableInfo& table, std::string_view expression, std::string& out) {
  std::vector<Token> tokens;
  if (Status s = singleStatement(expression, tokens); !s.ok()) return s;
  if (Status s = numbersWithinRange(tokens); !s.ok()) return s;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::quotedIdentifier && !table.field(t.value)) return fieldMissing(t.value, table.name);
  }
  DmlTranslator translator(nullptr, expression, tokens, &table);
  if (Status s = translator.matchParentheses(); !s.ok()) return s;
  if (Status s = translator.refuseForeignSyntax(); !s.ok()) return s;
  if (Status s = translator.expression(); !s.ok()) return s;
  translator.resolveNames();
  return translator.render(out);
}

std::string_view sqliteColumnType(FieldType type) {
  switch (type) {
    case FieldType::text: return "TEXT";
    case FieldType::number: return kNumberColumnDefinition;
    case FieldType::date: return "DATE";
    case FieldType::time: return "TIME";
    case FieldType::timestamp: return "TIMESTAMP";
    case FieldType::container: return "BLOB";
  }
  return "TEXT";
}

}  // namespace hostdb::detail
