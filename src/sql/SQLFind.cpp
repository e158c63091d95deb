#include "sql/SQLFind.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/EnvEvaluate.h"
#include "sql/HostSDK.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogInternal.h"
#include "sql/SQLExecute.h"
#include "sql/SQLLiterals.h"
#include "sql/SQLRecords.h"
#include "sql/SQLTrace.h"

namespace {

constexpr char16_t kNoTableName[] = u"You must specify the Name of the Table to Find Records in.";
constexpr char16_t kOnlyTextForLike[] =
    u"You can only use Begins-With, Ends-With, and Contains with Text fields.";
constexpr char16_t kOnlyTextForContainsValue[] =
    u"You can only use Contains-Value with Text fields.";

ucstring tableMissing(const ucstring& tableName) {
  return StrCat(u"A Table named \"") + tableName + u"\" does not exist.";
}

ucstring fieldMissing(const ucstring& fieldName, const ucstring& tableName) {
  return StrCat(u"A Field named \"") + fieldName + u"\" does not exist in \"" + tableName +
         u"\".";
}

// "\"" + name with its double quotes doubled + "\"".
ucstring identifier(const ucstring& name) {
  return StrCat(u"\"") + sqlEscapeIdentifier(name) + u'"';
}

enum class MatchKind { RowID, Contains, ContainsValue, BeginsWith, EndsWith, Equality };
enum class TypeClass { Text, Number, Date, Timestamp, Time };

struct MatchPrefix {
  const char16_t* prefix;
  std::size_t length;
  MatchKind kind;
};

constexpr MatchPrefix kMatchPrefixes[] = {
    {u"::CONTAINS::", 12, MatchKind::Contains},
    {u"::CONTAINS-VALUE::", 18, MatchKind::ContainsValue},
    {u"::BEGINS-WITH::", 15, MatchKind::BeginsWith},
    {u"::ENDS-WITH::", 13, MatchKind::EndsWith},
};

// The match kind of a criterion's name, and the field name it leaves (letter case kept).
MatchKind matchKind(const ucstring& name, ucstring* fieldName) {
  const ucstring upper = stringUpperCase(name);
  if (upper == u"ROWID"_uc) {
    fieldName->clear();
    return MatchKind::RowID;
  }
  for (const MatchPrefix& p : kMatchPrefixes) {
    if (stringStartsWith(upper, ucStrCat() + p.prefix, false)) {
      *fieldName = name.substr(p.length);
      return p.kind;
    }
  }
  *fieldName = name;
  return MatchKind::Equality;
}

bool contains(const ucstring& text, const char16_t* word) {
  return text.find(ucStrCat() + word) != ucstring::npos;
}

// The table's type list as the field checks and the criteria's types read it, with the record
// id passing as a field of its own after the table's fields: the list sqlFieldTypes gives (or
// the caller's), or the fields the call's catalog read holds, which are the same lines before
// they are written out.
class FieldTypes {
 public:
  explicit FieldTypes(const ucstringlist* lines) : lines_(lines) {}
  explicit FieldTypes(const std::vector<SQLCatalogInternal::CatalogField>* fields)
      : fields_(fields) {}

  // The value of the line named `name` (sqlFieldLine), or empty when none is: the text after
  // the line's first "=".
  std::optional<ucstring> typeOf(const ucstring& name) const {
    const Line line = find(name);
    if (line.listed) return stringValue(*line.listed, u'=');
    if (line.field) {
      ucstring value;
      if (line.nameCut != ucstring_view::npos)
        value.append(ucstring_view(line.field->name).substr(line.nameCut + 1)).push_back(u'=');
      SQLCatalogInternal::appendCatalogTypeText(&value, line.field->type, line.field->fieldClass);
      return value;
    }
    if (line.recordID) return u"rowid"_uc;
    return std::nullopt;
  }

  bool has(const ucstring& name) const {
    const Line line = find(name);
    return line.listed || line.field || line.recordID;
  }

 private:
  // The line named so (sqlFieldLine): one of the list, a field's, or the record id's.
  struct Line {
    const ucstring* listed = nullptr;
    const SQLCatalogInternal::CatalogField* field = nullptr;
    std::size_t nameCut = ucstring_view::npos;  // where a field's name holds "=", if it does
    bool recordID = false;
  };

