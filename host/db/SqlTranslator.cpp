// Translation of the host's SQL dialect into SQLite's, on tokens: the entry (see
// db/SqlTranslator.h), which hands queries and record changes to the translator's passes
// (db/sql/DmlTranslator.h) and parses schema changes itself.
#include "db/SqlTranslator.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/SqlFunctions.h"
#include "db/SqlTokens.h"
#include "db/sql/DmlTranslator.h"

namespace hostdb::detail {

using sql::DmlTranslator;
using sql::clockFunction;
using sql::isName;
using sql::nameOf;
using sql::syntaxError;
using sql::tableMissing;
using sql::fieldMissing;

namespace {

// Checks that a text holds one statement, tells its kind by its first word, and sends it down one
// of three paths. Schema changes go to a recursive-descent parser that fills a DdlStatement
// without consulting the model; TRUNCATE is written out directly as a DELETE; everything else runs
// through the passes of one DmlTranslator, in a fixed order. Calculation formulas take those same
// passes with a table in place of the model. All paths stop at the first failure and return its
// status, so the output counts only on success.
class DdlParser {
 public:
  DdlParser(std::string_view sql, const std::vector<Token>& tokens) : sql_(sql), tokens_(tokens) {}

  // Each accepted word picks the next branch, and out is filled along the way, so a failure can
  // leave it half filled.
  Status parse(DdlStatement& out) {
    if (acceptWord("CREATE")) {
      if (acceptWord("TABLE")) {
        out.kind = DdlStatement::Kind::createTable;
        if (Status s = name(out.table); !s.ok()) return s;
        if (!acceptSymbol("(")) return error("CREATE TABLE needs a list of fields in parentheses");
        // The loop reads a field before it looks for a comma, so an empty list is refused, and so
        // is a comma with no field after it.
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
        // The result is ignored on purpose: COLUMN is optional, so ADD COLUMN x and ADD x read
        // alike. DROP and ALTER below do the same.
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
        // The field is read before the kind is known, because SET DEFAULT and DROP DEFAULT both
        // follow the name.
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
    // The methods below stop at the first token they cannot use and leave it unread. This check is
    // what refuses the rest, such as the x in DROP TABLE t x.
    if (pos_ < tokens_.size()) return error("Unexpected text after the statement");
    return Status::success();
  }

 private:
  // The message points at the next unread token, so a method must leave pos_ on the token it
  // objects to.
  Status error(const std::string& what) const { return syntaxError(sql_, tokens_, pos_, what); }

  // Moves on only when the word matches, so callers can try one alternative after another without
  // stepping back.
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
    // The dotted form ends with the field name. The other form also needs its closing parenthesis.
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
    // The type word is consumed before it is known to be valid, so that the two-word types can
    // look for VARYING next. The reference stays good because the token vector does not change
    // during parsing.
    const Token& w = tokens_[pos_++];
    if (isWord(w, "VARCHAR")) {
      column.type = FieldType::text;
    } else if (isWord(w, "CHARACTER") && acceptWord("VARYING")) {
      // VARYING is consumed by the condition itself. CHARACTER alone matches no later branch and
      // ends as an unknown type, as BINARY alone does.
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
      // Steps back to the type word, whose index is its distance from the first token. Otherwise
      // the message would point at the token after it.
      pos_ = &w - tokens_.data();
      return error("Unknown field type");
    }
    // A length and scale are checked for their form only and not kept: VARCHAR(100) gives the same
    // column as VARCHAR.
    if (acceptSymbol("(")) {
      if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::number) return error("A length is expected");
      ++pos_;
      if (acceptSymbol(",")) {
        if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::number) return error("A scale is expected");
        ++pos_;
      }
      if (!acceptSymbol(")")) return error("A \")\" is expected");
    }
    // Exactly one of these two calls runs, and repetitions goes on to the constraints itself, so
    // they are read either way.
    if (pos_ < tokens_.size() && isSymbol(tokens_[pos_], "[")) return repetitions(column);
    return constraints(column);
  }

  // [n] after the type: 1 to 32000 repetitions.
  Status repetitions(ColumnDef& column) {
    // Skips the "[" that the caller has seen but not consumed.
    ++pos_;
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::number) return error("A number of repetitions is expected");
    std::string digits(tokens_[pos_].text);
    // At most five digits reach stoi, so it cannot overflow. Anything else, such as 1.5 or 100000,
    // becomes 0, which the range check below refuses with the same message as a written 0.
    int n = digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos ? std::stoi(digits) : 0;
    if (n < 1 || n > 32000) return error("Repetitions go from 1 to 32000");
    ++pos_;
    if (!acceptSymbol("]")) return error("A \"]\" is expected");
    column.repetitions = n;
    return constraints(column);
  }

