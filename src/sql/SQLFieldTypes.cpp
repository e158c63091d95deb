// Field types in the system's own words, from the host's field catalog or its FieldType
// calculation.
#include <functional>
#include <optional>

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/PluginConfig.h"
#include "frame/PluginParameter.h"
#include "frame/EnvEvaluate.h"
#include "frame/HostErrorTexts.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogInternal.h"
#include "sql/SQLTrace.h"

using namespace SQLCatalogInternal;

namespace {

// Finds the types of one field or of a whole table and words them alike, as in "Text", "Global
// Number" or "Calculation (Date)". Depending on the API version, the answer comes from
// FileMaker_Fields rows, worded by appendCatalogTypeText, or from FieldType calculations, worded
// by evaluationTypeText. Rows are read through CellReader. While a catalog memo is open,
// catalogFieldsOf stores a table's fields in it under file and table, so that later questions need
// no new query; without one, the rows are read directly. Public functions return an empty string
// for success and otherwise an error text.
constexpr std::size_t kLoggedStatementUnits = 100;

// The search respects letter case and finds parts of words: "TIMESTAMP" contains "TIME". Callers
// therefore pass upper-cased text and test the longer word first. The cast only changes the
// character type the view is declared with.
bool contains(const ucstring& text, const char16_t* word) {
  return text.find(ucstring_view(reinterpret_cast<const unichar*>(word),
                                 std::char_traits<char16_t>::length(word))) != ucstring::npos;
}

ucstring tableMissing(const ucstring& tableName) {
  return StrCat(u"A Table named \"") + tableName + u"\" does not exist.";
}

// The second word of a normalized answer with every letter after its first in lower case.
ucstring calculationResultWord(const ucstring& answer) {
  // For "STOREDCALC TEXT INDEXED 1" the first blank is at 10 and the next at 15, so 4 units from
  // 11 are taken: "TEXT", which becomes "Text". Without a second blank the word runs to the end;
  // without a first there is no word.
  const std::size_t blank = answer.find(u' ');
  if (blank == ucstring::npos) return ucstring();
  const std::size_t end = answer.find(u' ', blank + 1);
  ucstring word = answer.substr(blank + 1, end == ucstring::npos ? ucstring::npos : end - blank - 1);
  if (word.size() > 1) word = StrCat(word.substr(0, 1)) + stringLowerCase(word.substr(1));
  return word;
}

// The FieldType calculation's answer (normalized) in the system's words. When no rule matches:
// `unmatched`, which is empty for one field's type and "Unknown" in a table's list.
ucstring evaluationTypeText(const ucstring& answer, const ucstring& unmatched) {
  ucstring text = unmatched;
  // The order decides. Calculations and summaries come first because their answers can also name a
  // result type, which would otherwise win: "SUMMARY NUMBER" has to give "Summary". TIMESTAMP has
  // to precede TIME, which it contains.
  if (contains(answer, u"CALC"))
    text = StrCat(u"Calculation (") + calculationResultWord(answer) + u")";
  else if (contains(answer, u"SUMMARY"))
    text = u"Summary"_uc;
  else if (contains(answer, u"TEXT"))
    text = u"Text"_uc;
  else if (contains(answer, u"NUMBER"))
    text = u"Number"_uc;
  else if (contains(answer, u"DATE"))
    text = u"Date"_uc;
  else if (contains(answer, u"TIMESTAMP"))
    text = u"Timestamp"_uc;
  else if (contains(answer, u"TIME"))
    text = u"Time"_uc;
  else if (contains(answer, u"CONTAINER"))
    text = u"Container"_uc;
  // An empty text stays empty even for a global field, so that sqlFieldType can still recognize an
  // answer it could not read. In a list the same answer becomes "Global Unknown".
  if (!text.empty() && contains(answer, u"GLOBAL")) text = StrCat(u"Global ") + text;
  return text;
}

// `FieldType(Get(FileName);"Table::Field")`, the qualified name a calculation text literal.
ucstring fieldTypeCall(const ucstring& table, const ucstring& field) {
  // Table and field are escaped separately, and the "::" between them is added afterwards as the
  // separator.
  return StrCat(u"FieldType(Get(FileName);\"") + envEscapeCalculationText(table) + u"::" +
         envEscapeCalculationText(field) + u"\")";
}

// The catalog statement through FM_ExprEnv_ExecuteFileSQL; the rows stay in `rows`. On a host
// error the text after `prefix` is the host's message, or the error's text when it gave none.
ucstring executeCatalogRows(const SQLTrace& trace, const fmx::ExprEnv& environment,
                            const ucstring& file, const ucstring& statement,
                            const char16_t* prefix, fmx::RowVect& rows) {
  // Only the start of the statement is logged in advance; the complete text follows if the host
  // reports an error.
  if (trace)
    trace.line(__LINE__, StrCat(u"ExecuteFileSQL (first 100 chars): ") +
                             stringLeft(statement, kLoggedStatementUnits));
  fmx::TextAutoPtr statementText;
  ucstringToFMXText(statement, statementText);
  fmx::TextAutoPtr fileText;
  ucstringToFMXText(file, fileText);
  fmx::DataVectAutoPtr noParameters;
  const fmx::errcode code =
      environment.ExecuteFileSQL(*statementText, *fileText, *noParameters, rows);
  trace.line(__LINE__, "Returned from FileMaker.");
  if (code == 0) return ucstring();

  trace.line(__LINE__, StrCat(u"Complete SQL Statement: ") + statement);
  ucstring message;
  // After an error the first cell of the result, if there is one, is taken as the host's message.
  // Both emptiness tests are needed before that cell may be read.
  if (!rows.IsEmpty() && !rows.At(0).IsEmpty()) message = ucstringFromFMXText(rows.At(0).AtAsText(0));
  if (message.empty()) message = ucstringFromFMError(code);
  return StrCat(prefix) + u"Error Executing File SQL; FileMaker Error: " + message;
}

// The catalog's rows are many and short: each cell is read into a buffer kept from row to row,
// and normalized there, so that a row costs no allocation but its result line.
class CellReader {
 public:
  // Holds a reference to the row, not a copy, so the row set it came from has to outlive the
  // reader's use of it.
  explicit CellReader(const fmx::DataVect& row) : row_(row), columns_(row.Size()) {}

