// The translator of queries and record changes (SELECT, INSERT, UPDATE, DELETE) and of
// calculation formulas, shared by its passes; the entry is db/SqlTranslator.h.
//
// The statement's tokens become pieces, each classed by the part it plays in a value (an
// operand, a boundary word or sign, a parenthesis, an arithmetic operator) where it stands (a
// word followed by "(" where a value may start is a function's name), and the tree of the
// statement's queries: each SELECT is a query whose FROM items (tables, catalogs, queries in
// parentheses) are the scope of its names, under the query round it, and each piece knows its
// query. Each value is then a tree of nodes. The passes, each in its own file:
// - SqlParser.cpp: the tokens into pieces and queries, with the forms the host refuses refused;
// - SqlScopes.cpp: each name found in its own query, and spelt as SQLite knows what it names;
// - SqlTree.cpp: each value a tree of nodes by SQLite's precedence table: its arithmetic (Expr)
//   and the comparisons, IS, IN, BETWEEN, LIKE, ANY and ALL, NOT, AND and OR that join values
//   (Cond);
// - SqlTyping.cpp: each node's type, once, and on each comparison's node what each side becomes
//   by the comparison rule (SqlTypes.h);
// - SqlRewrites.cpp: the forms SQLite lacks or reads otherwise written in SQLite's (ANY and ALL,
//   simple CASE, IN over a compound, FETCH FIRST ... PERCENT and WITH TIES, a run of equalities
//   of one left side as IN, long runs of AND and OR, chains of operators, sorted compounds);
// - SqlRender.cpp: SQLite's text, from the pieces and the trees, each value as its place wants it.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "db/Decimal.h"
#include "db/SqlFunctions.h"
#include "db/SqlTokens.h"
#include "db/SqlTranslator.h"
#include "db/Value.h"
#include "db/sql/SqlTypes.h"

namespace hostdb::detail::sql {


// Each parenthesis level and each CASE is a call frame of the translator; SQLite itself stops
// at 1000.
inline constexpr size_t kMaxNesting = 500;

// Words that end an additive chain: everything that binds weaker than "+" or starts a clause
// (in alphabetical order, which isBoundaryWord relies on). One that names a function called
// where a value may start is none (DmlTranslator::calls_).
inline constexpr std::string_view kBoundaryWords[] = {
    "ALL",    "AND",    "AS",      "ASC",   "BETWEEN", "BY",        "CASE",   "COLLATE", "CROSS",  "DELETE", "DESC",
    "DISTINCT", "ELSE", "END",     "ESCAPE", "EXCEPT", "EXISTS",    "FETCH",  "FIRST",   "FROM",   "FULL",   "GROUP",
    "HAVING", "IN",     "INNER",   "INSERT", "INTERSECT", "INTO",   "IS",     "JOIN",    "LEFT",   "LIKE",   "LIMIT",
    "NATURAL", "NEXT",  "NOT",     "NULLS", "OFFSET",  "ON",        "ONLY",   "OR",      "ORDER",  "OUTER",  "RIGHT",
    "ROW",    "ROWS",   "SELECT",  "SET",   "THEN",    "UNION",     "UPDATE", "USING",   "VALUES", "WHEN",   "WHERE"};

// Words that may follow a table name without being its alias.
inline constexpr std::string_view kClauseWords[] = {
    "CROSS", "DEFAULT", "EXCEPT", "FETCH",   "FULL",  "GROUP", "HAVING", "INNER", "INTERSECT", "JOIN",  "LEFT",  "LIMIT",
    "NATURAL", "OFFSET", "ON",    "ORDER",   "OUTER", "RIGHT", "SELECT", "SET",   "UNION",     "USING", "VALUES", "WHERE"};

// Words that end a FROM list at their level.
inline constexpr std::string_view kFromEndWords[] = {"WHERE", "GROUP",  "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT",
                                                            "LIMIT", "OFFSET", "FETCH", "ON",     "SELECT", "SET",   "VALUES"};

template <size_t N>
inline bool isOneOf(const Token& t, const std::string_view (&words)[N]) {
  if (t.kind != TokenKind::identifier) return false;
  for (auto w : words) {
    if (equalWords(t.text, w)) return true;
  }
  return false;
}

inline bool isName(const Token& t) { return t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier; }

inline std::string nameOf(const Token& t) {
  return t.kind == TokenKind::quotedIdentifier ? t.value : std::string(t.text);
}

inline Status syntaxError(std::string_view sql, const std::vector<Token>& tokens, size_t at, const std::string& what) {
  if (at >= tokens.size()) return Status::failure(errors::kSqlSyntax, what + " (at the end of the statement).");
  return Status::failure(errors::kSqlSyntax, what + " near \"" + std::string(tokens[at].text) + "\" (" +
                                                 describePosition(sql, tokens[at].offset) + ").");
}

inline Status tableMissing(std::string_view name) {
  return Status::failure(errors::kTableMissing, "The table named " + quoteName(name) + " does not exist.");
}

inline Status fieldMissing(std::string_view field, std::string_view table) {
  return Status::failure(errors::kFieldMissing,
                         "The field named " + quoteName(field) + " does not exist in the table " + quoteName(table) + ".");
}

inline Status fieldNotModifiable(std::string_view field) {
  return Status::failure(errors::kFieldNotModifiable, "The field named " + quoteName(field) + " cannot be modified.");
}

inline std::string_view catalogName(std::string_view name) {
  for (std::string_view catalog : kCatalogs) {
    if (equalNames(name, catalog)) return catalog;
  }
  return {};
}

inline bool isConverted(FieldType t) { return t == FieldType::date || t == FieldType::time || t == FieldType::timestamp; }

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
  bool quantifier = false;         // ANY or ALL before a subquery, as a comparison's right side
  size_t token = static_cast<size_t>(-1);  // the token it stands for, which an error names; none for one of the translation's own
};