  Line find(const ucstring& name) const {
    const SQLFieldLineNamed named(name);
    Line line;
    if (lines_) {
      const auto listed = sqlFieldLine(*lines_, name);
      if (listed != lines_->end()) line.listed = &*listed;
    } else {
      // The field's line is its name, "=" and its type; a name holding "=" ends the line's name
      // there and leads the value.
      const auto field = named.firstNamed(
          fields_->begin(), fields_->end(),
          [](const SQLCatalogInternal::CatalogField& f) -> std::optional<ucstring_view> {
            return ucstring_view(f.name).substr(0, f.name.find(u'='));
          });
      if (field != fields_->end()) {
        line.field = &*field;
        line.nameCut = field->name.find(u'=');
      }
    }
    if (!line.listed && !line.field) line.recordID = named.nameMatches(u"rowid"_ucv);
    return line;
  }

  const ucstringlist* lines_ = nullptr;
  const std::vector<SQLCatalogInternal::CatalogField>* fields_ = nullptr;
};

TypeClass typeClass(const FieldTypes& fieldTypes, const ucstring& fieldName) {
  const ucstring type = stringUpperCase(fieldTypes.typeOf(fieldName).value_or(ucstring()));
  if (contains(type, u"NUMBER")) return TypeClass::Number;
  if (contains(type, u"DATE")) return TypeClass::Date;
  if (contains(type, u"TIMESTAMP")) return TypeClass::Timestamp;
  if (contains(type, u"TIME")) return TypeClass::Time;
  return TypeClass::Text;
}

// A quoted, escaped text folded as the host folds the field: a-z upper-cased here when that is
// all it holds, else upper() of the host, which folds every letter as it folds the field's.
ucstring foldedLiteral(const ucstring& escaped) {
  if (stringIsASCII(escaped)) return StrCat(u"'") + stringUpperCase(escaped) + u'\'';
  return StrCat(u"upper('") + escaped + u"')";
}

// A name that the host reads the same bare as quoted: an ASCII letter or underscore, then
// letters, digits and underscores.
bool isPlainIdentifier(const ucstring& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unichar c = name[i];
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    if (!letter && (i == 0 || c < u'0' || c > u'9')) return false;
  }
  return true;
}

// The pieces of one criterion's SQL.
class CriterionWriter {
 public:
  CriterionWriter(const ucstring& quotedField, TypeClass typeClass, bool caseSensitive)
      : field_(quotedField), typeClass_(typeClass), caseSensitive_(caseSensitive) {}

  // One LIKE term for begins-with (P empty, S "%"), ends-with ("%", empty) or contains.
  ucstring likeTerm(const ucstring& value, const char16_t* before, const char16_t* after) const {
    return like(u"", u"", value, before, after);
  }

  // The value must equal one whole line of the field.
  ucstring containsValueTerm(const ucstring& value) const {
    return like(u"'\r' + ", u" + '\r'", value, u"%\r", u"\r%");
  }

  ucstring inList(const ucstringlist& lines) const {
    const bool upperText = typeClass_ == TypeClass::Text && !caseSensitive_;
    ucstring out = upperText ? StrCat(u"upper(") + field_ + u") IN (" : StrCat(field_) + u" IN (";
    bool first = true;
    for (const ucstring& line : lines) {
      if (!first) out += u", "_uc;
      first = false;
      out += typedValue(line);
    }
    out += u')';
    return out;
  }

  ucstring equality(const ucstring& value) const {
    if (typeClass_ == TypeClass::Text && !caseSensitive_)
      return StrCat(u"upper(") + field_ + u") = " + typedValue(value);
    return StrCat(field_) + u" = " + typedValue(value);
  }

  ucstring equalityWithDateTime(const RyxDateTime& value) const {
    SQLDateTimeFormat format = SQLDateTimeFormatTimestamp;
    if (typeClass_ == TypeClass::Date) format = SQLDateTimeFormatDate;
    if (typeClass_ == TypeClass::Time) format = SQLDateTimeFormatTime;
    return StrCat(field_) + u" = " + sqlDateTimeString(value, format, true);
  }

 private:
  // open + the field + close, LIKE the value between `before` and `after`; both sides folded
  // unless case sensitive. % and _ in the value stay wildcards: a caller may search with them.
  ucstring like(const char16_t* open, const char16_t* close, const ucstring& value,
                const char16_t* before, const char16_t* after) const {
    const ucstring pattern = StrCat(before) + sqlEscapeString(value) + after;
    if (caseSensitive_) return StrCat(open) + field_ + close + u" LIKE '" + pattern + u'\'';
    return StrCat(open) + u"upper(" + field_ + u')' + close + u" LIKE " + foldedLiteral(pattern);
  }

