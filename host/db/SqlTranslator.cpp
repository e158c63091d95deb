// Translation of the host's SQL dialect into SQLite's, on tokens.
//
// The work runs in two passes. The first walks the statement's structure: it resolves table
// occurrences, rewrites typed literals and casts, and wraps values bound for date and time
// fields; its output is a list of pieces, each classed by the part it plays in an expression.
// The second finds the additive chains among the pieces (operands joined by "+" and "-" between
// two weaker operators) and turns each chain that holds a "+" into nested calls of the host's
// "+", which keeps the operators' precedence without a full expression parser.
#include "db/SqlTranslator.h"

#include "db/SqlFunctions.h"
#include "db/SqlTokens.h"
#include "db/Value.h"

namespace hostdb::detail {

namespace {

// Each parenthesis level is a call frame of the translator; SQLite itself stops at 1000.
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
    if (equalNames(t.text, w)) return true;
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
  if (equalNames(name, kTablesCatalog)) return kTablesCatalog;
  if (equalNames(name, kFieldsCatalog)) return kFieldsCatalog;
  return {};
}

bool isConverted(FieldType t) { return t == FieldType::date || t == FieldType::time || t == FieldType::timestamp; }

enum class Cat { operand, boundary, open, close, plus, minus, other };

struct Piece {
  std::string text;
  Cat cat;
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

void appendPiece(std::string& out, std::string_view text) {
  if (!out.empty()) out += ' ';
  out += text;
}

class DmlTranslator {
 public:
  DmlTranslator(const Model* model, std::string_view sql, const std::vector<Token>& tokens)
      : model_(model), sql_(sql), tokens_(tokens) {}

  Status matchParentheses() {
    match_.assign(tokens_.size(), 0);
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (isSymbol(tokens_[i], "(")) {
        if (open.size() >= kMaxNesting) return syntaxError(sql_, tokens_, i, "The statement is nested too deeply");
        open.push_back(i);
      } else if (isSymbol(tokens_[i], ")")) {
        if (open.empty()) return syntaxError(sql_, tokens_, i, "Unbalanced parenthesis");
        match_[open.back()] = i;
        match_[i] = open.back();
        open.pop_back();
      }
    }
    if (!open.empty()) return syntaxError(sql_, tokens_, open.back(), "Unbalanced parenthesis");
    return Status::success();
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

  std::string render() {
    pieceMatch_.assign(pieces_.size(), 0);
    std::vector<size_t> open;
    for (size_t i = 0; i < pieces_.size(); ++i) {
      if (pieces_[i].cat == Cat::open) {
        open.push_back(i);
      } else if (pieces_[i].cat == Cat::close && !open.empty()) {
        pieceMatch_[open.back()] = i;
        open.pop_back();
      }
    }
    std::string out;
    renderRange(0, pieces_.size(), out);
    return out;
  }

 private:
  void push(std::string text, Cat cat) { pieces_.push_back({std::move(text), cat}); }
  void push(const Token& t) { pieces_.push_back({std::string(t.text), categoryOf(t)}); }

  // The tokens of one parenthesis level, from b up to (not including) e.
  Status level(size_t b, size_t e) {
    bool inFrom = false;
    bool expectTable = false;
    size_t i = b;
    while (i < e) {
      const Token& t = tokens_[i];
      if (expectTable) {
        expectTable = false;
        if (isName(t) && !isOneOf(t, kClauseWords)) {
          auto next = table(i, e, true);
          if (!next.ok()) return next.status;
          i = next.index;
          continue;
        }
      }
      if (isSymbol(t, "(")) {
        size_t close = match_[i];
        push("(", Cat::open);
        if (Status s = level(i + 1, close); !s.ok()) return s;
        push(")", Cat::close);
        i = close + 1;
        continue;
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
      } else if (isWord(t, "JOIN")) {
        expectTable = true;
      } else if (isOneOf(t, kFromEndWords)) {
        inFrom = false;
      } else if (inFrom && isSymbol(t, ",")) {
        expectTable = true;
      }
      push(t);
      ++i;
    }
    return Status::success();
  }

  struct Next {
    Status status;
    size_t index = 0;
    bool ok() const { return status.ok(); }
  };