// Whether a word is one of kBoundaryWords, which are in alphabetical order: found by halving,
// as every word of a statement is looked up.
inline bool isBoundaryWord(std::string_view word) {
  auto before = [](std::string_view a, std::string_view b) {
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
      const char x = a[k] >= 'a' && a[k] <= 'z' ? static_cast<char>(a[k] - 32) : a[k];
      const char y = b[k] >= 'a' && b[k] <= 'z' ? static_cast<char>(b[k] - 32) : b[k];
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  };
  const auto found = std::lower_bound(std::begin(kBoundaryWords), std::end(kBoundaryWords), word, before);
  return found != std::end(kBoundaryWords) && equalWords(*found, word);
}

inline Cat categoryOf(const Token& t) {
  switch (t.kind) {
    case TokenKind::identifier: return isBoundaryWord(t.text) ? Cat::boundary : Cat::operand;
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
inline std::string_view clockFunction(const Token& t) {
  if (isWord(t, "CURRENT_DATE") || isWord(t, "CURDATE") || isWord(t, "TODAY")) return "ryx_current_date";
  if (isWord(t, "TIMEVAL")) return "ryx_timeval";
  if (isWord(t, "CURRENT_TIME") || isWord(t, "CURTIME")) return "ryx_current_time";
  if (isWord(t, "CURRENT_TIMESTAMP") || isWord(t, "CURTIMESTAMP")) return "ryx_current_timestamp";
  if (isWord(t, "USERNAME") || isWord(t, "USER") || isWord(t, "CURRENT_USER")) return "ryx_username";
  return {};
}

inline FieldType clockType(const Token& t) {
  std::string_view f = clockFunction(t);
  if (f == "ryx_current_date") return FieldType::date;
  if (f == "ryx_current_time") return FieldType::time;
  if (f == "ryx_current_timestamp") return FieldType::timestamp;
  return FieldType::text;
}

// The text of a string literal written between single quotes.
inline std::string unquoteText(std::string_view quoted) {
  std::string text;
  for (size_t k = 1; k + 1 < quoted.size(); ++k) {
    text += quoted[k];
    if (quoted[k] == '\'') ++k;
  }
  return text;
}

inline void appendPiece(std::string& out, std::string_view text) {
  if (!out.empty()) out += ' ';
  out += text;
}

inline bool isComparison(const Piece& p) {
  return p.cat == Cat::boundary && (p.text == "=" || p.text == "<>" || p.text == "!=" || p.text == "<" || p.text == ">" ||
                                    p.text == "<=" || p.text == ">=");
}

// Words and signs that make an expression a truth value, a test for NULL written after its value
// among them (a word that names a function called there is none: see DmlTranslator::calls_).
inline bool isTruthToken(const Token& t) {
  if (t.kind == TokenKind::symbol) {
    std::string_view s = t.text;
    return s == "=" || s == "<>" || s == "!=" || s == "<" || s == ">" || s == "<=" || s == ">=";
  }
  for (std::string_view w : {"AND", "OR", "NOT", "IS", "LIKE", "IN", "BETWEEN", "EXISTS", "ISNULL", "NOTNULL"}) {
    if (isWord(t, w)) return true;
  }
  return false;
}

inline constexpr size_t kNone = static_cast<size_t>(-1);

class DmlTranslator {
 public:
  struct Next {
    Status status;
    size_t index = 0;
    bool ok() const { return status.ok(); }
  };

  DmlTranslator(const Model* model, std::string_view sql, const std::vector<Token>& tokens,
                const BaseTableInfo* ownTable = nullptr, const std::vector<ValueKind>* boundKinds = nullptr)
      : model_(model),
        sql_(sql),
        tokens_(tokens),
        boundKinds_(boundKinds),
        collated_(std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return isWord(t, "COLLATE"); })) {
    // A piece for about every token: a long statement's pieces are not moved again and again.
    pieces_.reserve(tokens_.size());
    queries_.emplace_back();
    if (ownTable) {
      tables_.push_back(ownTable);
      queries_.front().sources.push_back({ownTable->name, ownTable, kNone});
    }
  }

  Status matchParentheses();

  // Which words name a function called where they stand (calls_).
  void findCalls();

  // What SQLite would run but the host refuses: its own words and forms of other dialects.
  Status refuseForeignSyntax() const;

  static bool isInternalName(std::string_view name) { return name.size() >= 4 && equalWords(name.substr(0, 4), "ryx_"); }

  // A name of the translation's own (a WITH query, its columns): one that no name the statement
  // writes can be, since a user may name a table or field so too.
  std::string internalName(std::string_view base) const {
    if (internalSuffix_.empty()) return std::string(base);
    return std::string(base) + internalSuffix_;
  }

  // Whether the SELECT at i has a FROM at its own level, before its level or query ends.
  bool hasFrom(size_t i) const;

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
  void closeOrderTerm(LevelState& level);

  static bool isCount(const Token& t) { return t.kind == TokenKind::number || t.kind == TokenKind::parameter; }

  // The count of OFFSET or FETCH FIRST at k, a number or a "?", as `kind` takes it. A written
  // count that its clause does not take is refused here; a "?" is checked against the same
  // rule as it runs, with the same message, and keeps its own number since the clauses change
  // places. A whole number past SQLite's integers counts as the largest of them, which keeps
  // every row, or as an offset none.
  Status count(size_t k, RowCount kind, std::string& out) const;

  // OFFSET n {ROW|ROWS} and FETCH {FIRST|NEXT} [n [PERCENT]] {ROW|ROWS} {ONLY|WITH TIES} at i,
  // as SQLite's LIMIT and OFFSET; PERCENT and WITH TIES count the rows they keep in a subquery.
  Next offsetFetch(size_t i, size_t e, LevelState& level);

  Status statement(Translation::Kind& kind);

  Status expression() { return level(0, tokens_.size()); }

  // SQLite tells names apart by the case of a-z alone, the host by the name rule (db/Text.h), so
  // each name the statement writes goes to SQLite as the thing it names is known there, found in
  // the name's own query as its type is (namedAt): a name before "." as the FROM item it names,
  // any other as the field or query column it names, or as the AS name it uses. A field that a
  // statement writes into is of its target table. A select item's AS name stays as written, and
  // a name that names nothing goes as it was first written. Keywords and function names stay as
  // they are. A statement and tables of names in a-z alone need nothing: SQLite's own comparison
  // is then the rule.
  void resolveNames();

  // ROWMODID, the count of changes of a record, read from the file's own count; written
  // "Table".ROWMODID or, when the statement names one table, ROWMODID alone.
  Status resolveRowModIds();

  // Pairs each "(" piece with its ")".
  void matchPieces();

  Status render(std::string& out);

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
  bool namesNeedResolving() const;

  // Whether the name at piece i is written as a name of something: quoted, or a bare word that
  // is no keyword of SQLite's and calls no function.
  bool isNameUse(size_t i) const;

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
  void push(const Token& t);

  // A number literal that SQLite would read as a double short of its digits (past 15
  // significant digits, or an integer past 64 bits), as the function that keeps every digit; a
  // sign just before it goes into it, since SQLite's own minus would read it as a double again.
  std::optional<std::string> exactNumber(const Token& t);
  void pushTyped(std::string text, FieldType typed) { pushPiece(std::move(text), Cat::operand, {}, typed); }
  // A field that a statement writes into: named as any field is, so that it resolves by the
  // name rule, but never read as a value.
  void pushTarget(const Token& t) {
    push(t);
    pieces_.back().target = true;
  }

  // The tokens of one parenthesis level, from b up to (not including) e.
  Status level(size_t b, size_t e);
  // Pushes "( WITH ryx_values(ryx_value) AS ( <the query from b to e> ) SELECT", the head of a
  // query over a subquery's values; `subquery` is the query read.
  Status valuesQuery(size_t b, size_t e, size_t& subquery);
  // Where a run of at least kShortestInRun equalities of one name with a constant each, joined
  // by OR, that starts at token i of the level from b to e ends (the token after its last
  // constant); kNone where none starts there.
  size_t equalitiesRun(size_t b, size_t i, size_t e) const;

  // The query in FROM that begins with the query `inner`, its tokens ending before `next`: a
  // FROM item known by the name given after it. It sees the queries round the query whose FROM
  // holds it, not that query's other FROM items.
  void derivedTable(size_t inner, size_t next, size_t e);

  // The body of CASE V WHEN W THEN ... (after CASE, up to END): V and each W, each in
  // parentheses where an operator weaker than "=" stands in it, for SQLite's own simple CASE,
  // which reads V once; the form each W meets V in is chosen where it is written
  // (renderSimpleCase). Where a COLLATE stands on V or a W, as CASE WHEN V = W THEN ...
  Status simpleCase(size_t b, size_t e);

  // Whether the tokens from b to e hold no word or sign that binds weaker than "=", at their own
  // level.
  bool isOperand(size_t b, size_t e) const;

  // Whether the tokens from b to e, at their own level, make a truth value.
  bool isTruthValue(size_t b, size_t e) const;

  // Whether "(" at open, right after IN, holds a query joined by UNION, EXCEPT or INTERSECT.
  bool isCompoundIn(size_t open, size_t close) const;

  // Whether the query whose SELECT is token b (up to e) names one column before its FROM (a
  // "*" counts as one: SQLite counts what it brings).
  bool answersOneColumn(size_t b, size_t e) const;

  // The query in parentheses from open to close, after ANY, ALL or IN, as a query over its
  // values: "(WITH ryx_values(ryx_value) AS (query) SELECT ryx_value FROM ryx_values)", so that
  // each value meets the left side as the subquery's one column, told apart as the query tells
  // them (75 and '75' are two).
  Status valuesSubquery(size_t open, size_t close);

  // A table name at i: the catalog, or an occurrence written as its base table.
  Next table(size_t i, size_t e, bool allowAlias, const BaseTableInfo** baseOut = nullptr);

  // cast(<expression> AS <type>) at i.
  Next cast(size_t i);

  struct TypeWord {
    Status status;
    FieldType type = FieldType::text;
    bool ok() const { return status.ok(); }
  };

  // A type of cast(), from b to e: a type word and, for the types that take them, a length.
  TypeWord typeWord(size_t b, size_t e);

  Status typedLiteral(size_t i);

  struct Range {
    size_t b;
    size_t e;
  };

  std::vector<Range> splitAtCommas(size_t b, size_t e) const;

  // A field of the target table that a statement writes into.
  Status writableField(const BaseTableInfo& base, const Token& t, const FieldInfo*& field);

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

  Status insertStatement();

  // The query of INSERT ... SELECT at i, each of its columns stored through its field's
  // conversion as VALUES stores a value. A select list that lines up with the fields has each
  // item wrapped where it stands; a "*", a name given without AS, SELECT DISTINCT (whose rows
  // are told apart as they are, not as converted) or a query joined by UNION, EXCEPT or
  // INTERSECT has the whole query's columns converted by place, read from it as a
  // WITH query whose columns are named in the WITH itself (SQLite names a query's columns
  // after how they are written, which a "*" or a join can make ambiguous).
  Status insertedQuery(size_t i, size_t n, const std::vector<const FieldInfo*>& columns);

  // Whether the token at k is a name given to the value before it without AS: a name that is
  // no keyword of SQLite's, right after a value's last token (a word that binds no operand).
  bool isAliasAfterValue(size_t k) const;

  Status updateStatement();

  std::string rendered(size_t b, size_t e);

  // The items of a select list from b to e, each without its "AS name", and their names.
  std::vector<std::pair<std::string, std::string>> selectItems(size_t b, size_t e);

  // The LIMIT of FETCH FIRST n PERCENT (n percent of the rows, rounded up) or FETCH FIRST n ROWS
  // WITH TIES (every row up to the last that sorts level with row OFFSET + n, n being that share
  // of the rows with PERCENT), counted in a subquery over the statement itself.
  Status limitSubquery(const Limit& l, std::string& out);

  // Where an ORDER BY term's own COLLATE starts, at the term's level; its end when it has none.
  size_t keyEnd(const OrderTerm& term) const;

  // The select item that the pieces from b to e name by its place or by its AS name.
  std::optional<size_t> namedItem(size_t b, size_t e, const std::vector<std::pair<std::string, std::string>>& items) const;

  // A term of the ranking's ORDER BY: its expression, its own COLLATE (from key on) and its
  // direction.
  void appendOrderTerm(std::string& order, const std::string& expression, const OrderTerm& term, size_t key);

  // --- Types, and the conversions where they meet ------------------------------------------
  //
  // Each value's type is decided once, from what it is: a field's type, a literal's, a
  // function's result type, the common type of the arms of CASE, COALESCE, NULLIF and the
  // scalar MAX and MIN, a query's column, what a name names in its own query. A "?" is of the
  // kind of the value bound to it where the statement is translated for it, else a parameter's,
  // met as a value of unknown type. The place a value stands in says what it wants (a Want); a
  // conversion is written only where the two differ.

  using Type = sql::Type;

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
    number,         // an arm of a place of number type (CASE, COALESCE, ...): a value that may
                    // be no number goes as the number it writes (kNumberOfFunction)
  };

  struct NameType {
    Type type = Type::unknown;
    bool column = false;  // a field's column, or the name AS gives one alone
  };

  static Type typeOfField(FieldType t);

  // A "?" acts as the value bound to it would, written.
  static Type typeOfBound(ValueKind kind);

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
  std::optional<Named> namedAt(size_t i) const;

  // The type of what the name at piece i stands for (namedAt). Each answer is kept: a name is
  // asked for wherever it meets another value.
  std::optional<NameType> nameTypeAt(size_t i) const;

  NameType typeOfNamed(const Named& named) const;

  // The FROM item of query q known by `name`: one known by it as written before one that is the
  // same name by the rule, as a table reference is found.
  const Source* sourceNamed(size_t q, std::string_view name) const {
    if (name.empty()) return nullptr;
    return findNamed(queries_[q].sources, name, [](const Source& source) -> std::string_view { return source.name; });
  }

  // The column `name` of a FROM item: a table's field, or a query's column.
  std::optional<Named> sourceColumn(const Source& source, std::string_view name) const;

  // The column of query q (the first of a compound) that `name` names: the first item, in the
  // order of the select list, whose AS name it is, or that names the field alone without one,
  // or a column that a "*" brings (of the FROM item a "x.*" names, of each FROM item for "*").
  std::optional<Named> columnNamed(size_t q, std::string_view name) const;

  // A name that AS gives in query q's select list.
  std::optional<Named> listedName(size_t q, std::string_view name) const;

  // The name SQLite knows the FROM item by that the name at piece i names, in the name's own
  // query or the queries round it; else the table reference of the statement it names.
  std::optional<std::string_view> sourceSpelling(size_t i) const;

  // The name SQLite knows what a name stands for by: a field's own name, a column's AS name as
  // written, or the name of the field or column that the column shows alone. `depth` counts the
  // queries passed through.
  std::optional<std::string_view> spellingOf(const Named& named, size_t depth) const;

  // The type of column c of query q. A column of a query joined by UNION, EXCEPT or INTERSECT
  // is of the common type of its queries' columns there, and a number field's column where
  // each of them shows one.
  NameType columnType(size_t q, size_t c) const;

  // The query in FROM whose columns the select item r of query q brings when it is a "*" over
  // that query alone or an "x.*" that names it; kNone for any other item.
  size_t starQuery(size_t q, Range r) const;
  bool isLoneStar(size_t select) const {
    const std::vector<SelectItem>& items = selectItemsOf(select);
    return items.size() == 1 && starQuery(pieces_[select].query, items.front().range) != kNone;
  }

  // Whether the pieces from b to e are a number field's column (or a name AS gives one).
  bool isNumberColumn(size_t b, size_t e) const;

  // Whether the pieces from b to e are a number as SQLite writes one.
  bool isNumberLiteral(size_t b, size_t e) const;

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

  Type typeOf(size_t b, size_t e) const;

  Type typeOfPiece(size_t i) const;

  // Whether piece k is a COLLATE with its name before e. It binds tighter than any operator, so
  // it is part of the factor it follows.
  bool isCollation(size_t k, size_t e) const {
    return k + 1 < e && isWordPiece(pieces_[k], "COLLATE") && pieces_[k + 1].cat == Cat::operand;
  }

  // The end of the factor from b to e without the COLLATEs after it.
  size_t collatedEnd(size_t b, size_t e) const {
    while (e >= b + 3 && isCollation(e - 2, e)) e -= 2;
    return e;
  }

  // The range without the parentheses round it that SQLite drops (not those of a query).
  Range unwrapped(Range r) const {
    while (r.e >= r.b + 3 && pieces_[r.b].cat == Cat::open && pieceMatch_[r.b] == r.e - 1 && !isWordPiece(pieces_[r.b + 1], "SELECT")) {
      r = {r.b + 1, r.e - 1};
    }
    return r;
  }

  static bool isCaseWord(const Piece& p) {
    return isWordPiece(p, "WHEN") || isWordPiece(p, "THEN") || isWordPiece(p, "ELSE") || isWordPiece(p, "END");
  }

  static std::uint64_t rangeKey(size_t b, size_t e) { return (static_cast<std::uint64_t>(b) << 32) | e; }

  // A range on top of the ranges on their way (reading_, rendering_) for as long as it lives;
  // `entered` is false where it is on its way already, and it is then left as it was. The ranges
  // on their way are as many as they are nested: a few, and fewer than kMostRenderDepth.
  struct ActiveRange {
    ActiveRange(std::vector<std::uint64_t>& active, std::uint64_t key)
        : active_(active), entered(std::find(active.begin(), active.end(), key) == active.end()) {
      if (entered) active_.push_back(key);
    }
    ~ActiveRange() {
      if (entered) active_.pop_back();
    }
    ActiveRange(const ActiveRange&) = delete;
    ActiveRange& operator=(const ActiveRange&) = delete;
    std::vector<std::uint64_t>& active_;
    bool entered;
  };

  // How many ranges the render pass writes within each other at most: far past what the
  // statement's own nesting (kMaxNesting) and the forms written for it need.
  static constexpr size_t kMostRenderDepth = 4 * kMaxNesting;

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

  static Expr::Kind operatorKind(const Piece& p);

  // How tightly an operator binds: 0 for "+" and "-", 1 for "*", "/" and "%", 2 for "^", "**".
  static int arithmeticLevel(Expr::Kind kind);

  // The node of the pieces from b to e, which hold no boundary at their own level.
  size_t exprOf(size_t b, size_t e) const;

  // The node of b to e, whose binary operators are [first, last), parsed from operators of
  // `level` on: the range is split at its operators of the weakest level it holds, each part
  // being the operand of the operator after it.
  size_t exprNode(size_t b, size_t e, const size_t* first, const size_t* last, int level) const;

  size_t addExpr(Expr expr) const;

  // A chain of operators is walked down its left operands, not recursed: a statement may
  // join thousands of values by "+".
  Type exprType(size_t node) const;

  // Signs, however many, leave the type of what they stand before.
  Type factorType(Range r) const;

  Type operandType(size_t b, size_t e) const;

  // The values of CASE ... END (the pieces from its CASE up to its END): its THEN and ELSE arms.
  std::vector<Range> caseArms(size_t b, size_t e) const;

  Type caseType(size_t b, size_t e) const;
  // Whether an arm of the CASE from b to e (a name) is the value that one of its WHENs compares
  // with a number, as NULLIF's spelling CASE WHEN a = b THEN NULL ELSE a END does: that arm
  // answers the number it was compared as, so that the CASE is of the type NULLIF (a, b) is.
  bool comparedWithNumber(Range arm, size_t b, size_t e) const;

  // The arguments of the call whose "(" is at open.
  std::vector<Range> arguments(size_t open) const;

  // What a function answers and what its arguments are: texts (all of them, or the first), the
  // column as SQLite reads it (aggregates and the conversions into a field's type), values of
  // the call's common type, or values.
  enum class Arguments { texts, firstText, column, common, values };
  struct FunctionResult {
    Type type = Type::unknown;
    Arguments arguments = Arguments::values;
  };

  FunctionResult functionResult(size_t name) const;

  // The items of the select list of the SELECT at `select`, each without its "AS name", and the
  // names AS gives.
  struct SelectItem {
    Range range;
    std::string alias;
  };
  const std::vector<SelectItem>& selectItemsOf(size_t select) const;

  // The type of the one column of the query whose SELECT is at `select`.
  Type queryColumnType(size_t select) const { return columnType(pieces_[select].query, 0).type; }

  void renderRange(size_t b, size_t e, std::string& out, Want want = Want::column);

  // Of the range of a simple CASE, CASE V WHEN W THEN ... END, whose V and each W are one slice
  // each (simpleCase): by each slice, the form V takes as the WHEN before it meets V by the
  // rule, each W's own form set in `wants`; none for any other range.
  std::vector<Want> simpleCaseForms(size_t b, size_t e, const std::vector<Range>& slices, const std::vector<size_t>& after,
                                    std::vector<Want>& wants) const;

  // --- Conditions, parsed once -------------------------------------------------------------
  //
  // A value whose slices at its level are joined by comparisons, IS, IN, LIKE, BETWEEN, NOT,
  // AND, OR and EXISTS (and an operand's COLLATE, LIKE's ESCAPE) is read into a tree of nodes by
  // SQLite's precedence table, from the weakest: OR; AND; NOT; "=", "<>", IS, IN, LIKE and
  // BETWEEN; "<", ">", "<=" and ">="; then each operand's arithmetic (Expr), COLLATE binding
  // tightest. Operators of one level bind from the left; BETWEEN takes its two bounds and IN its
  // list. Each comparison node decides on itself, by the one comparison rule, what each of its
  // children becomes (meet), and the value is written from the tree (renderCondition).
  struct Cond {
    enum class Kind { value, orOf, andOf, notOf, compare, is, in, between, like, exists, any, all };
    Kind kind = Kind::value;
    Range range{0, 0};      // a value's pieces, without its COLLATE
    Range collation{0, 0};  // a value's collation, the name after COLLATE; empty for none
    size_t op = kNone;      // a comparison's, IS's, IN's, BETWEEN's or LIKE's piece
    bool negated = false;   // IS NOT, NOT IN, NOT LIKE, NOT BETWEEN
    size_t nots = 0;        // of notOf: how many NOTs stand before its operand
    std::vector<size_t> children;  // by place in the tree: the operands in order
    // What the comparison rule makes of each child of a comparison, IN, BETWEEN or LIKE (meet).
    std::array<Want, 3> wants{Want::column, Want::column, Want::column};
    std::array<bool, 3> numeric{};  // of each right side: whether it meets the left side as a number
    bool byOrder = false;           // compared by size through kNumberOrderFunction
    bool split = false;             // IN over a list met some as numbers, some as texts: two lists
  };
  using Tree = std::vector<Cond>;

  // A word or sign that joins values into one (a comparison, AND, OR, NOT, IS, IN, LIKE,
  // BETWEEN, ESCAPE, COLLATE, EXISTS), where any other boundary ends a value.
  static bool isValueOperator(const Piece& p) {
    return isTruthPiece(p) || p.quantifier || isWordPiece(p, "ESCAPE") || isWordPiece(p, "COLLATE");
  }

  // The tree of the value made of slices[first] to slices[last], joined by the operators after
  // each but the last; none where the operators do not make one value, `stuck` then being the
  // piece where the reading stopped.
  std::optional<Tree> conditionTree(const std::vector<Range>& slices, const std::vector<size_t>& after, size_t first, size_t last,
                                    size_t& stuck) const;

  // The error of a value whose operators make none, naming where its reading stopped.
  Status unreadValue(size_t stuck) const;
  // The syntax error `what`, named at the token after those the pieces before piece `at` stand
  // for (the end of the statement past the last piece).
  Status refusedAt(size_t at, const std::string& what) const;

  // What a side becomes by the rule; a side the rule leaves as it is goes as SQLite holds it.
  static Want wantOf(sql::Side side);

  // What each child of each comparison, IN, BETWEEN and LIKE becomes, by the comparison rule
  // over the children's types (a condition's is the truth value, the number 1 or 0).
  void meet(Tree& tree);

  // A child where its parent meets it: its type, and whether it is a number field's column.
  sql::Operand operandOf(const Tree& tree, size_t node) const;

  // Whether a COLLATE on the value r, in a place that wants it as `want`, is written: a
  // collation applies where two texts meet, so a number (a truth value too) keeps its number
  // order under it, and so does a value met as a number, with every value within it.
  bool collates(Range r, Want want) const;
  // The collation SQLite compares the value r under, written on it or carried out of what it
  // holds (as SQLite hands an explicit COLLATE up through operators, calls, CASE and
  // parentheses, never out of a query): the name after the COLLATE written last on the value,
  // else that of the first operand from the left that carries one. Empty for none.
  Range carriedCollation(Range r) const;
  static bool metAsNumber(Want want) {
    return want == Want::key || want == Want::compared || want == Want::keyEach || want == Want::comparedEach;
  }

  // The node as `want` wants it: a condition below a comparison in parentheses, made canonical
  // where it meets a value as a number.
  void renderCondition(const Tree& tree, size_t node, std::string& out, Want want);
  // A child in parentheses, unless it is a value, is written as a call, or is the left operand
  // of a parent of level `parentLevel` that it binds at least as tightly as (writtenLevel):
  // SQLite reads a chain of comparisons written flat from the left without growing its parser's
  // stack, where each parenthesis or call round a side takes a place on it.
  void renderChild(const Tree& tree, size_t node, std::string& out, Want want, int parentLevel = kNoLevel);

  // Whether SQLite would find a COLLATE on the node or carried out of it (carriedCollation).
  bool carriesCollation(const Tree& tree, size_t node) const;
  // A value met as a number whose text carries a COLLATE out of it (a CASE's WHEN, a comparison
  // within arithmetic) would be compared under that collation, as a text; written after it,
  // the collation of number order decides instead, which the value's canonical text keeps.
  void underNumberOrder(std::string& out);

  // How tightly the text written for a node binds, by SQLite's precedence table, from OR (1),
  // AND, NOT, "=" with IS, IN, LIKE and BETWEEN (4), "<" with ">", "<=", ">=" (5), to a value or
  // a call (6).
  static constexpr int kNoLevel = 7;
  int writtenLevel(const Tree& tree, size_t node) const;

  // Whether a node is a condition, alone or in parentheses, which SQLite answers as the integer
  // 1 or 0, or NULL.
  bool isTruthNode(const Tree& tree, size_t node) const;

  // A comparison, IS, BETWEEN or IN list where a truth value meets values by the rule (each made
  // canonical, or a number field), written as SQLite compares the truth value as it is: each
  // value it meets as the number that stands to 0 and 1 as its canonical text stands to "0" and
  // "1" (truthPlace), a constant's found as the statement is translated. A chain of comparisons
  // is then written as flat as it is read.
  bool meetsTruthValue(const Tree& tree, const Cond& node) const;
  void renderTruthMeeting(const Tree& tree, const Cond& node, std::string& out);
  void renderTruthPlace(Range r, Want want, std::string& out);
  std::optional<std::string> truthPlace(Range r) const;

  // left <op> right, or, compared by size under number order, kNumberOrderFunction's answer
  // over the two against 0.
  static std::string comparison(const std::string& left, std::string_view op, const std::string& right, bool byOrder);

  // How many nodes deep a tree is, from its root (its last node).
  static size_t treeDepth(const Tree& tree);

  // The ranges a statement may be written in beyond 16 for each of its pieces, and the length
  // its SQLite text may reach, or 16 times its own if longer (renderRange).
  static constexpr size_t kRenderBudget = 100000;
  static constexpr size_t kLongestTranslation = 16 << 20;
  // What the render pass may write in all, the pieces of values written inside others counted
  // again where they are taken up, or 64 times the statement's length if more: a form that
  // writes a value several times stops here as it grows, before it has written it all.
  static constexpr size_t kMostWritten = 64 << 20;

  // appendPiece, counting what is written against kMostWritten; past it the statement is
  // refused as too complex and nothing more is written.
  void appendPiece(std::string& out, std::string_view text);
  // Whether `bytes` more may still be written; if not, the statement is refused as appendPiece
  // refuses it, before a text of that size is put together.
  bool mayWrite(size_t bytes);

  // Operands joined by AND or OR: a long run in groups in parentheses, a balanced tree of them,
  // since SQLite's tree of a run is as deep as the run is long and it stops at a depth of 1000.
  // AND and OR bind weaker than the operators of their operands, so grouping them changes no
  // value.
  static void appendJoined(const std::vector<std::string>& operands, std::string_view joiner, size_t b, size_t e, std::string& out);

  static constexpr size_t kShortestGroup = 64;
  static constexpr size_t kShortestInRun = 8;

  // The operands of OR, each run of at least kShortestInRun equalities of one left side whose
  // values meet it alike (a constant each, of one want) written as the left side IN the values,
  // which SQLite prepares in a time that grows with the values alone.
  std::vector<std::string> orOperands(const Tree& tree, const Cond& node);

  // left [NOT] IN (list), the list's values meeting the left side some as texts, some as
  // numbers: the OR of the two IN lists, each compared as its values meet the left side.
  void renderSplitIn(const Tree& tree, const Cond& node, std::string& out);

  // x <op> ANY (subquery) and x <op> ALL (subquery), which SQLite lacks (the comparison node
  // whose right side is the quantifier), as a subquery over the subquery's values in SQL-92's
  // three values. Each comparison is weighed false 0, unknown 1, true 2; ALL is the least weight
  // (true for no values), ANY the greatest (false for none), and unknown answers NULL.
  void renderQuantified(const Tree& tree, const Cond& node, std::string& out);

  // What both spellings of ANY and ALL write: whether it is ALL, the head of the query over the
  // subquery's values (up to its SELECT), the left side and the values' column, each rendered
  // once as the comparison's node wants it.
  struct Quantified {
    bool all = false;
    size_t select = 0;  // the SELECT piece of the query over the values
    std::string head, left, value;
  };
  Quantified quantifiedParts(const Tree& tree, const Cond& node);

  // Whether the parenthesis piece at k opens a query (SELECT or WITH), not a value.
  bool opensQuery(size_t k) const;
  // Whether the parenthesis piece at k holds the arguments of an aggregate (COUNT, SUM, AVG, or
  // MIN or MAX of one value).
  bool opensAggregateCall(size_t k) const;

  // Whether the pieces from b to e call an aggregate of their own query (COUNT, SUM, AVG, MIN or
  // MAX of one value), outside the queries within them.
  bool callsAggregate(size_t b, size_t e) const;

  // renderQuantified for a left side that is an aggregate of the query round the comparison,
  // which SQLite cannot compute within an aggregate of the query over the values: the left
  // side is compared with the values' extremes under the comparison's order, and whether they
  // are none or hold a NULL decides as each comparison would (IN for "= ANY" and "<> ALL").
  // Where each of its aggregates reads a column, the values' query is written once, with the
  // comparison made in it; else (COUNT(*)) the comparison is made where it stands and the
  // values read through subqueries that do not hold the left side.
  void renderQuantifiedOutside(const Tree& tree, const Cond& node, std::string& out);

  // Whether each aggregate called from b to e, outside the queries within it, reads a field or
  // a query's column, which binds it to that column's query wherever it is written.
  bool aggregatesReadColumns(size_t b, size_t e) const;

  // The piece of ryx_value in the SELECT of a query over a subquery's values (valuesSubquery).
  size_t valuesColumn(Range r) const { return inSubquerySelect(r) + 1; }

  // Which slices of a query's range are its ORDER BY terms that bring no COLLATE of their own,
  // or whose value is a number (isNumberTerm), which keeps its number order under its own.
  std::vector<bool> orderTermSlices(size_t b, size_t e, const std::vector<Range>& slices, const std::vector<size_t>& after) const;

  // The sort key of the ORDER BY term from b to e of the query whose SELECT is at `select`, when
  // the term is a computed number: its canonical text under number order, since SQLite would
  // put a long one (a text marked as a number) after every short one (an integer or a double).
  // A term that names a select item by its place or its AS name sorts by that item. A number
  // field's column stays as it is: its column's collation sorts it and an index serves.
  std::optional<std::string> numberSortKey(size_t b, size_t e, size_t select);

  // The value an ORDER BY term from b to e of the query whose SELECT is at `select` sorts by:
  // the select item it names by its place or its AS name, else itself; none for a place past
  // the items.
  std::optional<Range> orderTermValue(size_t b, size_t e, size_t select) const;
  // Whether that value is a number.
  bool isNumberTerm(size_t b, size_t e, size_t select) const;

  // A query joined by UNION, EXCEPT or INTERSECT (pieces b to e) whose ORDER BY sorts a column
  // of computed numbers: SQLite sorts a compound's rows by its columns alone, so the query
  // without its ORDER BY is read as a WITH query whose columns are named in the WITH itself,
  // and its rows sorted by each column's sort key (numberSortKey). Its answer is the same
  // columns. None when no term needs a key, or a term or "*" cannot be matched to a column.
  std::optional<std::string> sortedCompound(size_t b, size_t e, Want want);

  // The column of a compound query that an ORDER BY term (pieces b to e) names: by its place,
  // by the AS name or the field of the first query's item, or written as that item is.
  std::optional<size_t> compoundColumn(size_t b, size_t e, const std::vector<SelectItem>& items);

  // What each slice of a range wants: the select list of a query what the query's place wants
  // (its other clauses the column), the arms of CASE the common type of its values, a name
  // given with AS nothing but itself, any other slice what the range's place wants.
  std::vector<Want> sliceWants(size_t b, size_t e, const std::vector<Range>& slices, const std::vector<size_t>& after, Want want);

  // A column of a query joined by UNION, EXCEPT or INTERSECT: where every query shows a number
  // field there, the fields' texts meet under their number order; where one computes a value,
  // each field goes as its number.
  Want compoundColumnWant(size_t select, size_t item) const;

  // Whether a value whose type is a number answers texts in some rows: a CASE with arms of
  // both, what hands one on (parentheses, a CASE arm, COALESCE, IFNULL, NULLIF, the scalar MAX
  // and MIN, a subquery's value), and a query's column that shows one, or where the queries of
  // a compound show numbers and texts. Only such a value is kept apart from texts by
  // kNumberKeptFunction; a value of numbers alone or of texts alone goes as it is.
  bool mixesNumbersAndTexts(size_t b, size_t e, size_t depth = 0) const;

  // Whether column c of query q (of each query of its compound) answers numbers and texts.
  bool columnMixes(size_t q, size_t c, size_t depth) const;

  // Whether column c of the compound that query q is part of shows numbers in some of its
  // queries and other values in others.
  bool numbersMeetTexts(size_t q, size_t c) const;

  // The type of the item of query q's select list at place c; unknown where it has none there.
  Type itemType(size_t q, size_t c) const {
    const std::vector<SelectItem>& items = selectItemsOf(queries_[q].select);
    return c < items.size() ? typeOf(items[c].range.b, items[c].range.e) : Type::unknown;
  }

  // Where two values meet in a comparison, BETWEEN or IN, one rule holds (meet). A number
  // field's column holds its numbers' canonical texts under number order, so it stays as it is
  // on its side, and what it meets is made canonical (a constant as the statement is
  // translated, any other value by kNumberTextFunction): equal numbers are then equal texts
  // under any plan of SQLite's, a join's as WHERE's, and an index on the field serves. Where a
  // number meets a text and neither side is a number field, both sides are made canonical under
  // number order. LIKE compares texts. An IN list is the OR of its equalities and BETWEEN its two
  // comparisons: each value meets the left side by itself.

  // The SELECT of the query in parentheses from r.b to r.e after IN: its own, or that of the
  // WITH query that reads a query joined by UNION, EXCEPT or INTERSECT; kNone for a list.
  size_t inSubquerySelect(Range r) const {
    if (r.b + 1 >= r.e - 1) return kNone;
    if (isWordPiece(pieces_[r.b + 1], "SELECT")) return r.b + 1;
    if (isWordPiece(pieces_[r.b + 1], "WITH") && r.b + 4 < r.e && pieces_[r.b + 4].cat == Cat::open) return pieceMatch_[r.b + 4] + 1;
    return kNone;
  }

  // A value made canonical as the statement is translated: a number written (with its sign),
  // or a text written that writes a number, as kNumberTextFunction would answer it; none for
  // any other value.
  std::optional<std::string> canonicalConstant(Range r) const;

  // Whether a value of type t, met by a place of number type, goes there as the number it
  // writes: a text, a "?" or a value of unknown type, and a number read from a query's column
  // (which may hold a long number kept apart from texts).
  bool meetsAsNumber(Range r, Type t) const {
    if (t == Type::text || t == Type::parameter || t == Type::unknown) return true;
    return t == Type::number && isLoneField(r.b, r.e) && !isNumberColumn(r.b, r.e);
  }

  // A slice, as its place wants it.
  void renderSlice(Range r, std::string& out, Want want);

  // A run of pieces between two boundaries, written from its nodes: "+" and "-" become the
  // host's operators that add numbers and join texts, "*" and "/" its exact ones ("/" divides
  // truly), "^" and "**" its power.
  void renderChain(size_t b, size_t e, std::string& out, Want want) {
    if (e == b + 1) return renderFactor(b, e, out, false, want);  // one piece: no operator to find
    renderExpr(exprOf(b, e), out, false, want);
  }

  void renderExpr(size_t node, std::string& out, bool inArithmetic, Want want);

  // SQLite takes at most this many arguments in a call (SQLITE_MAX_FUNCTION_ARG).
  static constexpr size_t kMostArguments = 127;

  // The operands joined by the operators of `signs` in order, from the left: one operator as
  // its own function, more as kChainFunction, a chain past the arguments one call takes as a
  // call whose first operand is the call of the chain before it.
  static std::string chainCall(const std::vector<std::string>& operands, const std::string& signs);

  // The places of the binary arithmetic operators among the pieces from b to e (an operator
  // right after another operator or at the start is a sign).
  std::vector<size_t> binaryOperators(size_t b, size_t e) const;

  // An operand. In arithmetic a date, time or timestamp (a field of that type, a typed literal,
  // the clock) goes through its type's conversion, which marks it as such, and a number read
  // from a column (a field, a name AS gives, a subquery's value, the MIN or MAX of a field) as
  // its number; elsewhere a number field's column goes as its place wants it.
  void renderFactor(size_t b, size_t e, std::string& out, bool inArithmetic, Want want);

  // The type of a date, time or timestamp field or literal, or of the clock; text otherwise.
  FieldType factorType(size_t b, size_t e) const;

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
  bool isExtremeOfColumn(size_t b, size_t e) const;

  void renderPlain(size_t b, size_t e, std::string& out, Want want);

  // The arguments of the call whose name is at `name`, each as the function takes it; values
  // of a common number type that are not numbers meet it as numbers.
  void renderArguments(size_t name, std::string& out);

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
  bool collated_;                               // whether the statement writes a COLLATE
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
  size_t rangesRendered_ = 0;     // renderRange's calls, against kRenderBudget
  size_t written_ = 0;            // bytes appendPiece wrote, against kMostWritten
  Status renderFailure_ = Status::success();  // why the statement could not be written
  // A value met as a number is being written: SQLite hands a COLLATE up through parentheses and
  // calls to the comparison, so none within the value is written (collates).
  bool numberValue_ = false;
  // numberValue_ as given for as long as it lives, then as it was.
  struct NumberValueScope {
    NumberValueScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~NumberValueScope() { flag_ = saved_; }
    NumberValueScope(const NumberValueScope&) = delete;
    NumberValueScope& operator=(const NumberValueScope&) = delete;
    bool& flag_;
    bool saved_;
  };
  std::vector<size_t> rowModIds_;  // pieces that stand for ROWMODID
  std::vector<size_t> aliasTokens_;  // the tokens that give a table its name in the statement
  std::vector<size_t> parameterNumber_;  // of each "?" token, from 1
  std::vector<size_t> depth_;            // of each token: the parentheses round it
  std::vector<size_t> caseEnd_;          // of each CASE: its END at its own level; kNone: none
  // Of each token: whether it is a word that names a function called there, read by the place
  // it stands in: a word followed by "(" where a value may start, whatever its spelling (LEFT
  // and RIGHT are join words after a table, calls after an operator). A word that begins a
  // value, a query or a CASE's condition there is read as that word.
  std::vector<bool> calls_;
  // The ranges being read (level) and being written (renderRange), by rangeKey: a recursion
  // into a range still on its way makes no progress, and is refused where the range starts.
  std::vector<std::uint64_t> reading_;
  std::vector<std::uint64_t> rendering_;
  std::vector<Limit> limits_;  // FETCH FIRST ... PERCENT and WITH TIES, in the order read
  // The items of INSERT ... SELECT's list, by their first token: where the value ends (before
  // its AS name) and the field it is stored in.
  struct StoredItem {
    size_t end;
    const FieldInfo* field;
  };
  std::unordered_map<size_t, StoredItem> storedItems_;
};

}  // namespace hostdb::detail::sql
