// SQLCatalog: what a database file open in the host is made of — its table occurrences, base
// tables, fields, field types, ids and layouts.
//
// Each question has two roads. Newer hosts answer from their catalog tables "FileMaker_Tables"
// and "FileMaker_Fields" through SQL; older hosts through calculations (TableNames, FieldNames,
// FieldType, ...) in the calling file, which ignore the file name passed in. Layouts are known
// to the evaluator only, on every host. Which host test picks the road:
//   host 8.5 or later (version text)   sqlTableNames, sqlTableExists, sqlFieldNames, sqlFieldExists
//   extension API 52 or above          sqlTableIDs, sqlTableID, sqlBaseTableName(s),
//                                      sqlFieldIDs, sqlFieldID, sqlFieldType(s)
//
// Names are trimmed before use; "does not exist" messages quote them as passed. Names go into
// SQL literals through sqlEscapeString and into calculation text literals through
// envEscapeCalculationText, so no name can end a literal early. Catalog look-ups in SQL let the
// host fold both sides (upper("TableName")=upper('…')); look-ups in fetched lists fold table
// and field names as the host's upper() does (sqlSameName).
//
// Out lists are emptied before the host is asked and stay empty on failure; single out values
// say below whether they are left alone. Errors come back as text, empty on success; the
// existence tests turn every failure into false. Faults of host calls (std::bad_alloc,
// std::exception) pass through. Outside a call scope (SQLCatalogMemo.h) every question asks the
// host afresh; inside one, a request the call has made already is answered as the host answered
// it. The skip flags spare the existence test's host request.
//
// Usage:
//   ucstringlist types;
//   ucstring error = sqlFieldTypes(environment, u""_uc, u"Contacts"_uc, &types, nullptr, true);
//   ucstring type = stringlistValueForName(types, u"Due"_uc, '=', false);  // "Date"
#pragma once

#include <cstdint>
#include <optional>

#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

// ---- Names ----

// Whether the host takes two table, occurrence or field names for one: equal once both are
// upper-cased as its SQL's upper() does, by Unicode's full mappings (\u00E9 as \u00C9, \u00DF as
// SS), which is how it resolves them. Names equal with a-z folded are equal here too.
bool sqlSameName(const ucstring& a, const ucstring& b);

// Whether the list holds a name that is the same as `name` by sqlSameName.
bool sqlListHoldsName(const ucstringlist& names, const ucstring& name);

// The form sqlSameName compares, for keeping names in a set or map.
ucstring sqlNameKey(const ucstring& name);

// Finds a field's line in a "Name=Type" list: a line whose name (the text before its first "=",
// trimmed; none for a line without one) is the field's name by sqlSameName, the asked name as
// given. Names of ASCII alone are compared in place.
class SQLFieldLineNamed {
 public:
  explicit SQLFieldLineNamed(const ucstring& name);
  bool operator()(const ucstring& line) const;
  // Whether a line whose text before its first "=" is `name` matches.
  bool nameMatches(ucstring_view name) const;
  // Whether that name is the asked one as written, but for the case of a-z (trimmed).
  bool nameWritten(ucstring_view name) const;

  // The item of [first, last) that names the asked field: the first whose name is written as
  // asked (nameWritten), else the first whose name matches (nameMatches); `last` when none
  // does. `nameOf(item)` gives an item's name, or nothing for an item without one, which
  // matches only an empty asked name, as a list's line without "=" does.
  template <typename Iterator, typename NameOf>
  Iterator firstNamed(Iterator first, Iterator last, NameOf nameOf) const {
    for (Iterator item = first; item != last; ++item) {
      const std::optional<ucstring_view> name = nameOf(*item);
      if (name && nameWritten(*name)) return item;
    }
    for (Iterator item = first; item != last; ++item) {
      const std::optional<ucstring_view> name = nameOf(*item);
      if (name ? nameMatches(*name) : key_.empty()) return item;
    }
    return last;
  }

 private:
  string_CaseInsensitiveNameCompare_Equal folded_;  // the a-z rule, which is all of it in ASCII
  ucstring key_;                                    // sqlNameKey of the asked name
  bool ascii_;
};

// The line of a "Name=Type" list that names the field `name`: the first written as `name` is, but
// for the case of a-z, else the first SQLFieldLineNamed matches; a file made while names were told
// apart by a-z alone may hold a field of each ("SS" and "\u00DF"). `lines.end()` when none does.
ucstringlist::const_iterator sqlFieldLine(const ucstringlist& lines, const ucstring& name);

// ---- Table occurrences and base tables ----