  // The returned reference points into the slot's buffer and is good until that slot is read
  // again. Cells needed at the same time must use different slots, numbered 0 to 2.
  const ucstring& text(fmx::uint32 column, std::size_t slot) {
    ucstring& buffer = buffers_[slot];
    buffer.clear();
    hostSize_ = 0;
    // A column beyond the row's end reads as empty text instead of reaching past the row.
    if (column >= columns_) return buffer;
    const fmx::Text& text = row_.get().AtAsText(column);
    const fmx::uint32 size = text.GetSize();
    hostSize_ = size;
    if (size == 0) return buffer;
    buffer.resize(size);
    text.GetUnicode(buffer.data(), 0, size);
    // The text ends at the first zero unit. hostSize_ keeps the length from before this cut, so a
    // caller can notice that something was dropped.
    if (const std::size_t zero = buffer.find(unichar(0)); zero != ucstring::npos) buffer.resize(zero);
    return buffer;
  }
  // As stringNormalize: trimmed, a-z upper-cased.
  const ucstring& normalized(fmx::uint32 column, std::size_t slot) {
    ucstring& buffer = buffers_[slot];
    text(column, slot);
    // Every white-space unit lies outside '!'..'~', so text that starts and ends inside it
    // needs no trimming.
    const auto printable = [](unichar unit) { return unit > u' ' && unit < 0x7F; };
    // "VARCHAR" begins and ends with printable units and skips the trim, which would build a new
    // string. A cell such as " DATE" begins with a blank and takes the slower way.
    if (!buffer.empty() && !(printable(buffer.front()) && printable(buffer.back())))
      buffer = stringTrim(buffer);
    for (unichar& unit : buffer)
      if (unit >= u'a' && unit <= u'z') unit = static_cast<unichar>(unit - u'a' + u'A');
    return buffer;
  }
  // The length the host gave the cell last read, before anything was cut off (0 for a column
  // the row does not have).
  fmx::uint32 hostSize() const { return hostSize_; }
  // Moves on to the next row, keeping the buffers.
  void setRow(const fmx::DataVect& row) {
    row_ = std::cref(row);
    columns_ = row.Size();
  }

 private:
  std::reference_wrapper<const fmx::DataVect> row_;
  fmx::uint32 columns_;
  fmx::uint32 hostSize_ = 0;
  ucstring buffers_[3];
};

// The order of the columns is a contract with the code that reads the rows: name in 0, type in 1,
// class in 2.
ucstring catalogFieldsStatement(const ucstring& table) {
  return StrCat(u"SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE ") +
         sqlFoldedEquals(u"TableName", table, false);
}

constexpr char16_t kFieldTypeListFailure[] = u"Error Getting Field Type List: ";

}  // namespace

