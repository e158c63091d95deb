// SQLRecords: adding, updating and removing records through the host's SQL.
//
// A record is named by the host's record id (rowid in its SQL) or found by criteria in the
// find syntax (SQLFind.h). Each operation checks what it is asked to (the table occurrence,
// the record, the field names), composes its statement and hands it to the text executor
// (SQLExecute.h); a removal then asks the host again whether the records are gone.
//
// Values are written by sqlValueLiteral, one rule for inserts and updates: a date, time or
// timestamp value as a keyword literal in the field's format, anything else as the text the
// user supplied, escaped and cast to the field's type:
//   Zip=01234      text field    '01234'                (a number keeps the text it came from)
//   Price=1234567.5 number field cast('1234567.5' as numeric)
//   Note=It's      text field    'It''s'
//   a date value   date field    date '2014-03-05'
// A float that came from no text (a host number) is written with every digit it needs to
// read back as the same double. Table and field names stand between double quotes with every
// double quote inside them doubled.
//
// An UPDATE or a DELETE always carries a WHERE clause naming its records: found rows must be
// decimal record ids (else `Error Finding Records: Invalid Record ID: "…".`), and a find that
// leaves no record id answers "No Records Found to Update" / "No Records Found to Remove".
//
// While the SQL queue holds a pending item (a schema change waiting for idle time), an insert
// joins the queue behind it, so a record added right after its table lands after the table
// exists; the caller is told success, and the record exists once the queue has run. An update
// joins the queue only when the caller forces it. A statement the queue cannot take is an
// error. Record statements are never mistaken for schema changes, whatever the table is called.
//
// Errors come back as text, empty on success; faults of host calls (std::bad_alloc,
// std::exception) pass through.
//
// Usage:
//   RyxVariableArray values;
//   values.parseVariables(u"Name=Ann; Zip=01234"_uc, true, false, true);
//   ucstring error = sqlAddRecord(environment, u""_uc, u"Contacts"_uc, values, false, false,
//                                 nullptr);
//   RyxVariableArray find;
//   find.parseVariables(u"City=Boston"_uc, true, false, true);
//   error = sqlRemoveRecordByFind(environment, u""_uc, u"Contacts"_uc, find, true, false, false,
//                                 false, false, nullptr);
#pragma once

#include <cstdint>
#include <optional>

#include "core/variables/RyxVariable.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

// The record id a caller wrote, as the whole number it is: after trimming (stringTrim), an
// optional "-" and decimal digits, up to 2147483647 ("7", "007", "0", "-1"; one below
// -2147483648 reads as that). None for any other text ("2.9", "2 or 1=1", "+3", "2147483648",
// ""), which must never be read as some other record's id. Only 1 and above name a record.
std::optional<std::int32_t> sqlRecordIDFromText(const ucstring& text);

// The value as an SQL literal for a field whose type text is `fieldType` ("Global Number",
// "Calculation (Date)", in any letter case of a-z and with blanks around it; may be empty).
// Date-time values: date '…' when the type holds DATE, else timestamp '…' when it holds
// TIMESTAMP, else time '…' when it holds TIME, else timestamp '…'. Other values: cast('…' as
// numeric), as date, as timestamp or as time by the first of NUMBER, DATE, TIMESTAMP, TIME the
// type holds, else '…'. TIMESTAMP is tested before TIME, which it contains.
ucstring sqlValueLiteral(const RyxVariable& value, const ucstring& fieldType);

// INSERT INTO "T" ("F1", "F2") VALUES (v1, v2), one column per named value in order.
//   fieldTypes  "FieldName=FieldType" lines; null: read with sqlFieldTypes. Never changed.
// Failures, in this order: "You must specify the Name of the Table to Add the Record to.",
// `A Table named "…" does not exist.`, sqlFieldTypes' error, `A Field named "F" does not exist
// in "T".` (a value named rowid passes), "Error Adding Record: " + the executor's error.
ucstring sqlAddRecord(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& tableName, const RyxVariableArray& fieldValues,
                      bool skipTableCheck, bool skipFieldChecks, const ucstringlist* fieldTypes);

// UPDATE "T" SET "F1" = v1, "F2" = v2 WHERE rowid=ID. The record check runs at once; with
// `forceQueue` the UPDATE joins the SQL queue. Failures, in this order: "You must specify the
// Name of the Table to Update a Record in.", `A Table named "…" does not exist.`, "Error
// checking if record exists: " + error, "A Record with the ID ID does not exist.",
// sqlFieldTypes' error, `A Field named "F" does not exist in "T".` (the trimmed name), "Error
// Updating Record: " + the executor's error.
ucstring sqlUpdateRecordByID(const fmx::ExprEnv& environment, const ucstring& fileName,
                             const ucstring& tableName, unsigned recordID,
                             const RyxVariableArray& fieldValues, bool skipTableCheck,
                             bool skipRecordIDCheck, bool skipFieldChecks, bool forceQueue);

// Finds the records, then updates the first one found (through sqlUpdateRecordByID, without
// its checks) or, with `updateAllMatches`, all of them in one UPDATE … WHERE rowid=a or
// rowid=b, however many were found, which the host runs whole or not at all. `fieldTypes`
// serves the find, and the update of all matches. Failures, in this order: the table texts as
// by id, the builder's error, "Error Finding Records: " + error, "No Records Found to Update",
// `Error Finding Records: Invalid Record ID: "…".`, then the update's (all matches: the field
// message quotes the table as passed).
ucstring sqlUpdateRecordByFind(const fmx::ExprEnv& environment, const ucstring& fileName,
                               const ucstring& tableName, const RyxVariableArray& findCriteria,
                               const RyxVariableArray& fieldValues, bool updateAllMatches,
                               bool skipTableCheck, bool skipFieldChecks, bool caseSensitive,
                               const ucstringlist* fieldTypes);

// DELETE FROM "T" WHERE rowid=ID, then, unless `skipConfirmRemoval`, the record check again.
// Failures, in this order: "You must specify the Name of the Table to Remove a Record from.",
// `A Table named "…" does not exist.`, "Error checking if record exists: " + error, "A Record
// with the ID ID does not exist.", "Error Removing Record: " + error, "Error Confirming Record
// Removal: " + error, "Error Confirming Record Removal: Record ID ID not Removed".
ucstring sqlRemoveRecordByID(const fmx::ExprEnv& environment, const ucstring& fileName,
                             const ucstring& tableName, unsigned recordID, bool skipTableCheck,
                             bool skipRecordIDCheck, bool skipConfirmRemoval);

// Finds the records, then removes the first one found (through sqlRemoveRecordByID, without
// its checks) or, with `removeAllMatches`, all of them in one DELETE … WHERE rowid=a or
// rowid=b, however many were found, which the host runs whole or not at all, confirmed by one
// SELECT of the same condition. Failures, in this order: the table texts as by id, the
// builder's error, "Error Finding Records: " + error, "No Records Found to Remove", `Error
// Finding Records: Invalid Record ID: "…".`, then the removal's; all matches: "Error Removing
// Records: " + error, "Error Confirming Record Removal: " + error or "… Record ID R not
// Removed" for the first record left, in find order.
ucstring sqlRemoveRecordByFind(const fmx::ExprEnv& environment, const ucstring& fileName,
                               const ucstring& tableName, const RyxVariableArray& findCriteria,
                               bool removeAllMatches, bool skipTableCheck, bool skipFieldChecks,
                               bool skipConfirmRemoval, bool caseSensitive,
                               const ucstringlist* fieldTypes);