  // A table name at i: the catalog, or an occurrence written as its base table.
  Next table(size_t i, size_t e, bool allowAlias, const BaseTableInfo** baseOut = nullptr) {
    std::string name = nameOf(tokens_[i]);
    if (auto catalog = catalogName(name); !catalog.empty()) {
      push(quoteName(catalog), Cat::operand);
      return {Status::success(), i + 1};
    }
    const OccurrenceInfo* occurrence = model_ ? model_->occurrence(name) : nullptr;
    const BaseTableInfo* base = occurrence ? model_->baseTableOf(*occurrence) : nullptr;
    if (!base) return {tableMissing(name), i};
    if (baseOut) *baseOut = base;
    push(quoteName(base->name), Cat::operand);
    size_t n = i + 1;
    bool hasAlias = n < e && (isWord(tokens_[n], "AS") || tokens_[n].kind == TokenKind::quotedIdentifier ||
                              (tokens_[n].kind == TokenKind::identifier && !isOneOf(tokens_[n], kClauseWords)));
    if (allowAlias && !hasAlias && !equalNames(occurrence->name, base->name)) {
      push("AS", Cat::boundary);
      push(quoteName(occurrence->name), Cat::operand);
    }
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
    if (isWord(w, "VARCHAR") || isWord(w, "CHAR") || isWord(w, "CHARACTER")) {
      result.type = FieldType::text;
    } else if (isWord(w, "NUMERIC") || isWord(w, "DECIMAL") || isWord(w, "INT") || isWord(w, "INTEGER") ||
               isWord(w, "SMALLINT") || isWord(w, "REAL") || isWord(w, "FLOAT") || isWord(w, "DOUBLE")) {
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
    push(quoteText(*text), Cat::operand);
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

  // One value written into a field: through the field type's conversion where it has one.
  Status storedValue(Range r, const FieldInfo* field) {
    if (r.b == r.e) return syntaxError(sql_, tokens_, r.e, "A value is missing");
    bool convert = field && isConverted(field->type);
    if (convert) {
      push(std::string(castFunction(field->type)), Cat::operand);
      push("(", Cat::open);
    }
    if (Status s = level(r.b, r.e); !s.ok()) return s;
    if (convert) push(")", Cat::close);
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
        if (k > 0) push(",", Cat::boundary);
        push(tokens_[r.b]);
        columns.push_back(field);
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
      while (true) {
        if (i >= n || !isSymbol(tokens_[i], "(")) return syntaxError(sql_, tokens_, i, "VALUES needs values in parentheses");
        size_t close = match_[i];
        auto values = splitAtCommas(i + 1, close);
        bool aligned = values.size() == columns.size();
        push("(", Cat::open);
        for (size_t k = 0; k < values.size(); ++k) {
          if (k > 0) push(",", Cat::boundary);
          if (Status s = storedValue(values[k], aligned ? columns[k] : nullptr); !s.ok()) return s;
        }
        push(")", Cat::close);
        i = close + 1;
        if (i < n && isSymbol(tokens_[i], ",")) {
          push(",", Cat::boundary);
          ++i;
          continue;
        }
        break;
      }
    }
    return level(i, n);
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
      push(tokens_[r.b]);
      push("=", Cat::boundary);
      if (Status s = storedValue({r.b + 2, r.e}, field); !s.ok()) return s;
    }
    return level(where, n);
  }

  void renderRange(size_t b, size_t e, std::string& out) {
    size_t sliceStart = b;
    size_t i = b;
    while (i < e) {
      if (pieces_[i].cat == Cat::open) {
        i = pieceMatch_[i] + 1;
      } else if (pieces_[i].cat == Cat::boundary) {
        renderSlice(sliceStart, i, out);
        appendPiece(out, pieces_[i].text);
        sliceStart = ++i;
      } else {
        ++i;
      }
    }
    renderSlice(sliceStart, e, out);
  }

  // A run of pieces between two boundaries: a chain of terms joined by binary "+" and "-".
  void renderSlice(size_t b, size_t e, std::string& out) {
    std::vector<size_t> operators;
    bool hasPlus = false;
    bool afterOperand = false;
    for (size_t i = b; i < e; ++i) {
      Cat c = pieces_[i].cat;
      if (c == Cat::open) {
        i = pieceMatch_[i];
        afterOperand = true;
      } else if (c == Cat::operand || c == Cat::close) {
        afterOperand = true;
      } else if ((c == Cat::plus || c == Cat::minus) && afterOperand) {
        operators.push_back(i);
        hasPlus = hasPlus || c == Cat::plus;
        afterOperand = false;
      } else {
        afterOperand = false;
      }
    }
    if (!hasPlus) {
      renderPlain(b, e, out);
      return;
    }
    std::string chain;
    renderPlain(b, operators.front(), chain);
    for (size_t k = 0; k < operators.size(); ++k) {
      size_t termEnd = k + 1 < operators.size() ? operators[k + 1] : e;
      std::string term;
      renderPlain(operators[k] + 1, termEnd, term);
      if (pieces_[operators[k]].cat == Cat::plus) {
        chain = std::string(kAddFunction) + "(" + chain + ", " + term + ")";
      } else {
        chain = "(" + chain + " - " + term + ")";
      }
    }
    appendPiece(out, chain);
  }