// True when the file has a table occurrence of that name (sqlSameName), compared in the list
// sqlTableNames fetches. An empty name is false without asking the host. `catalogError`, when
// given, receives the list's error when the host could not give it (the answer is then false),
// else nothing.
bool sqlTableExists(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, ucstring* catalogError = nullptr);

// The table-occurrence names in host order. "Error Getting Table List: " + error.
ucstring sqlTableNames(const fmx::ExprEnv& environment, const ucstring& fileName,
                       ucstringlist* tableNames);

// "TOName=TOID" items in host order. "Error Getting Table ID List: " + error.
ucstring sqlTableIDs(const fmx::ExprEnv& environment, const ucstring& fileName,
                     ucstringlist* tableIDs);

// The id of one table occurrence; 0 when none matches (only possible with the check skipped).
// The id is left alone on failure.
ucstring sqlTableID(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, std::uint32_t* tableID, bool skipTableCheck);

// "TOName=BaseTableName" items in host order; extension API 52 or above only.
ucstring sqlBaseTableNames(const fmx::ExprEnv& environment, const ucstring& fileName,
                           ucstringlist* baseTableNames);

// The base table of one table occurrence; empty when none matches. Extension API 52 or above.
ucstring sqlBaseTableName(const fmx::ExprEnv& environment, const ucstring& fileName,
                          const ucstring& tableName, ucstring* baseTableName,
                          bool skipTableCheck);

// ---- Fields ----

// True when the table occurrence has the field, or the name is ROWID in any case (no query).
// `catalogError`, when given, receives the error of a catalog request the host could not answer
// (the answer is then false), else nothing.
bool sqlFieldExists(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, const ucstring& fieldName, bool skipTableCheck,
                    ucstring* catalogError = nullptr);

// The field names of a table occurrence in host order. "Error Getting Field List: " + error.
ucstring sqlFieldNames(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& tableName, ucstringlist* fieldNames, bool skipTableCheck);

// "FieldName=FieldID" items in host order. "Error Getting Field ID List: " + error.
ucstring sqlFieldIDs(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, ucstringlist* fieldIDs, bool skipTableCheck);

// The id of one field; 0 when none matches. The id is left alone on failure.
ucstring sqlFieldID(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& tableName, const ucstring& fieldName, std::uint32_t* fieldID,
                    bool skipTableCheck, bool skipFieldCheck);

// ---- Field types ----
// Type texts: "Text", "Number", "Date", "Time", "Timestamp", "Container", "Summary" or
// "Unknown", optionally after "Global " and, for calculations, inside "Calculation (" and ")".

// "FieldName=FieldType" items in host order, for every field or, with `fieldsWanted`, for those
// named in it (sqlSameName).
ucstring sqlFieldTypes(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& tableName, ucstringlist* fieldTypes,
                       const ucstringlist* fieldsWanted, bool skipTableCheck);

// The type of one field; "Number" for ROWID without asking the host about the field.
ucstring sqlFieldType(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& tableName, const ucstring& fieldName, ucstring* fieldType,
                      bool skipTableCheck, bool skipFieldCheck);

// ---- Open files (through the evaluator) ----

// The names of the database files open in the host, without their extensions, in host order
// (the host's DatabaseNames). "Error Getting Database List: " + error.
ucstring envDatabaseNames(const fmx::ExprEnv& environment, ucstringlist* databaseNames);

// ---- Layouts (calling file only, through the evaluator) ----

// True when the calling file has a layout of that name (a-z folded).
bool envLayoutExists(const fmx::ExprEnv& environment, const ucstring& layoutName);

// The layout names in host order. "Error Getting Layout List: " + error.
ucstring envLayoutNames(const fmx::ExprEnv& environment, ucstringlist* layoutNames);

// "LayoutName=LayoutID" items in host order. "Error Getting Layout ID List: " + error.
ucstring envLayoutIDs(const fmx::ExprEnv& environment, ucstringlist* layoutIDs);

// The id of the first layout of that name; 0 when none matches (check skipped). The id is
// written only on success.
ucstring envLayoutID(const fmx::ExprEnv& environment, const ucstring& layoutName,
                     std::uint32_t* layoutID, bool skipLayoutCheck);

// The names of the fields placed on a layout, as the host gives them.
ucstring envLayoutFieldNames(const fmx::ExprEnv& environment, const ucstring& layoutName,
                             ucstringlist* fieldNames, bool skipLayoutCheck);

// ---- Calculation text literals ----

// `text` made safe to stand between double quotes in a calculation: a backslash before each
// double quote and backslash, and each pilcrow (which the host reads as a return) written as
// a backslash and pilcrow so it stays a character. The caller writes the quotes.
ucstring envEscapeCalculationText(const ucstring& text);
