// Translation of the host's SQL dialect into SQLite's.
//
// Queries and record changes (SELECT, INSERT, UPDATE, DELETE) become one SQLite statement:
// table-occurrence names become their base tables (aliased to the occurrence name, so that
// names qualified by the occurrence still resolve), DATE/TIME/TIMESTAMP literals become the
// stored text form, cast() becomes the host's conversion functions, "+" becomes the host's
// operator that adds numbers and joins texts, and values written into date, time and
// timestamp fields pass through the same conversion, so every stored value has one text form.
// Schema changes are parsed into a `DdlStatement` that the file carries out on its model.
//
// Beyond that the translation gives the host's meaning where SQLite's differs: arithmetic
// becomes the host's exact operators ("/" divides truly), a date, time or timestamp field or
// literal in arithmetic travels marked as such (so "Issued" + 30 is a date), OFFSET and FETCH
// FIRST become SQLite's LIMIT, the clock words (CURRENT_DATE, CURDATE, ...) read the file's
// clock in local time, LEFT and RIGHT are the host's functions, ROWMODID reads the file's
// count of changes, an empty text written into a text field is stored as NULL, and a field's
// DEFAULT fills an INSERT ... VALUES that names no value for it. "^" and "**" raise to a power,
// binding tighter than "*" and "/"; <op> ANY (subquery) and <op> ALL (subquery) become a subquery
// over the subquery's values; CASE ... END is one operand of the operators around it; STRVAL of
// a truth value answers 'True' or 'False'; TODAY and TIMEVAL read the clock; FETCH FIRST ...
// PERCENT and WITH TIES count their rows in a subquery over the statement itself.
//
// Choices the host's documents leave open, made here (the pages of the host's SQL reference
// they follow are named):
// - Every form the host refuses (LIMIT, a SELECT without FROM, "||", GLOB, window functions,
//   RETURNING, WITH (but WITH TIES), several rows of VALUES, IN (), a field named twice in
//   INSERT, other type words, joins by USING or NATURAL, whose columns SQLite would compare by
//   its own rule) is the syntax error 8310, with a message that names the form. So is a value
//   whose operators make none (an operator with a side missing, BETWEEN without its AND), named
//   where its reading stops: no value goes to SQLite unread by the comparison rule. The
//   translation's own functions are no functions of the host's SQL, and the names it gives its
//   own queries and columns are none that the statement writes.
// - "OFFSET and FETCH FIRST clauses": OFFSET needs ROW or ROWS and a whole number of at least
//   0; the count of FETCH FIRST is a whole number of at least 1, or with PERCENT a positive
//   number; WITH TIES needs ORDER BY. A count bound to "?" is held to the same rule as it runs,
//   and one that breaks it fails with the syntax error of a written one, near the "?". A count
//   may be any unsigned integer; one past the rows there are keeps them all, an OFFSET past
//   them keeps none. PERCENT counts the rows
//   of the whole result (before OFFSET), keeps that share rounded up, at most all of them; with
//   WITH TIES that share is the count whose last row's peers are kept too. WITH TIES in a query
//   joined by UNION, EXCEPT or INTERSECT is refused (8310). WITH TIES after SELECT DISTINCT
//   finds the peers among the distinct rows, so each ORDER BY term there must be one of the
//   select list's columns (by place, by AS name or written as the same expression); any other
//   term, or a "*" in the list, is refused (8310). The clauses "are not supported in
//   subqueries": OFFSET or FETCH FIRST in any query in parentheses (a derived table, IN, EXISTS,
//   ANY, ALL or a value) is refused (8310); the query of INSERT ... SELECT is the statement's own.
// - Texts sort in the Unicode binary order, by code point: the functions reference's ExecuteSQL
//   page says the host's SQL "uses the Unicode binary sort order", not the order of language
//   sorting or the language-neutral order, and the SQL reference's "ORDER BY clause" says the
//   same. SQLite's own BINARY order on UTF-8 is that order, so ORDER BY, MIN and MAX keep it
//   ("Zed" before "alpha", "zed" before "Émile"); a term written with its own COLLATE keeps that.
//   A COLLATE applies where two texts meet, as SQLite's does: a number (a number field too) keeps
//   its number order under one, and so does a value met as a number.
// - Comparisons (=, <>, <, >, <=, >=), IN, DISTINCT and GROUP BY compare texts by their exact
//   characters, as the host compares text case-sensitively, "<" and ">" in the same code-point
//   order.
// - Every name is found in its own query, as SQLite finds it: a field of one of the query's FROM
//   items or a column of a query in FROM (a name qualified by an item among that item's columns
//   alone), then in the queries round it; a name that AS gives in the select list where no FROM
//   item has the name. Its type is that field's or column's, whatever another query or table
//   names alike. It goes to SQLite spelt as that field, column or AS name is, so that where
//   another table holds a field of the same name by the name rule spelt otherwise, SQLite finds
//   the one the name names.
// - Each value has one type, decided once from what it is: a field's type, a literal's, a
//   function's result type, the common type of the arms of CASE, COALESCE, IFNULL, NULLIF and
//   the scalar MAX and MIN, a query's column (the common type of the columns of a query joined
//   by UNION, EXCEPT or INTERSECT), a date less a date a number of days. Arms of mixed types
//   follow one rule: their common type is a number where one arm is a number, and each arm that
//   may be no number goes there as the number it writes (a text that writes none stays that
//   text), so a CASE answers as the COALESCE, IFNULL or NULLIF it spells, as a value, compared,
//   and where values are told apart (CASE WHEN c THEN 75 ELSE '75' END is one value, 75). An
//   arm that is the value a WHEN compares with a number (CASE WHEN a = b THEN NULL ELSE a END,
//   NULLIF's spelling) answers the number it was compared as, as NULLIF (a, b) does. A "?" acts as the value bound to it would, written: a number, a text, a date. A
//   number that a text function or LIKE takes is its canonical text ("Functions that return
//   character strings").
// - Where a number meets a text one rule holds ("Relational operators"): a number field's
//   column holds its numbers' canonical texts under number order, so it stays as it is on its
//   side, and what it meets is made canonical (a constant as the statement is translated, any
//   other value as it runs); equal numbers are then equal texts under any plan of SQLite's, a
//   join's as WHERE's, and an index on the field serves. Where neither side is a number field,
//   both are made canonical under number order. An IN list is the OR of its equalities, each
//   value meeting the left side by itself (a long run of equalities of one left side, each
//   value meeting it alike, goes to SQLite as one IN list), V BETWEEN X AND Y is V >= X AND
//   V <= Y, each bound meeting V by itself, and CASE V WHEN W is CASE WHEN V = W. Each operator
//   takes the whole values either side of it as SQLite's grammar binds them (OR, AND, NOT, then
//   "=", "<>", IS, IN, LIKE and BETWEEN, then "<", ">", "<=" and ">=", then the arithmetic):
//   "a" IS NOT NULL = 1 compares the truth value of IS NOT NULL with 1. A truth value (a
//   comparison, IS, IN, BETWEEN, LIKE, EXISTS, NOT, AND, OR, ANY, ALL) is the number 1 or 0,
//   and meets a value on either side, in an IN list or as a bound of BETWEEN as a number does:
//   "a" IS NULL = '1' finds what "a" IS NULL = 1 finds. A date, time or timestamp, held
//   as its text, meets a number as that text does. The left side of ANY and ALL is the whole
//   comparison before it ("a" < 1 = ANY (...) compares the truth value of "a" < 1), and meets
//   each of the subquery's values as it would meet it written in its place. x IN (a query joined
//   by UNION, EXCEPT or INTERSECT) is x = ANY (...): the query's values are told apart as they
//   are, then each meets x, as where a "*" reads that query from FROM. A number field
//   handed on (to a function, as a CASE or COALESCE arm, as a column of a query joined by
//   UNION, EXCEPT or INTERSECT beside a computed one) goes as its number; where every query of
//   a compound shows a number field, the column stays the fields' texts under their number
//   order. A number of more than 15 significant digits travels as a text marked as a number, as
//   a computed one does.
// - A number and a text are two values wherever values are told apart (UNION, EXCEPT,
//   INTERSECT, DISTINCT, GROUP BY), at every length (where they are not of one value's arms,
//   which the rule above makes one type): in a column where some queries of a
//   compound show numbers and others texts, a number of more than 15 significant digits goes
//   as its digits in a marked blob, which no text equals, as SQLite's integers and doubles are
//   apart from texts already. Read as a value it is the number again.
// - ORDER BY sorts numbers by value: a term of number type (written, or the select item it
//   names by place or AS name) sorts by its canonical text under number order, the long and
//   the short numbers alike, where SQLite would put every text after every number; the values
//   answered stay as they are. A number field's column, or a name AS gives one, stays as it is,
//   sorted by its column's number order, so that an index on it serves. A query joined by
//   UNION, EXCEPT or INTERSECT whose ORDER BY sorts a column of computed numbers is read as a
//   WITH query and its rows sorted by the same keys; WITH TIES ranks rows by the same keys.
// - "Relational operators": ANY and ALL follow SQL-92's three values. ALL holds when the
//   comparison holds for every value (an empty subquery too), fails when it fails for one, and is
//   unknown (NULL) otherwise, when a value such as NULL leaves a comparison unknown; ANY holds
//   when it holds for one value, fails when it fails for every value (an empty subquery too), and
//   is unknown otherwise.
// - A chain of the host's operators ("+", "-", "*", "/", "^") of any length answers, as the
//   host's own has no limit: it goes to SQLite as one call over its operands in order, and a
//   long run of AND or OR as a balanced tree of groups, so that SQLite's parse grows no deeper
//   with them.
// - "Functions that return character strings": TIMEVAL answers the time of day as text, not as a
//   time, so TIMEVAL + 1 joins texts.
// - A new record's ROWMODID is 0; each UPDATE that changes one of its own (not global) fields
//   adds 1. ROWMODID alone needs a statement with one table; else "Table".ROWMODID.
// - A DEFAULT fills INSERT ... VALUES only; an INSERT ... SELECT brings what it names, each of
//   its columns stored through its field's conversion as VALUES stores a value.
// - A field is named twice in INSERT when two names resolve to the same field: a file may hold
//   two fields whose names are one by the name rule, and a name written exactly names its own.
// - A field with repetitions keeps the value of its first repetition.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Model.h"
#include "db/Status.h"
#include "db/Value.h"