  void renderPlain(size_t b, size_t e, std::string& out) {
    for (size_t i = b; i < e; ++i) {
      if (pieces_[i].cat == Cat::open) {
        size_t close = pieceMatch_[i];
        std::string inner;
        renderRange(i + 1, close, inner);
        appendPiece(out, "(" + inner + ")");
        i = close;
      } else {
        appendPiece(out, pieces_[i].text);
      }
    }
  }

  const Model* model_;
  std::string_view sql_;
  const std::vector<Token>& tokens_;
  std::vector<size_t> match_;
  std::vector<Piece> pieces_;
  std::vector<size_t> pieceMatch_;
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
      } else {
        return error("ALTER TABLE needs ADD or DROP");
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

  Status columnDef(ColumnDef& column) {
    if (Status s = name(column.name); !s.ok()) return s;
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::identifier) return error("A field type is expected");
    const Token& w = tokens_[pos_++];
    if (isWord(w, "VARCHAR") || isWord(w, "CHAR")) {
      column.type = FieldType::text;
    } else if (isWord(w, "CHARACTER")) {
      column.type = FieldType::text;
      acceptWord("VARYING");
    } else if (isWord(w, "NUMERIC") || isWord(w, "DECIMAL") || isWord(w, "INT") || isWord(w, "INTEGER") ||
               isWord(w, "SMALLINT") || isWord(w, "REAL") || isWord(w, "FLOAT")) {
      column.type = FieldType::number;
    } else if (isWord(w, "DOUBLE")) {
      column.type = FieldType::number;
      acceptWord("PRECISION");
    } else if (isWord(w, "DATE")) {
      column.type = FieldType::date;
    } else if (isWord(w, "TIME")) {
      column.type = FieldType::time;
    } else if (isWord(w, "TIMESTAMP")) {
      column.type = FieldType::timestamp;
    } else if (isWord(w, "BLOB") || isWord(w, "VARBINARY") || isWord(w, "LONGVARBINARY")) {
      column.type = FieldType::container;
    } else if (isWord(w, "BINARY")) {
      column.type = FieldType::container;
      acceptWord("VARYING");
    } else {
      --pos_;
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
    column.global = acceptWord("GLOBAL");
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

}  // namespace

Status translateStatement(const Model& model, std::string_view sql, Translation& out) {
  std::vector<Token> tokens;
  if (Status s = singleStatement(sql, tokens); !s.ok()) return s;
  const Token& first = tokens.front();
  if (isWord(first, "CREATE") || isWord(first, "DROP") || isWord(first, "ALTER")) {
    out.kind = Translation::Kind::ddl;
    out.ddl = {};
    return DdlParser(sql, tokens).parse(out.ddl);
  }
  if (!isWord(first, "SELECT") && !isWord(first, "INSERT") && !isWord(first, "UPDATE") && !isWord(first, "DELETE")) {
    return syntaxError(sql, tokens, 0, "Unknown statement");
  }
  DmlTranslator translator(&model, sql, tokens);
  if (Status s = translator.matchParentheses(); !s.ok()) return s;
  if (Status s = translator.statement(out.kind); !s.ok()) return s;
  out.sql = translator.render();
  return Status::success();
}

Status translateExpression(const BaseTableInfo& table, std::string_view expression, std::string& out) {
  std::vector<Token> tokens;
  if (Status s = singleStatement(expression, tokens); !s.ok()) return s;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::quotedIdentifier && !table.field(t.value)) return fieldMissing(t.value, table.name);
  }
  DmlTranslator translator(nullptr, expression, tokens);
  if (Status s = translator.matchParentheses(); !s.ok()) return s;
  if (Status s = translator.expression(); !s.ok()) return s;
  out = translator.render();
  return Status::success();
}

std::string_view sqliteColumnType(FieldType type) {
  switch (type) {
    case FieldType::text: return "TEXT";
    case FieldType::number: return "NUMERIC";
    case FieldType::date: return "DATE";
    case FieldType::time: return "TIME";
    case FieldType::timestamp: return "TIMESTAMP";
    case FieldType::container: return "BLOB";
  }
  return "TEXT";
}

}  // namespace hostdb::detail
