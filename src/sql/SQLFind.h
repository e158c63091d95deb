// SQLFind: find criteria, fields to return and a sort order turned into one SELECT, and the
// find that runs it.
//
// Criteria are variables in the name=value syntax (RyxVariable.h): the name is a field name,
// optionally after one of the match prefixes "::CONTAINS::", "::CONTAINS-VALUE::",
// "::BEGINS-WITH::" and "::ENDS-WITH::" (any letter case); the name "rowid" (any case, no blanks)
// matches the record id. The field's type picks the comparison: text fields compare
// upper-cased unless `caseSensitive`, number, date, time and timestamp fields compare through a
// cast; a value of several lines is a list of alternatives (IN, or terms joined by " or ").
//   Name=O'Brien                  upper("Name") = 'O''BRIEN'
//   Name=Zoë                      upper("Name") = upper('Zoë')
//   ::BEGINS-WITH::Name=Ann       upper("Name") LIKE 'ANN%'
//   ::CONTAINS::Name=50%          upper("Name") LIKE '%50%%'
//   ::CONTAINS-VALUE::Tags=red    '\r' + upper("Tags") + '\r' LIKE '%\rRED\r%'  (\r: CR)
//   Credit=01234                  "Credit" = cast('01234' AS numeric)
//   rowid=17                      rowid = 17
// Values are written as the user wrote them (a number read from text keeps its text) and
// escaped with sqlEscapeString. A folded value that holds only ASCII is upper-cased here (a-z);
// any other is left to the host's upper(), which folds every letter as it folds the field. % and
// _ in a LIKE value are LIKE's wildcards (::BEGINS-WITH::Code=AB_1 matches ABC1), and an empty
// begins-with, ends-with or contains value matches every record, as LIKE '%' does. Names are
// written between double quotes with every double quote inside them doubled. A rowid value must
// be a whole number (sqlRecordIDFromText); one below 1 finds nothing. A criterion without a name
// is passed over when it is empty and refused otherwise: it would match every record.
//
// Errors come back as text, empty on success; faults of host calls pass through.
//
// Usage:
//   RyxVariableArray criteria;
//   criteria.parseVariables(u"::BEGINS-WITH::Name=Ann; City=Boston"_uc, true, false, true);
//   ucstringlist fields{u"Name"_uc, u"Credit"_uc}, rows;
//   ucstring error = sqlFindRecords(environment, u""_uc, u"Contacts"_uc, criteria, &rows,
//                                   &fields, nullptr, nullptr, ',', '\r', false, false, false,
//                                   nullptr);
#pragma once

#include "core/variables/RyxVariable.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

// Composes "SELECT " + select list + " FROM \"" + table + "\"" [+ " WHERE " + condition]
// [+ " ORDER BY " + sort list] into `*sql`; never runs it.
//   fieldsToReturn  null or empty: "*"; "rowid" in any case is the record id
//   fieldTypes      "FieldName=FieldType" lines; null: read with sqlFieldTypes
//   sortFields      name: the field; value "desc" (any case) sorts descending, any other
//                   non-empty value ascending, an empty one leaves the field out
//   skipFieldChecks criteria and fields to return need not be in the type list
//   addRowid        the record id in front of the select list
//   whereText       when not null and not empty, the whole condition; criteria are not read
// Failures, in this order: "You must specify the Name of the Table to Find Records in.",
// `A Table named "…" does not exist.` (both leave `*sql` untouched), "The Output is NULL.",
// sqlFieldTypes' error, then criterion by criterion `A find criterion names no field: "…".`,
// `A Field named "F" does not exist in "T".`,
// "You can only use Begins-With, Ends-With, and Contains with Text fields.", "You can only use
// Contains-Value with Text fields." or `Invalid Record ID: "…".`, then field by field to return
// the field message.
ucstring sqlBuildSelectStatment(const fmx::ExprEnv& environment, const ucstring& fileName,
                                const ucstring& tableName, const RyxVariableArray& findCriteria,
                                ucstring* sql, const ucstringlist* fieldsToReturn,
                                const ucstringlist* fieldTypes,
                                const RyxVariableArray* sortFields, bool skipTableCheck,
                                bool skipFieldChecks, bool addRowid, bool caseSensitive,
                                const ucstring* whereText);

// Finds the records and returns them as lines: values joined by `fieldSeparator`, records by
// `recordSeparator`, split at CR, LF and CR LF (so a value holding a line break spans lines).
// The find always runs at once, never through the SQL queue. Failures, in this order: "You
// must specify the Name of the Table to Find Records in.", `A Table named "…" does not
// exist.` (both leave `*rows` untouched), "Output List is NULL.", the builder's error, "Error
// Finding Records: " + the executor's error.
ucstring sqlFindRecords(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, const RyxVariableArray& findCriteria,
                        ucstringlist* rows, const ucstringlist* fieldsToReturn,
                        const ucstringlist* fieldTypes, const RyxVariableArray* sortFields,
                        unichar fieldSeparator, unichar recordSeparator, bool skipTableCheck,
                        bool skipFieldChecks, bool caseSensitive, const ucstring* whereText);

// The same find with the rows left in a fresh host value as the host composed them (see
// sqlExecuteSQLHostText), for a caller that hands them on to the host without splitting them.
// "Output List is NULL." for a null value.
ucstring sqlFindRecords(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, const RyxVariableArray& findCriteria,
                        fmx::Data* rowsText, const ucstringlist* fieldsToReturn,
                        const ucstringlist* fieldTypes, const RyxVariableArray* sortFields,
                        unichar fieldSeparator, unichar recordSeparator, bool skipTableCheck,
                        bool skipFieldChecks, bool caseSensitive, const ucstring* whereText);
