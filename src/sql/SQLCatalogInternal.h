// Helpers shared by the catalog's files (SQLCatalog.h); callers elsewhere must not use them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

class SQLTrace;

namespace SQLCatalogInternal {

// The paragraph mark, which the host's calculation language reads as a return.
inline constexpr unichar kPilcrow = 0x00B6;

// A name as an SQL text literal's content, for upper("Column")=upper('…').
ucstring sqlNameLiteral(const ucstring& name);

// `column` compared with `name` with both sides folded by the host:
// upper("column")=upper('name'), or with `spaced` upper("column") = upper('name').
ucstring sqlFoldedEquals(const char16_t* column, const ucstring& name, bool spaced);

// The text after the first "=" of the first "name=value" item whose name, trimmed, is `name`
// (sqlSameName); empty when none is.
ucstring valueForName(const ucstringlist& items, const ucstring& name);

// The list shape and the text shape of the SQL executor as every catalog query calls them:
// an empty parameter vector, comma and carriage return, run now, no host code.
ucstring catalogQuery(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, ucstringlist* rows);
ucstring catalogQuery(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, ucstring* text);

// The lines the open call scope holds as the list shape's answer to `statement` on `fileName`,
// when it holds them and they came without an error; null otherwise. Read in place: nothing is
// copied.
const ucstringlist* catalogLinesKnown(const ucstring& fileName, const ucstring& statement);

// A table check the open call scope has answered from the table list it holds (file and table
// names trimmed): whether the table is there; empty when it has not. A check it answers so is
// kept with rememberTableCheck.
std::optional<bool> tableCheckKnown(const ucstring& fileName, const ucstring& table);
void rememberTableCheck(const ucstring& fileName, const ucstring& table, bool exists);

// The evaluator's list shape as every catalog calculation calls it.
ucstring catalogEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                         ucstringlist* values);

// The count that leads a names-and-ids answer (count, names, ids); 0 when it is not a positive
// number.
std::size_t leadingCount(const ucstringlist& values);

// Pairs value i with value i + count for i from 1 to count, as "name=id", skipping names that
// hold "::" when `skipQualified`, and every i whose id is missing. Counters are as wide as the
// list, so any count ends and no index passes the list's end.
void pairNamesWithIDs(const ucstringlist& values, std::size_t count, bool skipQualified,
                      ucstringlist* pairs);

// The id read from text as the catalog keeps it: decimal digits after leading white space.
std::uint32_t idFromText(const ucstring& text);

// ---- What the open call scope has learnt (SQLCatalogMemo.h) ----

// A field as the catalog lists it: its name as the host gives it, its type and class
// normalized (trimmed, a-z upper-cased).
struct CatalogField {
  ucstring name;
  ucstring type;
  ucstring fieldClass;
  bool nameWhole = true;  // false when the name held a 0 unit, where it was cut
};

// The fields of one table occurrence in host order, or the error of the request for them.
struct CatalogFields {
  ucstring error;
  std::vector<CatalogField> fields;
};

// A catalog request's answer as its shape gives it: a text, lines, or an evaluation's values.
struct CatalogAnswer {
  ucstring error;
  ucstring text;
  ucstringlist lines;
};

struct CatalogMemo {
  enum class Shape { Text, Lines, Evaluation };
  // By shape, file name and statement (or calculation); looked up without copying the key.
  std::map<std::tuple<Shape, ucstring, ucstring>, CatalogAnswer, std::less<>> answers;
  // By file name and table-occurrence name, both trimmed.
  std::map<std::tuple<ucstring, ucstring>, CatalogFields, std::less<>> fields;
  // The table checks answered from the table list this memory holds: file name and table
  // name, both trimmed, and whether the list has the table. A call checks few tables.
  struct TableCheck {
    ucstring file;
    ucstring table;
    bool exists;
  };
  std::vector<TableCheck> tableChecks;
};

// The memo of the call scope open on this thread, made on the first question; null when no
// scope is open.
CatalogMemo* openCatalogMemo();

// Appends the system's words for a catalog field's type and class, both normalized: "Text",
// "Global Number", "Calculation (Date)", "Summary"…, the text a field type list gives after
// the field's name and "=".
void appendCatalogTypeText(ucstring* text, const ucstring& type, const ucstring& fieldClass);

// The fields of a table occurrence (file and table names trimmed) as the open call scope knows
// them, read with sqlFieldTypes' catalog statement on the first question (its lines traced to
// `trace`); null without an open scope, or below extension API 52, where there is no catalog.
const CatalogFields* catalogFieldsOf(const SQLTrace& trace, const fmx::ExprEnv& environment,
                                     const ucstring& file, const ucstring& table);

// What catalogFieldsOf knows without a request: the fields read already, or null.
const CatalogFields* catalogFieldsKnown(const ucstring& file, const ucstring& table);

// The fields a field question of this call is answered from: read now when the call reads
// whole tables (catalogFieldsOf), else those read already (catalogFieldsKnown); null when the
// host must be asked, the read having failed included.
const CatalogFields* catalogFieldsForQuestion(const SQLTrace& trace,
                                              const fmx::ExprEnv& environment,
                                              const ucstring& file, const ucstring& table);

// Whether the open scope's call reads whole tables (sqlCatalogReadsWholeTables).
bool callReadsWholeTables();

// envIsFM_8_5_Plus, asked once in the open scope's call (each time without a scope).
bool hostIsFM_8_5_Plus();
// What the open scope's call has learnt of it already, without asking; empty when nothing.
std::optional<bool> knownHostIsFM_8_5_Plus();

// Where upper("FieldName")=upper('field') first holds in `fields`: its index, or
// `fields.size()` when nowhere. Empty when that is left to the host: the name, or a field name
// before the match, holds a unit that is not ASCII, which the host is asked about in its own
// words, or was cut at a 0 unit.
std::optional<std::size_t> firstFieldNamed(const std::vector<CatalogField>& fields,
                                           const ucstring& field);

}  // namespace SQLCatalogInternal
