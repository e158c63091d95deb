// SQLQueue: the deferred schema changes, and their processing at idle time.
//
// A statement that creates, drops or alters a table or an index is not sent to the host from
// inside the calculation that asks for it: the executors store it as an item of the queue and
// answer "SQL Queued.", and the frame's idle handler later runs the oldest pending item, one
// per idle call, with the host's current environment. A record insert that arrives while the
// newest item is still pending joins the queue too, so it runs after the change it needs.
//
// The queue is the configuration variable "SQLQueue", an array of items, oldest first. Items
// are never removed: the queue records every deferred statement and its outcome since the
// plug-in started. An item is an array variable named "SQL-YYYY_MM_DD-HH_MM_SS-RRRRRR" (the
// local creation time and a number from rand; names need not be unique) holding, in order:
//   "sql"                (string)   the statement
//   "fileName"           (string)   the database file, trimmed; empty: the calling file
//   "parameters"         (array)    the "?" values, unnamed, typed as the host typed them
//   "complete"           (integer)  0 while pending, 1 once run
//   "createTimestamp"    (date)     when it was queued (the whole date and time)
// and, once run:
//   "resultCode"         (integer)  the host error number, 0 on success
//   "result"             (array)    the rows ("#0", "#1", ... of cells "#0", "#1", ...), or
//                                   one unnamed string: the error text
//   "completeTimestamp"  (date)     when the run finished
//
// What still waits for idle time can be read as the tables and fields its statements make or
// remove (sqlWaitingSchemaChanges), so that a schema change asked for before idle time is
// checked against the ones queued before it.
//
// Every access holds the plug-in configuration lock (30000 ms). The processing holds it while
// the host runs the statement, so calculation functions wait for a schema change to finish.
//
// Usage (an executor):
//   if (!executeNow && envIsFM_8_5_Plus() && sqlQueryIsSchemaChangeSQL(statement)) {
//     RyxVariableArray values;
//     sqlDataVectToRyxVariableArray(parameters, &values);
//     ucstring error = sqlAddToQueue(statement, fileName, values, nullptr);
//     ...
//   }
#pragma once

#include <vector>

#include "core/text/StringList.h"
#include "core/variables/RyxVariable.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

// ---- Queueing ----

// True when the statement creates, drops or alters a table or an index: a CREATE, DROP or
// ALTER followed by white space, standing before the first TABLE (or, when that is missing
// or starts after position 20, the first INDEX) that starts at position 20 or earlier.
bool sqlQueryIsSchemaChangeSQL(const ucstring& sql);

// Replaces `*out` with the host values as unnamed variables, in order (empty or invalid
// values: undefined). Nothing for a null `out`.
void sqlDataVectToRyxVariableArray(const fmx::DataVect& values, RyxVariableArray* out);

// Appends one pending item. `itemName` (may be null) names the item when it holds a name;
// otherwise one is generated; on success it receives the name used. Empty text on success;
// else why the queue could not take the statement ("Could not get Plugin Config Lock: ...",
// "Could not get SQLQueue Config Var: ...", "Couldn't allocate memory for the SQL Queue
// item." or the name rule's message), and nothing was added.
ucstring sqlAddToQueue(const ucstring& sql, const ucstring& fileName,
                       const RyxVariableArray& parameters, ucstring* itemName);

// True when the newest item is pending; false for an empty or unreachable queue.
bool sqlQueueNeedsProcessing();

// ---- What waits ----

// What one schema-change statement does to tables and fields, as the host's SQL reads it. Names
// come without their double quotes (a doubled one inside made single), bare names as written.
struct SQLSchemaChange {
  enum class Kind {
    Other,        // an index, a statement this reading does not know, or one it cannot read
    CreateTable,  // `table` with the columns `fields`
    DropTable,    // `table`
    RenameTable,  // `table` to `newName`
    AddField,     // `fields` (one) to `table`
    DropField,    // `fields` (one) from `table`
    RenameField,  // `fields` (one) of `table` to `newName`
  };
  Kind kind = Kind::Other;
  ucstring fileName;  // the queue item's: empty for the file the item runs in
  ucstring table;
  ucstringlist fields;
  ucstring newName;
};

// Reads CREATE TABLE, DROP TABLE and ALTER TABLE ... ADD, DROP or RENAME (COLUMN optional), as
// the host reads them: past comments ("--" to the end of the line, "/*" to "*/") and blanks, a
// closing ";" allowed. A statement the host could not read, or one with more after it, is
// Other, but for the definition after ADD's field name, which is not read.
SQLSchemaChange sqlSchemaChangeOfSQL(const ucstring& sql);

// Replaces `*changes` with the changes of the items idle time is still to run (the pending
// items newer than the newest complete one, which are run in that order), oldest first, each
// with its item's file name; statements of kind Other are left out. A caller that holds the
// plug-in configuration lock from here until its own statement is queued knows that nothing
// came between. Empty text on success; else the lock's or the look-up's error text as
// sqlAddToQueue gives it, and `*changes` is empty.
ucstring sqlWaitingSchemaChanges(std::vector<SQLSchemaChange>* changes);

// ---- Processing at idle ----

// Runs the oldest pending item newer than the newest complete one in `environment`, records
// its outcome in the item and marks it complete. True when an item ran.
bool sqlProcessQueue(const fmx::ExprEnv& environment);

// Appends one host value per variable (see sqlRyxVariableToData); a variable that cannot be
// converted takes its place as an empty value.
void sqlRyxVariableArrayToDataVect(const RyxVariableArray& variables, fmx::DataVect& out);

// Writes the variable into `out` with the host type matching its own: string, array and list
// as text, integer and float as number, numeric string as text converted to number, date,
// time and timestamp as such. "Invalid Variable Type." for undefined and pointer variables,
// with `out` untouched.
ucstring sqlRyxVariableToData(const RyxVariable& variable, fmx::Data& out);

// For tests only: callers must not use these.
namespace SQLQueueInternal {
// Makes the next sqlAddToQueue fail as if its item could not be allocated.
void failNextAllocation();
}  // namespace SQLQueueInternal
