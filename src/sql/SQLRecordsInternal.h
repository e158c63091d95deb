// Helpers shared by the record operations' files (SQLRecords.h); callers elsewhere must not use
// them. Tests use them to show that no UPDATE or DELETE can be composed without its WHERE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/variables/RyxVariable.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

namespace SQLRecordsInternal {

// The rows of a find as the host answered them: the lines of its answer text, split as the list
// executor splits them (a CR, an LF or a CR LF ends a line; empty lines are kept; an empty
// answer has no row), each seen in place in the text the rows keep.
class FoundRows {
 public:
  FoundRows() = default;
  // Not copied or moved: the rows see into this object's own text.
  FoundRows(const FoundRows&) = delete;
  FoundRows& operator=(const FoundRows&) = delete;

  // Takes `text` as the answer, its lines as the rows.
  void assign(ucstring text);
  // No answer and no rows, their room given back.
  void release();
  const std::vector<ucstring_view>& rows() const { return rows_; }

 private:
  ucstring text_;
  std::vector<ucstring_view> rows_;
};

// A statement about the records of one condition, its WHERE last: the words (what it does, to
// which table), " WHERE ", then the condition, "rowid=12" or "rowid=12 or rowid=40". There is
// none without its condition, so that no UPDATE or DELETE made from one lacks its WHERE. Its
// words can be changed in place: the statements about the same found records (a DELETE, then
// the SELECT that confirms it) hold their condition, as long as the find was, once between them.
class RecordStatement {
 public:
  static RecordStatement ofRecordID(ucstring_view words, std::uint32_t recordID);
  // Every non-empty row of a find, in order, in one condition, so that one statement changes
  // all the records or none of them; none when no row is left or a row is not a record id
  // (isRecordIDText). The text has room at once for words of up to `longestWords` units.
  static std::optional<RecordStatement> ofFoundRows(ucstring_view words,
                                                    const std::vector<ucstring_view>& rows,
                                                    std::size_t longestWords = 0);

  // The same condition after other words.
  void setWords(ucstring_view words);

  const ucstring& text() const { return text_; }
  ucstring_view condition() const;
  // The first record id the condition names, in its order, that `sortedIDs` holds, as its text
  // there (the found row's); empty when it names none of them. Read from the condition's own
  // text, which holds the ids already.
  ucstring_view firstRecordAmong(const std::vector<std::uint32_t>& sortedIDs) const;

 private:
  RecordStatement() = default;
  ucstring text_;
  std::size_t wordsEnd_ = 0;  // where " WHERE " begins
};

// The words of the record operations' statements; table and field names are escaped here.
ucstring recordSelectWords(const ucstring& tableName);  // SELECT rowid FROM "T"
ucstring deleteWords(const ucstring& tableName);        // DELETE FROM "T"
ucstring updateWords(const ucstring& tableName, const ucstring& assignments);  // UPDATE "T" SET …

// "\"" + the name with its double quotes doubled + "\"".
ucstring quotedName(const ucstring& name);

// Decimal digits only, of a value that fits a record id (at most 4294967295).
bool isRecordIDText(ucstring_view text);
// The record id such a text writes; nothing for any other text.
std::optional<std::uint32_t> recordIDOfText(ucstring_view text);

// How the find of a record operation goes. Written with designators at each call, so that no
// two of them can trade places unseen.
struct RecordFindOptions {
  bool firstOnly = false;  // only the first found record is changed
  bool skipTableCheck = false;
  bool skipFieldChecks = false;
  bool caseSensitive = false;
};

// What an operation on the records of a find is asked, for the find that comes first.
struct RecordFind {
  const ucstring& fileName;
  const ucstring& tableName;
  const RyxVariableArray& criteria;
  const ucstringlist* fieldTypes;  // null: read from the host
  RecordFindOptions options;
  const char16_t* noTableName;   // the error for an empty table name
  const char16_t* nothingFound;  // the error for a find without a record id
};

// The records of a find, as the operation found them: the names trimmed, the found rows.
struct FoundRecords {
  ucstring file;
  ucstring table;
  FoundRows rows;
  // The first non-empty row, a record id; set once the find succeeded.
  std::uint32_t first = 0;
};

// The steps every operation by find criteria takes first: the table named, and unless told not
// to, known; a SELECT of rowid by the criteria run; and its rows checked: at least one not empty
// (else `nothingFound`), each non-empty one (with `firstOnly`, the first) a record id, else
// `Error Finding Records: Invalid Record ID: "row".`. Errors of the find itself come after
// "Error Finding Records: ", those of composing it as they are. Empty when `found` holds the
// records to change.
ucstring findRecords(const fmx::ExprEnv& environment, const RecordFind& find,
                     FoundRecords* found);

ucstring tableMissing(const ucstring& tableName);
ucstring fieldMissing(const ucstring& fieldName, const ucstring& tableName);

// The field types to write values by: a copy of `given`, or sqlFieldTypes' answer (its error
// unchanged).
ucstring fieldTypesFor(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& tableName, const ucstringlist* given,
                       ucstringlist* fieldTypes);
// A field's type text as the list holds it; empty for a field without a line.
ucstring fieldTypeText(const ucstringlist& fieldTypes, const ucstring& fieldName);
bool hasField(const ucstringlist& fieldTypes, const ucstring& fieldName);

// "\"F1\" = v1, \"F2\" = v2" for the named values in order; unless `skipFieldChecks`, the first
// name without a field fails with the field message naming `messageTableName`.
ucstring assignmentList(const RyxVariableArray& fieldValues, const ucstringlist& fieldTypes,
                        const ucstring& messageTableName, bool skipFieldChecks,
                        ucstring* assignments);

// The executor's text shape as the record operations call it: an empty parameter
// vector, comma and carriage return, no host code. A record statement is never a schema
// change, whatever its table is called, so it runs now unless `forceQueue` sends it to the
// queue.
ucstring runForText(const fmx::ExprEnv& environment, const ucstring& fileName,
                    const ucstring& statement, bool forceQueue, ucstring* text);
// The find of a record operation: the list shape's request, its rows seen in its answer.
ucstring runForFoundRows(const fmx::ExprEnv& environment, const ucstring& fileName,
                         const ucstring& statement, FoundRows* rows);

// Whether the record check's answer names the record: the answer read as a decimal number is
// the id (an empty answer reads 0, which no record has).
bool answerNamesRecord(const ucstring& answer, std::uint32_t recordID);

// The record check: "Error checking if record exists: " + error, or "A Record with the ID ID
// does not exist.".
ucstring checkRecordExists(const fmx::ExprEnv& environment, const ucstring& fileName,
                           const ucstring& tableName, std::uint32_t recordID);

}  // namespace SQLRecordsInternal