namespace SQLCatalogInternal {

// Expects type and class normalized, because the comparisons are in upper case, and adds to the
// text without clearing it. Type "GLOBAL VARCHAR" with class "CALCULATED" gives "Global
// Calculation (Text)"; type "DECIMAL" with class "SUMMARY" gives "Summary".
void appendCatalogTypeText(ucstring* text, const ucstring& type, const ucstring& fieldClass) {
  const bool calculated = fieldClass == u"CALCULATED"_ucv;
  if (contains(type, u"GLOBAL")) text->append(u"Global "_ucv);
  if (calculated) text->append(u"Calculation ("_ucv);
  // The class is tested before the types, so a summary field is not named after its data type. As
  // above, TIMESTAMP has to be tested before TIME.
  if (fieldClass == u"SUMMARY"_ucv)
    text->append(u"Summary"_ucv);
  else if (contains(type, u"VARCHAR"))
    text->append(u"Text"_ucv);
  else if (contains(type, u"DECIMAL"))
    text->append(u"Number"_ucv);
  else if (contains(type, u"DATE"))
    text->append(u"Date"_ucv);
  else if (contains(type, u"TIMESTAMP"))
    text->append(u"Timestamp"_ucv);
  else if (contains(type, u"TIME"))
    text->append(u"Time"_ucv);
  else if (contains(type, u"BINARY"))
    text->append(u"Container"_ucv);
  else
    text->append(u"Unknown"_ucv);
  if (calculated) text->push_back(u')');
}

// Looks only at what has been read already and does not query the host. Null covers both a closed
// memo and a table not yet read; an entry found may hold an error instead of fields.
const CatalogFields* catalogFieldsKnown(const ucstring& file, const ucstring& table) {
  CatalogMemo* memo = openCatalogMemo();
  if (!memo) return nullptr;
  const auto found = memo->fields.find(std::forward_as_tuple(file, table));
  return found == memo->fields.end() ? nullptr : &found->second;
}

// The pointer leads into the memo, so it must not be kept longer than the memo's entry. Null means
// that this way is not available and the caller has to query for itself; a failed read is not null
// but an entry with its error set.
const CatalogFields* catalogFieldsOf(const SQLTrace& trace, const fmx::ExprEnv& environment,
                                     const ucstring& file, const ucstring& table) {
  if (constFMAPIVersion() < 52) return nullptr;
  if (const CatalogFields* known = catalogFieldsKnown(file, table)) return known;
  // Checked before the query, since without a memo there would be nowhere to keep the rows and the
  // caller would have to read them again.
  if (!openCatalogMemo()) return nullptr;
  const std::tuple<ucstring, ucstring> key{file, table};

  CatalogFields read;
  fmx::RowVectAutoPtr rows;
  read.error = executeCatalogRows(trace, environment, file, catalogFieldsStatement(table),
                                  kFieldTypeListFailure, *rows);
  if (read.error.empty()) {
    const fmx::uint32 rowCount = rows->Size();
    read.fields.reserve(rowCount);
    // One reader for every row, so that its buffers serve them all.
    std::optional<CellReader> reader;
    for (fmx::uint32 r = 0; r < rowCount; ++r) {
      const fmx::DataVect& row = rows->At(r);
      if (reader)
        reader->setRow(row);
      else
        reader.emplace(row);
      CellReader& cells = *reader;
      CatalogField& field = read.fields.emplace_back();
      field.name = cells.text(0, 0);
      // Must follow the reading of the name directly, because each further cell overwrites
      // hostSize. A name of 8 units cut at a zero to 5 compares 8 with 5 and is marked as not
      // whole.
      field.nameWhole = cells.hostSize() == field.name.size();
      field.type = cells.normalized(1, 1);
      field.fieldClass = cells.normalized(2, 2);
    }
  }
  // The memo is fetched anew after the host has run the query, instead of trusting that it is
  // still open. If it is not, the rows read are dropped and the caller gets null.
  CatalogMemo* memo = openCatalogMemo();
  if (!memo) return nullptr;
  // A failed read is stored too, so asking for the same table again returns the same error without
  // another query.
  return &(memo->fields[key] = std::move(read));
}

// Reads the whole table only when the call is set to do so, and otherwise uses just what is known.
// An error entry is turned into null, which sends the caller to its own narrower query.
const CatalogFields* catalogFieldsForQuestion(const SQLTrace& trace,
                                              const fmx::ExprEnv& environment,
                                              const ucstring& file, const ucstring& table) {
  const CatalogFields* known = callReadsWholeTables()
                                   ? catalogFieldsOf(trace, environment, file, table)
                                   : catalogFieldsKnown(file, table);
  return known && known->error.empty() ? known : nullptr;
}

}  // namespace SQLCatalogInternal