  Status constraints(ColumnDef& column) {
    // Constraints may come in any order and may repeat. The loop ends at the first other token,
    // which the caller judges: a comma or ")" in CREATE TABLE, the end of the statement after ADD.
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
        // A primary key has no mark of its own in ColumnDef; it is recorded as unique and not null
        // together.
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
    // The tokenizer gives the sign as a symbol of its own, so it is joined to the number here. A
    // "-" before anything else stays the current token and is refused by the last branch.
    if (isSymbol(t, "-") && pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == TokenKind::number) {
      negative = true;
      ++pos_;
    }
    const Token& v = tokens_[pos_];
    if (v.kind == TokenKind::number) {
      // Any number but an integer of 64 bits as its canonical text: SQLite would keep a double.
      out = (negative ? "-" : "") + std::string(v.text);
      // The canonical text is needed for the check even when the number is kept as written. No
      // result means that the text is no acceptable number.
      auto canonical = canonicalNumber(out);
      if (!canonical) return error("Invalid default value");
      std::int64_t n = 0;
      // The parse tells whether the canonical text is wholly a 64-bit integer: ec reports
      // overflow, and end must reach the end of the text.
      auto [end, ec] = std::from_chars(canonical->data(), canonical->data() + canonical->size(), n);
      // 42 stays a bare 42. 9223372036854775808 is one past the largest 64-bit integer, so it is
      // stored as quoted text, and so is anything written with a point or an exponent.
      if (v.text.find_first_of(".eE") != std::string_view::npos || ec != std::errc() || end != canonical->data() + canonical->size()) {
        out = quoteText(*canonical);
      }
    } else if (v.kind == TokenKind::string) {
      // The value has its doubled quotes undone, so it is quoted afresh rather than copied from
      // the token's text.
      out = quoteText(v.value);
    } else if (isWord(v, "NULL")) {
      out = "NULL";
    } else if (auto clock = clockFunction(v); !clock.empty()) {
      // Stored as a call, not as a value, so the clock or account is read when the default is
      // used, not when the field is made.
      out = std::string(clock) + "()";
    } else if ((isWord(v, "DATE") || isWord(v, "TIME") || isWord(v, "TIMESTAMP")) && pos_ + 1 < tokens_.size() &&
               tokens_[pos_ + 1].kind == TokenKind::string) {
      std::string_view literal = tokens_[pos_ + 1].value;
      // Stays empty when the literal does not parse, so one check below serves all three types.
      std::optional<std::string> text;
      if (isWord(v, "DATE")) {
        if (auto d = parseDate(literal)) text = formatDate(*d);
      } else if (isWord(v, "TIME")) {
        if (auto tm = parseTime(literal)) text = formatTime(*tm);
      } else if (auto ts = parseTimestamp(literal)) {
        text = formatTimestamp(*ts);
      }
      if (!text) return error("Invalid default value");
      // What is kept is the parsed value formatted again, not the literal as written, so
      // differently written forms of one date end as one text.
      out = quoteText(*text);
      // Steps over the type word; the common step below then passes the literal.
      ++pos_;
    } else {
      return error("A default value is a constant, NULL, USER or the current date or time");
    }
    ++pos_;
    // An empty pair of parentheses after the value is taken too, as in CURRENT_DATE(). Both must
    // be there: a lone "(" is left unread for the caller to refuse.
    if (pos_ < tokens_.size() && isSymbol(tokens_[pos_], "(") && pos_ + 1 < tokens_.size() && isSymbol(tokens_[pos_ + 1], ")")) pos_ += 2;
    return Status::success();
  }

  std::string_view sql_;
  // Only a reference: the tokens, like the text behind sql_, must outlive the parser, which
  // translateStatement ensures by using it within a single call.
  const std::vector<Token>& tokens_;
  // Index of the next unread token. It equals the number of tokens at the end, so it is checked
  // before each token is read.
  size_t pos_ = 0;
};

// The tokens of one statement: a closing ";" is allowed, a second statement is not.
Status singleStatement(std::string_view sql, std::vector<Token>& tokens) {
  if (Status s = tokenizeSql(sql, tokens); !s.ok()) return s;
  // Just one closing ";" is dropped, so "SELECT a FROM t;;" still holds one and is refused below.
  // A ";" inside a text literal is part of a string token and does not count.
  if (!tokens.empty() && isSymbol(tokens.back(), ";")) tokens.pop_back();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (isSymbol(tokens[i], ";")) return syntaxError(sql, tokens, i, "Only one statement can be run at a time");
  }
  // Tested after the closing ";" is gone, so ";" alone is empty too. Callers rely on this when
  // they take the first token.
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
  // Only the first word is judged, so CREATE followed by nonsense still answers ddl. A text that
  // cannot be split into tokens has no kind, and its error is not reported here.
  if (!tokenizeSql(sql, tokens).ok() || tokens.empty()) return std::nullopt;
  return kindOfStatement(tokens.front());
}

namespace {

// A number written past the host's numbers fails its statement as one computed there does,
// before SQLite could read it as an infinity.
Status numbersWithinRange(const std::vector<Token>& tokens) {
  // A sign is a separate token, so the test sees a number's size without it: -5 is tested as 5.
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::number && isPastHostNumbers(t.text)) {
      return Status::failure(errors::kSqlError, std::string(kNumberOutOfRangeMessage));
    }
  }
  return Status::success();
}

}  // namespace