namespace hostdb::detail {

struct ColumnDef {
  std::string name;
  FieldType type = FieldType::text;
  bool global = false;
  int repetitions = 1;
  std::string defaultSql;  // SQLite's expression of the DEFAULT value; empty: none
  bool unique = false;     // UNIQUE or PRIMARY KEY
  bool notNull = false;    // NOT NULL or PRIMARY KEY
};

struct DdlStatement {
  enum class Kind { createTable, dropTable, addField, dropField, createIndex, dropIndex, setDefault, dropDefault };
  Kind kind = Kind::createTable;
  std::string table;               // as written: a new base table, or a table occurrence
  std::vector<ColumnDef> columns;  // createTable: every column; addField: the new one
  std::string field;               // dropField, createIndex, dropIndex, setDefault, dropDefault
  std::string defaultSql;          // setDefault
};

struct Translation {
  enum class Kind { query, change, ddl };
  Kind kind = Kind::query;
  std::string sql;  // query and change: the SQLite statement (TRUNCATE TABLE is a change)
  DdlStatement ddl;
};

// The catalog tables, which every file offers beside its own tables: table occurrences and
// their fields, and base tables and theirs.
inline constexpr std::string_view kTablesCatalog = "FileMaker_Tables";
inline constexpr std::string_view kFieldsCatalog = "FileMaker_Fields";
inline constexpr std::string_view kBaseTablesCatalog = "FileMaker_BaseTables";
inline constexpr std::string_view kBaseTableFieldsCatalog = "FileMaker_BaseTableFields";
inline constexpr std::string_view kCatalogs[] = {kTablesCatalog, kFieldsCatalog, kBaseTablesCatalog, kBaseTableFieldsCatalog};

Status translateStatement(const Model& model, std::string_view sql, Translation& out);
// The same, for the values of these kinds bound to its "?" in order: each "?" then compares,
// converts and is stored as its value written would be. A "?" past the kinds given is of a kind
// known only as it runs.
Status translateStatement(const Model& model, std::string_view sql, const std::vector<ValueKind>* boundKinds, Translation& out);

// What a statement is, told by its first word as translateStatement tells statements apart: a
// query (SELECT), a change of records (INSERT, UPDATE, DELETE, TRUNCATE) or a schema change
// (CREATE, DROP, ALTER); none for any other word, or a text that holds no statement.
std::optional<Translation::Kind> statementKind(std::string_view sql);

// A calculation field's formula, an expression in the host's dialect over the fields of its
// own table. Quoted names are checked here: SQLite would read an unknown one in a table's
// definition as a text constant.
Status translateExpression(const BaseTableInfo& table, std::string_view expression, std::string& out);

// SQLite's declared type of a column of a field of this type.
std::string_view sqliteColumnType(FieldType type);

}  // namespace hostdb::detail