namespace {

// A type list line: the name, "=" and the text of its type and class.
void appendTypeLine(ucstringlist* fieldTypes, const ucstring& name, const ucstring& type,
                    const ucstring& fieldClass) {
  ucstring& line = fieldTypes->emplace_back();
  // 32 is enough for "=" and the longest type text: "Global Calculation (Timestamp)" has 30 units,
  // which makes 31 with the sign, so a line needs no second allocation.
  line.reserve(name.size() + 32);
  line.append(name).push_back(u'=');
  appendCatalogTypeText(&line, type, fieldClass);
}

// Lines come in the order of the catalog's rows, not of the wanted list, and a wanted name that
// the catalog lacks simply gets no line. A null wanted list takes every field.
ucstring catalogFieldTypes(const SQLTrace& trace, const fmx::ExprEnv& environment,
                           const ucstring& file, const ucstring& table, ucstringlist* fieldTypes,
                           const ucstringlist* fieldsWanted) {
  const auto wanted = [fieldsWanted](const ucstring& name) {
    return !fieldsWanted || sqlListHoldsName(*fieldsWanted, name);
  };
  if (const CatalogFields* known = catalogFieldsOf(trace, environment, file, table)) {
    if (!known->error.empty()) return known->error;
    fieldTypes->reserve(fieldTypes->size() + known->fields.size());
    for (const CatalogField& field : known->fields)
      if (wanted(field.name)) appendTypeLine(fieldTypes, field.name, field.type, field.fieldClass);
    return ucstring();
  }
  // Without a memo to hold the fields, the lines are written straight from the host's rows.
  fmx::RowVectAutoPtr rows;
  const ucstring error = executeCatalogRows(trace, environment, file, catalogFieldsStatement(table),
                                            kFieldTypeListFailure, *rows);
  if (!error.empty()) return error;
  const fmx::uint32 rowCount = rows->Size();
  // The reader below is built on row 0, so an empty result has to leave first. It counts as
  // success with an empty list.
  if (rowCount == 0) return ucstring();
  fieldTypes->reserve(rowCount);
  CellReader cells(rows->At(0));
  for (fmx::uint32 r = 0; r < rowCount; ++r) {
    if (r > 0) cells.setRow(rows->At(r));
    const ucstring& name = cells.text(0, 0);
    // Unwanted rows are passed over before their type and class are read and normalized.
    if (!wanted(name)) continue;
    // Name, type and class sit in slots 0, 1 and 2, so all three references are still good when
    // the line is written.
    appendTypeLine(fieldTypes, name, cells.normalized(1, 1), cells.normalized(2, 2));
  }
  return ucstring();
}

// Here, unlike in the catalog way, the lines follow the order of the wanted list, and a name whose
// answer matches no rule still gets a line, with "Unknown" as its type.
ucstring evaluatedFieldTypes(const fmx::ExprEnv& environment, const ucstring& file,
                             const ucstring& table, const ucstring& tableName,
                             ucstringlist* fieldTypes, const ucstringlist* fieldsWanted) {
  ucstringlist names;
  if (fieldsWanted) {
    names = *fieldsWanted;
  } else {
    const ucstring error = sqlFieldNames(environment, file, table, &names, true);
    if (!error.empty()) return error;
  }
  if (names.empty()) return u"Could not get Field Names or Fields Wanted List was empty."_uc;

  // One calculation for the whole table: the answers joined by returns.
  ucstring calculation;
  // For table T with fields A and B this gives FieldType(…"T::A")&¶&FieldType(…"T::B"), whose
  // answer has one line for each name.
  for (const ucstring& name : names) {
    if (!calculation.empty()) calculation += StrCat(u"&") + kPilcrow + u"&";
    calculation += fieldTypeCall(table, name);
  }
  ucstringlist answers;
  const ucstring error = catalogEvaluate(environment, calculation, &answers);
  if (!error.empty())
    return StrCat(u"Error Getting Field Type List for \"") + tableName + u"\": " + error;
  // Answers are matched to names by position alone. One line too many or too few would shift the
  // types onto the wrong fields, so a differing count is refused as a whole.
  if (answers.size() != names.size())
    return u"Count of Types List does not match count of Fields List."_uc;
  for (std::size_t i = 0; i < names.size(); ++i) {
    fieldTypes->push_back(StrCat(names[i]) + u'=' +
                          evaluationTypeText(stringNormalize(answers[i]), u"Unknown"_uc));
  }
  return ucstring();
}

}  // namespace

