#include "functions/SchemaNames.h"

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "core/variables/RyxVariable.h"
#include "sql/SQLCatalog.h"

namespace {

constexpr char16_t kInvalidTableName[] = u"Invalid Table Name: ";
constexpr char16_t kInvalidFieldName[] = u"Invalid Field Name: ";
constexpr char16_t kTableLineBreak[] = u"; Table Names cannot contain a line break.";
constexpr char16_t kFieldLineBreak[] = u"; Field Names cannot contain a line break.";
constexpr char16_t kHostsColumn[] = u"; ROWID and ROWMODID are the host's own columns.";
constexpr char16_t kRefusedUnits[] =
    u"; Field Names cannot contain the following: \",',$,{,},;";
constexpr char16_t kDuplicateFieldName[] = u"Duplicate Field Name: ";

// The columns every table of the host has, which its SQL reference lists as its system
// columns: ROWID (the record id) and ROWMODID (the count of the record's changes). A field of
// either name could not be made, or could not be told from the host's own column. The
// reference's reserved SQL keywords are not refused: a keyword is a valid name between double
// quotes, and every statement here quotes its names.
const ucstring_view kHostColumns[] = {u"ROWID"_ucv, u"ROWMODID"_ucv};

bool hasLineBreak(const ucstring& name) {
  return name.find_first_of(u"\r\n"_ucv) != ucstring::npos;
}

bool isHostColumn(const ucstring& name) {
  const ucstring upper = stringUpperCase(name);
  for (const ucstring_view column : kHostColumns) {
    if (upper == column) return true;
  }
  return false;
}

}  // namespace

ucstring schemaTableNameError(const ucstring& name) {
  if (hasLineBreak(name)) return StrCat(kInvalidTableName) + name + kTableLineBreak;
  return ucstring();
}

ucstring schemaHostColumnError(const ucstring& name) {
  if (isHostColumn(name)) return StrCat(kInvalidFieldName) + name + kHostsColumn;
  return ucstring();
}

ucstring schemaFieldNameError(const ucstring& name) {
  if (hasLineBreak(name)) return StrCat(kInvalidFieldName) + name + kFieldLineBreak;
  return schemaHostColumnError(name);
}

ucstring schemaNewFieldNameError(const ucstring& name) {
  ucstring error = schemaFieldNameError(name);
  if (!error.empty()) return error;
  // The rule's own test, without duplicates.
  static const RyxVariableArray kNoVariables;
  if (!kNoVariables.variableNameIsValid(name, false).empty())
    return StrCat(kInvalidFieldName) + name + kRefusedUnits;
  return ucstring();
}

ucstring NewTableFieldNames::add(const ucstring& name) {
  ucstring error = schemaNewFieldNameError(name);
  if (!error.empty()) return error;
  // Duplicates are counted here, in constant time.
  if (!seen_.insert(sqlNameKey(name)).second) return StrCat(kDuplicateFieldName) + name;
  return ucstring();
}