  // A value as the field's class compares it: quoted text (folded unless case sensitive) or
  // a cast to the field's type.
  ucstring typedValue(const ucstring& value) const {
    const ucstring escaped = sqlEscapeString(value);
    switch (typeClass_) {
      case TypeClass::Text:
        return caseSensitive_ ? StrCat(u"'") + escaped + u'\'' : foldedLiteral(escaped);
      case TypeClass::Number:
        return StrCat(u"cast('") + escaped + u"' AS numeric)";
      case TypeClass::Date:
        return StrCat(u"cast('") + escaped + u"' AS date)";
      case TypeClass::Time:
        return StrCat(u"cast('") + escaped + u"' AS time)";
      case TypeClass::Timestamp:
        return StrCat(u"cast('") + escaped + u"' AS timestamp)";
    }
    return ucstring();
  }

  const ucstring& field_;
  TypeClass typeClass_;
  bool caseSensitive_;
};

// "(" + one term per line joined by " or " + ")" for a list, the one term otherwise.
template <class Term>
ucstring termOrAlternatives(const RyxVariable& criterion, Term term) {
  if (criterion.type() != RyxVariableTypeList) return term(criterion.variableAsSourceText());
  ucstring out = u"("_uc;
  bool first = true;
  for (const ucstring& line : criterion.listValue()) {
    if (!first) out += u" or "_uc;
    first = false;
    out += term(line);
  }
  out += u')';
  return out;
}

bool isDateTime(RyxVariableType type) {
  return type == RyxVariableTypeDate || type == RyxVariableTypeTime ||
         type == RyxVariableTypeTimestamp;
}

// Appends the criterion's term to `where`, or answers why it cannot be written.
ucstring appendCriterion(const RyxVariable& criterion, MatchKind kind, const ucstring& fieldName,
                         const FieldTypes& fieldTypes, bool caseSensitive, ucstring* where) {
  if (kind == MatchKind::RowID) {
    // Written bare, so only a whole number may reach the statement; one below 1 finds nothing.
    const ucstring value = criterion.variableAsSourceText();
    if (!sqlRecordIDFromText(value)) return StrCat(u"Invalid Record ID: \"") + value + u"\".";
    *where += StrCat(u"rowid = ") + stringTrim(value);
    return ucstring();
  }

  const TypeClass type = typeClass(fieldTypes, fieldName);
  const ucstring field = identifier(fieldName);
  const CriterionWriter writer(field, type, caseSensitive);
  switch (kind) {
    case MatchKind::Contains:
    case MatchKind::BeginsWith:
    case MatchKind::EndsWith: {
      if (type != TypeClass::Text) return ucStrCat() + kOnlyTextForLike;
      const char16_t* before = kind == MatchKind::BeginsWith ? u"" : u"%";
      const char16_t* after = kind == MatchKind::EndsWith ? u"" : u"%";
      *where += termOrAlternatives(
          criterion, [&](const ucstring& v) { return writer.likeTerm(v, before, after); });
      return ucstring();
    }
    case MatchKind::ContainsValue:
      if (type != TypeClass::Text) return ucStrCat() + kOnlyTextForContainsValue;
      *where += termOrAlternatives(criterion,
                                   [&](const ucstring& v) { return writer.containsValueTerm(v); });
      return ucstring();
    default:
      break;
  }
  if (criterion.type() == RyxVariableTypeList)
    *where += writer.inList(criterion.listValue());
  else if (isDateTime(criterion.type()))
    *where += writer.equalityWithDateTime(criterion.timestampValue());
  else
    *where += writer.equality(criterion.variableAsSourceText());
  return ucstring();
}

ucstring whereFromCriteria(const RyxVariableArray& criteria, const FieldTypes& fieldTypes,
                           const ucstring& tableName, bool skipFieldChecks, bool caseSensitive,
                           ucstring* where) {
  for (const RyxVariable& criterion : criteria.variableArray()) {
    if (criterion.name().empty()) {
      // A criterion without a field would match every record; an empty one, which a
      // delimiter with nothing around it leaves, says nothing and is passed over.
      const ucstring value = criterion.variableAsSourceText();
      if (value.empty()) continue;
      return StrCat(u"A find criterion names no field: \"") + value + u"\".";
    }
    ucstring fieldName;
    const MatchKind kind = matchKind(criterion.name(), &fieldName);
    if (kind != MatchKind::RowID && !skipFieldChecks && !fieldTypes.has(fieldName))
      return fieldMissing(fieldName, tableName);
    if (!where->empty()) *where += u" and "_uc;
    ucstring error = appendCriterion(criterion, kind, fieldName, fieldTypes, caseSensitive, where);
    if (!error.empty()) return error;
  }
  return ucstring();
}

