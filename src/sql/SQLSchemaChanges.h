// SQLSchemaChanges: adding and removing tables and fields through the host's SQL.
//
// Each operation checks its names against the catalog (SQLCatalog.h), composes one DDL
// statement and hands it to the text-result executor. On hosts from 8.5 on, unless the caller
// asks to execute now, the executor puts the statement into the SQL queue (SQLQueue.h), which
// runs it at the next idle call: the operation then reports success at once and the outcome is
// recorded only in the queue item. Run at once (execute now, or an older host), the change is
// confirmed by asking the catalog again; a change the catalog does not show ends in
// "... Unknown Error". Below extension API 52, where no SQL reaches the host at once or at idle,
// nothing is queued: the executor's refusal (host error 1225) is the answer at once, and the
// adding operations give it before they ask the catalog.
//
// A change to be queued is checked against the statements already waiting in the queue for
// the same file as well (SQLQueue.h): a table or field that a waiting statement makes is there
// already for AddTable and AddField, while one the catalog shows stays there whatever waits to
// drop it, as the host may refuse the drop. A field is not added to a table that a waiting
// statement drops, through whichever of its occurrences: `A Table named "…" does not exist.`
// The removing operations' checks keep to the catalog: a removal of what only the queue makes
// is refused as missing, a second removal queued is refused by the host at idle and recorded in
// its item. Table and field names are compared as the host compares them (sqlSameName).
//
// When the catalog cannot be read for a file the caller named, the operations ask the host for
// its open files: `A File named "…" is not open.` rather than a change queued for a file that
// is not there. RemoveField with both checks skipped, having read no catalog, asks the list
// for a named file all the same.
//
// Names are trimmed, checked and written between double quotes with every double quote inside
// them doubled; messages quote them as the caller passed them. Errors come back as text, empty
// on success; faults of host calls (std::bad_alloc, std::exception) pass through.
//
// Usage:
//   RyxVariableArray columns;
//   columns.addStringVariable(u"Name"_uc, u"varchar"_uc, false);
//   ucstring error = sqlAddTable(environment, u""_uc, u"People"_uc, columns, false);
//   if (error.empty())
//     error = sqlAddField(environment, u""_uc, u"People"_uc, u"Born"_uc, u"date"_uc,
//                         true /* the table may still wait in the queue */, false);
#pragma once

#include "core/variables/RyxVariable.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

// CREATE TABLE with one column per variable that is not empty: its name, a blank and its value
// (the SQL type, not checked here). "You must specify a Name for the new Table.", `A Table
// named "…" already exists.`, "Error Adding Table: " + the executor's error or "Unknown Error"
// (or, when the queue cannot be read, "Error Adding to SQL Queue: " + why).
ucstring sqlAddTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, const RyxVariableArray& columnDefinitions,
                     bool executeNow);

// DROP TABLE. "You must specify the Name of the Table to Remove.", `A Table named "…" does not
// exist.`, "Error Removing Table: " + the executor's error or "Unknown Error".
ucstring sqlRemoveTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, bool executeNow);

// ALTER TABLE … ADD. The first word of `fieldType` (up to a blank, any letter case) must be one
// of varchar, numeric, date, time, timestamp, longvarbinary ("Unknown Field Type."); the whole
// trimmed type text reaches the statement. The field-exists check runs even when the table
// check is skipped. "Error Adding Field: " + the executor's error or "Unknown Error".
ucstring sqlAddField(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, const ucstring& fieldName,
                     const ucstring& fieldType, bool skipTableCheck, bool executeNow);

// ALTER TABLE … DROP. "Error Removing Field: " + the executor's error or "Unknown Error".
ucstring sqlRemoveField(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, const ucstring& fieldName,
                        bool skipTableCheck, bool skipFieldCheck, bool executeNow);
