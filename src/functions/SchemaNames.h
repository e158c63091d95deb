// The names that AddTable and AddField refuse before anything is sent to the host, because
// the change they ask for could never be made or could not be reached afterwards: names with a
// line break (the catalog's lists are lines, so such a name reads as two), field names the host
// keeps for its own columns, new field names that break the name rule of the name=value syntax
// (which every record function reads its field names through), and, for AddTable's field
// definitions, names given twice. Each refusal names the table or field concerned.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "core/text/ucstring.h"

// "Invalid Table Name: " + name + "; Table Names cannot contain a line break." for a name that
// holds a carriage return or a line feed; empty otherwise.
ucstring schemaTableNameError(const ucstring& name);

// A field name with a line break, or one of the host's own columns (ROWID, ROWMODID, any
// letter case): "Invalid Field Name: " + name + "; ..."; empty otherwise.
ucstring schemaFieldNameError(const ucstring& name);

// One of the host's own columns alone: "Invalid Field Name: " + name + "; ROWID and ROWMODID
// are the host's own columns."; empty otherwise. RemoveField asks this, as no removal of them
// can happen, while a field with a line break made before such names were refused may still be
// removed.
ucstring schemaHostColumnError(const ucstring& name);

// The name of a field to be made: schemaFieldNameError, then the characters the name rule
// refuses ($ ; ' " { }): "Invalid Field Name: " + name + "; Field Names cannot contain the
// following: \",',$,{,},;"; empty otherwise. The name comes trimmed.
ucstring schemaNewFieldNameError(const ucstring& name);

// The field names of one new table, checked one at a time in line order, in constant time
// each: schemaNewFieldNameError, then a name already given (as the host compares names,
// sqlSameName): "Duplicate Field Name: " + name. Names come trimmed.
class NewTableFieldNames {
 public:
  // Room for `expected` names, so that adding them never rehashes.
  explicit NewTableFieldNames(std::size_t expected) { seen_.reserve(expected); }
  ucstring add(const ucstring& name);

 private:
  std::unordered_set<ucstring> seen_;  // sqlNameKey of each
};