ucstring selectList(const ucstringlist* fieldsToReturn, const FieldTypes& fieldTypes,
                    const ucstring& tableNameT, const ucstring& tableName, bool skipFieldChecks,
                    bool addRowid, ucstring* list) {
  if (!fieldsToReturn || fieldsToReturn->empty()) {
    if (!addRowid) {
      *list = u"*"_uc;
    } else {
      // A plain name stays bare as the host has always received it; any other is quoted.
      *list = StrCat(u"rowid, ") +
              (isPlainIdentifier(tableNameT) ? tableNameT : identifier(tableNameT)) + u".*";
    }
    return ucstring();
  }
  *list = addRowid ? u"rowid"_uc : ucstring();
  for (const ucstring& entry : *fieldsToReturn) {
    if (entry.empty()) continue;
    if (!skipFieldChecks && !fieldTypes.has(entry)) return fieldMissing(entry, tableName);
    if (!list->empty()) *list += u", "_uc;
    *list += stringUpperCase(entry) == u"ROWID"_uc ? u"rowid"_uc : identifier(entry);
  }
  // These two host versions need the first column joined to a text. A host the call knows to
  // be 8.5 or later is neither.
  const std::optional<bool> laterHost = SQLCatalogInternal::knownHostIsFM_8_5_Plus();
  if (!addRowid && !laterHost.value_or(false) && envIsFM_8_0_2_Or_8_0_3())
    list->insert(0, u"''+"_uc);
  return ucstring();
}

ucstring orderByList(const RyxVariableArray* sortFields) {
  ucstring list;
  if (!sortFields) return list;
  for (const RyxVariable& sort : sortFields->variableArray()) {
    if (sort.empty()) continue;
    const bool descending = stringUpperCase(sort.variableAsString()) == u"DESC"_uc;
    if (!list.empty()) list += u", "_uc;
    list += identifier(sort.name()) + (descending ? u" DESC"_uc : u" ASC"_uc);
  }
  return list;
}

ucstring buildSelect(const SQLTrace& trace, const fmx::ExprEnv& environment,
                     const ucstring& fileName, const ucstring& tableName,
                     const RyxVariableArray& findCriteria,
                     ucstring* sql, const ucstringlist* fieldsToReturn,
                     const ucstringlist* fieldTypes, const RyxVariableArray* sortFields,
                     bool skipTableCheck, bool skipFieldChecks, bool addRowid,
                     bool caseSensitive, const ucstring* whereText) {
  const ucstring fileNameT = stringTrim(fileName);
  const ucstring tableNameT = stringTrim(tableName);
  if (tableNameT.empty()) return ucStrCat() + kNoTableName;
  if (!skipTableCheck && !sqlTableExists(environment, fileNameT, tableNameT))
    return tableMissing(tableName);
  if (!sql) return u"The Output is NULL."_uc;
  sql->clear();

  // The call's catalog read answers for sqlFieldTypes in place when it holds the table's
  // fields; while tracing, sqlFieldTypes runs, so that its lines stay in the log.
  ucstringlist read;
  std::optional<FieldTypes> types;
  if (fieldTypes) {
    types.emplace(fieldTypes);
  } else if (const SQLCatalogInternal::CatalogFields* known =
                 trace ? nullptr
                       : SQLCatalogInternal::catalogFieldsOf(trace, environment, fileNameT,
                                                             tableNameT);
             known && known->error.empty()) {
    types.emplace(&known->fields);
  } else {
    ucstring error = sqlFieldTypes(environment, fileNameT, tableNameT, &read, nullptr, true);
    if (!error.empty()) return error;
    types.emplace(&read);
  }

  ucstring where = whereText ? *whereText : ucstring();
  if (where.empty()) {
    ucstring error =
        whereFromCriteria(findCriteria, *types, tableName, skipFieldChecks, caseSensitive, &where);
    if (!error.empty()) return error;
  }
  ucstring list;
  ucstring error = selectList(fieldsToReturn, *types, tableNameT, tableName, skipFieldChecks,
                              addRowid, &list);
  if (!error.empty()) return error;
  const ucstring orderBy = orderByList(sortFields);

  ucstring statement = StrCat(u"SELECT ") + list + u" FROM " + identifier(tableNameT);
  if (!where.empty()) statement += StrCat(u" WHERE ") + where;
  if (!orderBy.empty()) statement += StrCat(u" ORDER BY ") + orderBy;
  *sql = std::move(statement);
  return ucstring();
}

}  // namespace