Status translateStatement(const Model& model, std::string_view sql, Translation& out) {
  // A null list means that nothing is known of the values bound to "?".
  return translateStatement(model, sql, nullptr, out);
}

Status translateStatement(const Model& model, std::string_view sql, const std::vector<ValueKind>* boundKinds, Translation& out) {
  std::vector<Token> tokens;
  // This has to come first: it fills the tokens and guarantees at least one, which the next lines
  // read.
  if (Status s = singleStatement(sql, tokens); !s.ok()) return s;
  if (Status s = numbersWithinRange(tokens); !s.ok()) return s;
  const Token& first = tokens.front();
  const std::optional<Translation::Kind> kind = kindOfStatement(first);
  // WITH has no kind either, so it is tested before the general refusal to get a message that
  // names it.
  if (isWord(first, "WITH")) return syntaxError(sql, tokens, 0, "WITH is not supported");
  if (!kind) return syntaxError(sql, tokens, 0, "Unknown statement");
  if (*kind == Translation::Kind::ddl) {
    out.kind = Translation::Kind::ddl;
    // The parser adds to the columns and sets only the members its form uses. Without the reset, a
    // Translation used twice would keep the columns of the statement before.
    out.ddl = {};
    return DdlParser(sql, tokens).parse(out.ddl);
  }
  if (isWord(first, "TRUNCATE")) {
    // TRUNCATE TABLE t removes every record, as DELETE FROM t does; record ids go on rising.
    if (tokens.size() != 3 || !isWord(tokens[1], "TABLE") || !isName(tokens[2])) {
      // The place is a token index. For TRUNCATE alone it is 1, just past the last token, so the
      // message points at the end of the statement.
      return syntaxError(sql, tokens, tokens.size() < 2 ? 1 : 2, "TRUNCATE needs TABLE and a table name");
    }
    const OccurrenceInfo* occurrence = model.occurrence(nameOf(tokens[2]));
    // The statement names a table occurrence, but the records belong to its base table. An unknown
    // occurrence and one without a base table both end as a missing table.
    const BaseTableInfo* base = occurrence ? model.baseTableOf(*occurrence) : nullptr;
    if (!base) return tableMissing(nameOf(tokens[2]));
    out.kind = Translation::Kind::change;
    out.sql = "DELETE FROM " + quoteName(base->name);
    return Status::success();
  }
  // The statement form gets a model and no table; translateExpression below does the reverse.
  DmlTranslator translator(&model, sql, tokens, nullptr, boundKinds);
  if (Status s = translator.matchParentheses(); !s.ok()) return s;
  if (Status s = translator.refuseForeignSyntax(); !s.ok()) return s;
  // Sets out.kind as it reads the statement, so the kind may already be set when a later pass
  // fails.
  if (Status s = translator.statement(out.kind); !s.ok()) return s;
  // Unlike the passes around it, this one returns no status to check.
  translator.resolveNames();
  if (Status s = translator.resolveRowModIds(); !s.ok()) return s;
  // Writing the SQL comes last, so out.sql is untouched when an earlier pass fails.
  return translator.render(out.sql);
}

Status translateExpression(const BaseTableInfo& table, std::string_view expression, std::string& out) {
  std::vector<Token> tokens;
  if (Status s = singleStatement(expression, tokens); !s.ok()) return s;
  if (Status s = numbersWithinRange(tokens); !s.ok()) return s;
  // Only double-quoted names are checked here; text literals in single quotes are tokens of
  // another kind and pass. The check runs before any pass, so an unknown field is reported ahead
  // of other errors in the formula.
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::quotedIdentifier && !table.field(t.value)) return fieldMissing(t.value, table.name);
  }
  DmlTranslator translator(nullptr, expression, tokens, &table);
  if (Status s = translator.matchParentheses(); !s.ok()) return s;
  if (Status s = translator.refuseForeignSyntax(); !s.ok()) return s;
  // A formula is read as one expression, not as a statement, and the pass for ROWMODID is not run
  // for it.
  if (Status s = translator.expression(); !s.ok()) return s;
  translator.resolveNames();
  return translator.render(out);
}

std::string_view sqliteColumnType(FieldType type) {
  switch (type) {
    case FieldType::text: return "TEXT";
    // The one type whose definition comes from a shared constant instead of a plain type word.
    case FieldType::number: return kNumberColumnDefinition;
    case FieldType::date: return "DATE";
    case FieldType::time: return "TIME";
    case FieldType::timestamp: return "TIMESTAMP";
    case FieldType::container: return "BLOB";
  }
  // Reached only by a value outside the six types above. The switch has no default, so a compiler
  // that warns of unhandled enum values can point out a newly added type.
  return "TEXT";
}

}  // namespace hostdb::detail
