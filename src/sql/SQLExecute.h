// SQLExecute: the one road of every SQL statement to the host and back.
//
// sqlExecuteSQL comes in four result shapes: a text of separated values, its lines, rows of
// typed variables, and the host's own rows kept for later reading. Each decides whether the
// statement runs now or joins the SQL queue (SQLQueue.h), picks the host call that the host's
// extension API version offers, and turns host failures into one error text:
//   API 54 and above   FM_ExprEnv_ExecuteFileSQLTextResult (the host composes the text)
//   API 52 and 53      FM_ExprEnv_ExecuteFileSQL, the text assembled here from the rows
//   API 51 and below   no SQL interface: nothing reaches the host, host error 1225
// The variable-rows and row-vector shapes always use FM_ExprEnv_ExecuteFileSQL.
//
// A schema change (sqlQueryIsSchemaChangeSQL) is queued instead of run on hosts from 8.5 on
// unless `executeNow` is set; `forceQueue` queues any statement on any host. A queued
// statement answers "SQL Queued." with host error 0.
//
// Statements go to the host unchanged (not trimmed, not escaped: see SQLLiterals.h); the file
// name is trimmed, and an empty one names the calling file. Errors come back as text that is
// empty on success: "Error Executing SQL; FileMaker Error: " + the host's message, or the
// host error's text when the host gave none. Results are emptied before the host is asked and
// stay empty on failure. A fault of a host call (std::bad_alloc, std::exception) is not caught
// here.
//
// Usage:
//   ucstringlist lines;
//   std::int16_t fmError = 0;
//   ucstring error = sqlExecuteSQL(environment, fileName, u"SELECT \"Name\" FROM \"Contacts\""_uc,
//                                  *noParameters, &lines, ',', '\r', false, false, &fmError,
//                                  nullptr);
#pragma once

#include <cstdint>

#include "core/variables/RyxVariable.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"
#include "frame/PluginVariables.h"

// Text: a row's values joined by `columnSeparator`, rows by `rowSeparator`. "You must specify
// an SQL Expression." (tested first) and "Output String is NULL." leave `fmError` alone.
// `queueItemName` (may be null) names the item when the statement is queued.
ucstring sqlExecuteSQL(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& statement, const fmx::DataVect& parameters, ucstring* result,
                       unichar columnSeparator, unichar rowSeparator, bool executeNow,
                       bool forceQueue, std::int16_t* fmError, ucstring* queueItemName);

// The text shape with the result in a fresh host value instead: the text the host composes
// (API 54 and above) stays where the host put it, so that a caller handing a large result on to
// the host's own result value copies it once, host to host. Otherwise (queued, API 52 and 53)
// the value receives the same text as the text shape gives. On failure the value is emptied.
// "Output String is NULL." for a null value.
ucstring sqlExecuteSQLHostText(const fmx::ExprEnv& environment, const ucstring& fileName,
                               const ucstring& statement, const fmx::DataVect& parameters,
                               fmx::Data* result, unichar columnSeparator, unichar rowSeparator,
                               bool executeNow, bool forceQueue, std::int16_t* fmError,
                               ucstring* queueItemName);

// The text result's lines (split at CR, LF and CR LF, nothing trimmed, empty lines kept); an
// empty text gives no lines. "Output List is NULL." is tested before the statement.
ucstring sqlExecuteSQL(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& statement, const fmx::DataVect& parameters,
                       ucstringlist* result, unichar columnSeparator, unichar rowSeparator,
                       bool executeNow, bool forceQueue, std::int16_t* fmError,
                       ucstring* queueItemName);

// One array variable per row, "#0", "#1", ..., each holding one variable per value, "#0",
// "#1", ..., typed by the value's host type. A queued statement leaves one unnamed string
// "SQL Queued.". "Output Variable is NULL." after the statement test.
ucstring sqlExecuteSQL(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& statement, const fmx::DataVect& parameters,
                       RyxVariableArray* result, bool executeNow, bool forceQueue,
                       std::int16_t* fmError, ucstring* queueItemName);

// The host's rows, left in the session's `result` for reading cell by cell. Never queues; "This
// function requires FileMaker Pro 11+." below API 52.
ucstring sqlExecuteSQL(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& statement, const fmx::DataVect& parameters,
                       RowVectWrapper* result);

// For tests only: callers must not use these.
namespace SQLExecuteInternal {
// Makes the next row assembly fail as if its buffer could not be allocated.
void failNextAllocation();
}  // namespace SQLExecuteInternal
