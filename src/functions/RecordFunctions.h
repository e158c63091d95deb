// RecordFunctions: what the record callbacks (by record id and by find) share beyond the frame.
//
//   parseFindCriteria     the FindCriteria of the find-based callbacks, refusing a line that
//                         names no field (it would find every record)
//   refuseNamelessFieldValue  FieldValues holding an item that names no field, whose value
//                         would be lost ("Name=Smith; Jones")
//   readRecordID          an FMRecID parameter: absent, a record id, or refused
//   resolveRecordTarget   the table occurrence, field and record id of GetFieldValueByID and
//                         SetFieldValueByID, which fall back on the current record: an empty
//                         TOName is the layout's table occurrence, and an absent FMRecID (empty,
//                         0 or below) is the current record's id when the table occurrence is
//                         the layout's own (a-z folded) in the front file
//   readContainerValue    a container field of the first found record, set straight into the
//                         host's result
//   writeContainerValue   the host's container value written into one record through a "?"
//   selectRecordID        `select rowid from "T" where rowid=N`, the callbacks' own record check
//
// Names in the statements composed here stand between double quotes with every double quote
// inside them doubled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "core/variables/RyxVariable.h"
#include "fmx/FMWrapper.h"
#include "functions/Function__Common.h"

// A record id as the callbacks take it: 1 to 2147483647. Anything else, absent included, is 0.
std::uint32_t recordIDFromInteger(long value);

// The FindCriteria parameter at `index` into *out, as FunctionCall::parseListParameter reads
// it ("the criteria for the find"), and refused before anything is read or changed when its
// lines are all blank (the missing-criteria answer) or a line that is not blank names no field
// (" =Ann", "Name", "{a=1}", ";"): `A find criterion names no field: "<line>".`. Blank lines
// are passed over. Empty text when parsed, else the whole answer text.
ucstring parseFindCriteria(FunctionCall& call, std::size_t index, RyxVariableArray* out);

// The parsed FieldValues of AddRecord, UpdateRecordByID or UpdateRecordByFind, refused before
// anything is changed when an item holds a value but names no field: a ";" ends an item, so
// "Name=Smith; Jones" holds "Jones", and "Name=Solo" + a line "just a stray line" holds the
// line. `A field value names no field: "<item>". Write a ";" inside a value as "\;" and a line
// break as "<CR>".` behind the function's prefix; empty text when every item names its field.
// Empty items (a blank line, "Name=Smith;") say nothing and pass.
ucstring refuseNamelessFieldValue(const FunctionCall& call, const RyxVariableArray& fieldValues);

// An FMRecID parameter, read from its host text (a number as the host writes it, so that every
// digit counts), trimmed.
struct RecordIDParameter {
  enum class Kind {
    Absent,   // not passed, an empty or blank text, or a whole number below 1 ("0", "-1")
    Valid,    // 1 to 2147483647; `recordID` holds it
    Invalid,  // anything else ("2.9", "2 or 1=1", "2147483648"), never read as another id
  };
  Kind kind = Kind::Absent;
  std::uint32_t recordID = 0;
  ucstring text;  // as passed, for the message
};
RecordIDParameter readRecordID(const FunctionCall& call, std::size_t index);

// `Invalid Record ID: "text".` behind the function's prefix.
FunctionAnswer invalidRecordID(const FunctionCall& call, const ucstring& text);

// Whether a field type text ("Global Container", "Calculation (Container)") is a container's.
bool fieldTypeIsContainer(const ucstring& fieldType);

// The positions of a by-id field function's parameters: TOName is 0, FieldName 1, FMRecID at
// `recordID`, and SkipTONameCheck, SkipFieldNameCheck and SkipFMRecIDCheck right after it.
// The words complete the missing-parameter messages.
struct RecordTargetForm {
  std::size_t recordID;
  std::u16string_view toNameWords;    // "that contains the field to get"
  std::u16string_view fieldNameWhat;  // "the name of the field to get"
  std::u16string_view recordIDWhat;   // "the FileMaker Internal Record ID of the record …"
};

struct RecordTarget {
  TableOccurrence table;  // table.skipTONameCheck: the parameter, or its default
  ucstring fieldName;     // trimmed
  std::uint32_t recordID = 0;
  bool skipFieldNameCheck = false;
  bool skipRecordIDCheck = false;
};

// Empty text when resolved, else the function's TOName, FieldName or FMRecID message.
ucstring resolveRecordTarget(FunctionCall& call, const RecordTargetForm& form, RecordTarget* out);

// Runs the SELECT of `fieldName` that the criteria find into a row vector of this call and
// answers the first row's value as container data written into the host's result; an empty
// text when no row or no value comes back. Failures: "Could not build SQL statement: " +
// error, or the executor's error, each behind the function's prefix.
FunctionAnswer readContainerValue(FunctionCall& call, const TableOccurrence& table,
                                  const ucstring& fieldName, const RyxVariableArray& criteria,
                                  bool skipFieldNameCheck, bool caseSensitive);

// `update "T" set "F"=? where rowid=N` with `value` as its one "?" value, run into a row vector
// of this call. The executor's error, or empty.
ucstring writeContainerValue(const FunctionCall& call, const TableOccurrence& table,
                             const ucstring& fieldName, std::uint32_t recordID,
                             const fmx::Data& value);

// The record check's answer text: the executor's error, or empty with *answer set.
ucstring selectRecordID(const FunctionCall& call, const TableOccurrence& table,
                        std::uint32_t recordID, ucstring* answer);

// Whether a record check's answer names the record (read as a decimal number).
bool answerNamesRecord(const ucstring& answer, std::uint32_t recordID);

// "\"" + text + "\"".
ucstring doubleQuoted(const ucstring& text);

// The record id in decimal.
ucstring recordIDText(std::uint32_t recordID);