ucstring sqlBuildSelectStatment(const fmx::ExprEnv& environment, const ucstring& fileName,
                                const ucstring& tableName, const RyxVariableArray& findCriteria,
                                ucstring* sql, const ucstringlist* fieldsToReturn,
                                const ucstringlist* fieldTypes,
                                const RyxVariableArray* sortFields, bool skipTableCheck,
                                bool skipFieldChecks, bool addRowid, bool caseSensitive,
                                const ucstring* whereText) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlBuildSelectStatment");
  return scope.done(__LINE__,
                    buildSelect(scope, environment, fileName, tableName, findCriteria, sql,
                                fieldsToReturn, fieldTypes, sortFields, skipTableCheck,
                                skipFieldChecks, addRowid, caseSensitive, whereText));
}

namespace {

// The rows go to `rows` as lines, or, with `rowsText` (then `rows` is null), stay in the host's
// value as the host composed them.
ucstring findRecords(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, const RyxVariableArray& findCriteria,
                     ucstringlist* rows, const ucstringlist* fieldsToReturn,
                     const ucstringlist* fieldTypes, const RyxVariableArray* sortFields,
                     unichar fieldSeparator, unichar recordSeparator, bool skipTableCheck,
                     bool skipFieldChecks, bool caseSensitive, const ucstring* whereText,
                     fmx::Data* rowsText = nullptr) {
  const ucstring fileNameT = stringTrim(fileName);
  const ucstring tableNameT = stringTrim(tableName);
  if (tableNameT.empty()) return ucStrCat() + kNoTableName;
  if (!skipTableCheck && !sqlTableExists(environment, fileNameT, tableNameT))
    return tableMissing(tableName);
  if (!rows && !rowsText) return u"Output List is NULL."_uc;
  if (rows) rows->clear();

  ucstring statement;
  ucstring error = sqlBuildSelectStatment(environment, fileNameT, tableNameT, findCriteria,
                                          &statement, fieldsToReturn, fieldTypes, sortFields,
                                          true, skipFieldChecks, false, caseSensitive, whereText);
  if (!error.empty()) return error;

  // A SELECT is never a schema change, whatever names it holds: it runs now, not at idle.
  fmx::DataVectAutoPtr noParameters;
  if (rowsText)
    error = sqlExecuteSQLHostText(environment, fileNameT, statement, *noParameters, rowsText,
                                  fieldSeparator, recordSeparator, true, false, nullptr, nullptr);
  else
    error = sqlExecuteSQL(environment, fileNameT, statement, *noParameters, rows, fieldSeparator,
                          recordSeparator, true, false, nullptr, nullptr);
  if (!error.empty()) return StrCat(u"Error Finding Records: ") + error;
  return ucstring();
}

}  // namespace

ucstring sqlFindRecords(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, const RyxVariableArray& findCriteria,
                        ucstringlist* rows, const ucstringlist* fieldsToReturn,
                        const ucstringlist* fieldTypes, const RyxVariableArray* sortFields,
                        unichar fieldSeparator, unichar recordSeparator, bool skipTableCheck,
                        bool skipFieldChecks, bool caseSensitive, const ucstring* whereText) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlFindRecords (ucstringlist result)");
  return scope.done(__LINE__,
                findRecords(environment, fileName, tableName, findCriteria, rows, fieldsToReturn,
                            fieldTypes, sortFields, fieldSeparator, recordSeparator,
                            skipTableCheck, skipFieldChecks, caseSensitive, whereText));
}

ucstring sqlFindRecords(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, const RyxVariableArray& findCriteria,
                        fmx::Data* rowsText, const ucstringlist* fieldsToReturn,
                        const ucstringlist* fieldTypes, const RyxVariableArray* sortFields,
                        unichar fieldSeparator, unichar recordSeparator, bool skipTableCheck,
                        bool skipFieldChecks, bool caseSensitive, const ucstring* whereText) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlFindRecords (ucstringlist result)");
  return scope.done(__LINE__,
                findRecords(environment, fileName, tableName, findCriteria, nullptr,
                            fieldsToReturn, fieldTypes, sortFields, fieldSeparator,
                            recordSeparator, skipTableCheck, skipFieldChecks, caseSensitive,
                            whereText, rowsText));
}