ucstring sqlFieldTypes(const fmx::ExprEnv& environment, const ucstring& fileName,
                       const ucstring& tableName, ucstringlist* fieldTypes,
                       const ucstringlist* fieldsWanted, bool skipTableCheck) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlFieldTypes");
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  if (table.empty()) return trace.done(__LINE__, u"You must specify a Table Name."_uc);
  if (!fieldTypes) return trace.done(__LINE__, u"Output List is NULL."_uc);
  // Emptied before the table check, so the list is empty for a missing table as well. The first
  // two errors return before it is touched.
  fieldTypes->clear();
  if (!skipTableCheck && !sqlTableExists(environment, file, table))
    return trace.done(__LINE__, tableMissing(tableName));

  const ucstring error =
      constFMAPIVersion() >= 52
          ? catalogFieldTypes(trace, environment, file, table, fieldTypes, fieldsWanted)
          : evaluatedFieldTypes(environment, file, table, tableName, fieldTypes, fieldsWanted);
  if (error.empty()) return error;
  fieldTypes->clear();
  return trace.done(__LINE__, error);
}

// An empty return with an empty fieldType is possible: in the catalog branch, a field without a
// row is not reported as an error when skipFieldCheck has waived the check.
ucstring sqlFieldType(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& tableName, const ucstring& fieldName, ucstring* fieldType,
                      bool skipTableCheck, bool skipFieldCheck) {
  const SQLTrace trace(__FILE__, __LINE__, "sqlFieldType");
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  const ucstring field = stringTrim(fieldName);
  if (table.empty()) return trace.done(__LINE__, u"You must specify a Table Name."_uc);
  if (field.empty()) return trace.done(__LINE__, u"You must specify a Field Name."_uc);
  if (!fieldType) return trace.done(__LINE__, u"Output is NULL."_uc);
  fieldType->clear();
  if (!skipTableCheck && !sqlTableExists(environment, file, table))
    return trace.done(__LINE__, tableMissing(tableName));
  // The record id is answered here, ahead of the field check and the catalog, so its type is the
  // same for both kinds of host.
  if (field.size() == 5 && stringUpperCase(field) == u"ROWID"_uc) {
    *fieldType = u"Number"_uc;
    return ucstring();
  }
  if (!skipFieldCheck && !sqlFieldExists(environment, file, table, field, true))
    return trace.done(__LINE__, StrCat(u"A Field named \"") + fieldName +
                                    u"\" does not exist in the Table named \"" + tableName +
                                    u"\".");

  if (constFMAPIVersion() >= 52) {
    // The field's row among the table's, when the call reads them and the host's answer to the
    // question below can be told from them.
    if (const CatalogFields* known = catalogFieldsForQuestion(trace, environment, file, table)) {
      if (const std::optional<std::size_t> at = firstFieldNamed(known->fields, field)) {
        // An index equal to the number of fields means that the table has no such field. The type
        // then stays empty, just as when the query below returns no row.
        if (*at < known->fields.size())
          appendCatalogTypeText(fieldType, known->fields[*at].type, known->fields[*at].fieldClass);
        return ucstring();
      }
    }
    const ucstring statement =
        StrCat(u"SELECT \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE ") +
        sqlFoldedEquals(u"TableName", table, false) + u" AND " +
        sqlFoldedEquals(u"FieldName", field, false);
    fmx::RowVectAutoPtr rows;
    const ucstring error = executeCatalogRows(trace, environment, file, statement,
                                              u"Error Getting Field Type: ", *rows);
    if (!error.empty()) return trace.done(__LINE__, error);
    if (!rows->IsEmpty()) {
      CellReader cells(rows->At(0));
      // This statement selects no name, so type and class are columns 0 and 1. They are read into
      // two different slots because both references are in use during the one call.
      appendCatalogTypeText(fieldType, cells.normalized(0, 1), cells.normalized(1, 2));
    }
    return ucstring();
  }

  ucstring answer;
  const ucstring error = envEvaluate(environment, fieldTypeCall(table, field), &answer, false, nullptr);
  if (!error.empty())
    return trace.done(__LINE__, StrCat(u"Error Getting Field Type for \"") + fieldName + u"\": " +
                                    error);
  // An empty fallback is passed instead of "Unknown", so an answer that matches no rule can be
  // told apart and becomes an error.
  const ucstring text = evaluationTypeText(stringNormalize(answer), ucstring());
  if (text.empty()) return trace.done(__LINE__, u"Could not get Field Type."_uc);
  *fieldType = text;
  return ucstring();
}
