#include "sql/SQLSchemaChanges.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/EnvEvaluate.h"
#include "frame/PluginConfig.h"
#include "sql/HostSDK.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLExecute.h"
#include "sql/SQLLiterals.h"
#include "sql/SQLQueue.h"
#include "sql/SQLTrace.h"

namespace {

ucstring identifier(const ucstring& name) {
  return StrCat(u"\"") + sqlEscapeIdentifier(name) + u'"';
}

ucstring tableMissing(const ucstring& tableName) {
  return StrCat(u"A Table named \"") + tableName + u"\" does not exist.";
}

ucstring fieldMissing(const ucstring& fieldName, const ucstring& tableName) {
  return StrCat(u"A Field named \"") + fieldName + u"\" does not exist in \"" + tableName +
         u"\".";
}

// Below extension API 52 no SQL reaches the host, at once or at idle: the executor refuses
// every statement with host error 1225. A change put into the queue there could only fail at
// idle, after success had been answered, so it runs at once and the refusal is the answer.
bool hostRunsSQL() { return envIsFM_11_0_Plus(); }

// Runs the DDL statement; the executor queues it on hosts from 8.5 on unless `executeNow`.
ucstring runStatement(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, bool executeNow) {
  fmx::DataVectAutoPtr noParameters;
  ucstring ignored;
  return sqlExecuteSQL(environment, fileName, statement, *noParameters, &ignored, ',', '\r',
                       executeNow || !hostRunsSQL(), false, nullptr, nullptr);
}

// A queued statement is trusted; one that ran is confirmed in the catalog.
bool wasQueued(bool executeNow) { return !executeNow && hostRunsSQL() && envIsFM_8_5_Plus(); }

// The queue could not be read, so the statement is not put into it: the executor's text for a
// queue that cannot take a statement.
ucstring notQueued(const ucstring& queueError) {
  return StrCat(u"Error Adding to SQL Queue: ") + queueError;
}

// Whether the file the caller named is open, as the host's list of open files tells (its names
// are a-z folded, without extensions, as the host's SQL takes them). Empty when the file is the
// calling one, is open, or the list cannot be had.
ucstring fileNotInOpenList(const fmx::ExprEnv& environment, const ucstring& file,
                           const ucstring& fileName) {
  if (file.empty()) return ucstring();
  ucstringlist open;
  if (!envDatabaseNames(environment, &open).empty()) return ucstring();
  if (stringlistIterOfString(open, file, false) != open.end()) return ucstring();
  return StrCat(u"A File named \"") + fileName + u"\" is not open.";
}

// When a catalog request for a file the caller named has failed (`catalogError`), that file may
// not be open at all. Empty when the request did not fail, or when the list of open files says
// nothing against the file (the catalog's failure then counts as before).
ucstring fileNotOpen(const fmx::ExprEnv& environment, const ucstring& catalogError,
                     const ucstring& file, const ucstring& fileName) {
  if (catalogError.empty()) return ucstring();
  return fileNotInOpenList(environment, file, fileName);
}

// File names as the host's list of open files gives them: a-z folded.
bool sameFileName(const ucstring& a, const ucstring& b) {
  return a.size() == b.size() && stringUpperCase(a) == stringUpperCase(b);
}

// Where a "name=base table" line of the catalog splits so that `matches` holds for its two
// sides, either of which may hold "=" itself; npos when nowhere.
template <class Match>
std::size_t splitWhere(const ucstring& line, const Match& matches) {
  for (std::size_t at = line.find(u'='); at != ucstring::npos; at = line.find(u'=', at + 1))
    if (matches(ucstring(line, 0, at), ucstring(line, at + 1))) return at;
  return ucstring::npos;
}

// The statements still waiting in the queue, read while the plug-in configuration lock is
// held; the lock stays held until this goes, so that no other call can queue a statement
// between the reading and the queueing of this one. Only statements of the caller's file
// count. An item names its file as its caller did: a name, or nothing for the calling file,
// which a named item matches when the calling file has that name. The host is asked for the
// calling file's name only when such an item would decide, and once.
//
// What a waiting statement makes counts as there. What one drops or renames away counts as
// there still for a check of a new name: the host may refuse that statement, and the name stays
// taken. A table a waiting statement drops is gone for a field to be added to it.
class WaitingChanges {
 public:
  WaitingChanges(const fmx::ExprEnv& environment, const ucstring& file)
      : environment_(environment), file_(file) {}

  // Empty text when read; else why the queue could not be read, as the queue says it.
  ucstring read() {
    if (const ucstring error = hold_.take(); !error.empty())
      return StrCat(u"Could not get Plugin Config Lock: ") + error;
    return sqlWaitingSchemaChanges(&changes_);
  }

  // Whether a waiting statement makes a table of this name. A table renamed into the name is
  // not counted: whether the renamed one is there is not known.
  bool makesTable(const ucstring& table) {
    for (const SQLSchemaChange& change : changes_) {
      if (change.kind == SQLSchemaChange::Kind::CreateTable && sqlSameName(change.table, table) &&
          sameFile(change))
        return true;
    }
    return false;
  }

  struct FieldOutlook {
    bool tableGone = false;  // the occurrence will name no table
    bool fieldMade = false;  // a waiting statement makes the field in the table behind it
  };

  // What the waiting statements do to the table behind the occurrence `table` (there now when
  // `tableThere`, else not known) and to its field `field`. A statement may name the table by
  // any of its occurrences: the host's base tables are asked for when one could.
  FieldOutlook fieldOutlook(const ucstring& table, const ucstring& field, bool tableThere) {
    using Kind = SQLSchemaChange::Kind;
    enum class Table { Unknown, There, Gone } state = tableThere ? Table::There : Table::Unknown;
    // The occurrences of the table, and its name, which its own occurrence bears.
    ucstringlist occurrences{table};
    ucstring baseTable = table;
    if (mayConcernOtherOccurrences(table, field)) readBaseTable(table, &baseTable, &occurrences);
    bool made = false;
    for (const SQLSchemaChange& change : changes_) {
      const bool onTable = sqlListHoldsName(occurrences, change.table);
      switch (change.kind) {
        case Kind::CreateTable:
          // The host refuses a second table of a name that is there.
          if (state == Table::There || !sqlSameName(change.table, table) || !sameFile(change))
            break;
          state = Table::There;
          occurrences = {change.table};
          baseTable = change.table;
          made = sqlListHoldsName(change.fields, field);
          break;
        case Kind::DropTable:
          if (!onTable || !sameFile(change)) break;
          state = Table::Gone;
          occurrences.clear();
          made = false;
          break;
        case Kind::RenameTable:
          if (onTable && sameFile(change)) {
            // The table and its own occurrence take the new name; its other occurrences keep
            // theirs.
            for (ucstring& occurrence : occurrences)
              if (sqlSameName(occurrence, baseTable)) occurrence = change.newName;
            baseTable = change.newName;
            if (!sqlListHoldsName(occurrences, table)) {
              state = Table::Gone;
              occurrences.clear();
              made = false;
            }
          } else if (state != Table::There && sqlSameName(change.newName, table) &&
                     sameFile(change)) {
            // Whether the table renamed into this name is there, and its fields, is not known.
            state = Table::Unknown;
            occurrences = {table};
            baseTable = table;
            made = false;
          }
          break;
        case Kind::AddField:
          if (onTable && change.fields.size() == 1 && sqlSameName(change.fields[0], field) &&
              sameFile(change))
            made = true;
          break;
        case Kind::DropField:
        case Kind::RenameField:
        case Kind::Other:
          break;
      }
    }
    return {state == Table::Gone, made};
  }

 private:
  // Whether a waiting statement of the file could concern the table through another of its
  // occurrences: a table dropped or renamed (a rename renames the table's own occurrence, which
  // may be another), or the field added, under another name.
  bool mayConcernOtherOccurrences(const ucstring& table, const ucstring& field) {
    using Kind = SQLSchemaChange::Kind;
    for (const SQLSchemaChange& change : changes_) {
      const bool another = !sqlSameName(change.table, table);
      const bool may =
          (change.kind == Kind::DropTable && another) || change.kind == Kind::RenameTable ||
          (change.kind == Kind::AddField && another && change.fields.size() == 1 &&
           sqlSameName(change.fields[0], field));
      if (may && sameFile(change)) return true;
    }
    return false;
  }

  // The occurrences of the table behind `table` and the table's name, from the host's base
  // tables; left as they are when the host cannot give them or does not list `table`.
  void readBaseTable(const ucstring& table, ucstring* baseTable, ucstringlist* occurrences) {
    ucstringlist lines;
    if (!sqlBaseTableNames(environment_, file_, &lines).empty()) return;
    const auto ofTable = [&](const ucstring& occurrence, const ucstring&) {
      return sqlSameName(occurrence, table);
    };
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const ucstring& l) {
      return splitWhere(l, ofTable) != ucstring::npos;
    });
    if (line == lines.end()) return;
    *baseTable = line->substr(splitWhere(*line, ofTable) + 1);
    occurrences->clear();
    const auto showsIt = [&](const ucstring&, const ucstring& base) {
      return sqlSameName(base, *baseTable);
    };
    for (const ucstring& l : lines)
      if (const std::size_t at = splitWhere(l, showsIt); at != ucstring::npos)
        occurrences->push_back(l.substr(0, at));
  }

  bool sameFile(const SQLSchemaChange& change) {
    if (sameFileName(change.fileName, file_)) return true;
    if (!change.fileName.empty() && !file_.empty()) return false;
    if (!callingFileAsked_) {
      callingFileAsked_ = true;
      if (!envEvaluate(environment_, u"Get(FileName)"_uc, &callingFile_, false, nullptr).empty())
        callingFile_.clear();
    }
    const ucstring& named = file_.empty() ? change.fileName : file_;
    return !callingFile_.empty() && sameFileName(callingFile_, named);
  }

  const fmx::ExprEnv& environment_;
  const ucstring file_;
  PluginConfigLockHold hold_;
  std::vector<SQLSchemaChange> changes_;
  bool callingFileAsked_ = false;
  ucstring callingFile_;
};

// The statement of a new table: one column for each definition whose value is not empty.
ucstring createTableStatement(const ucstring& table, const RyxVariableArray& columnDefinitions) {
  ucstring columns;
  for (const RyxVariable& column : columnDefinitions.variableArray()) {
    if (column.empty()) continue;
    if (!columns.empty()) columns += u", "_uc;
    columns += StrCat(identifier(column.name())) + u' ' + column.variableAsSourceText();
  }
  return StrCat(u"CREATE TABLE ") + identifier(table) + u" (" + columns + u')';
}

bool isKnownTypeWord(const ucstring& typeText) {
  const std::size_t blank = typeText.find(u' ');
  const ucstring word =
      stringLowerCase(blank == ucstring::npos ? typeText : typeText.substr(0, blank));
  for (const ucstring& known : {u"varchar"_uc, u"numeric"_uc, u"date"_uc, u"time"_uc,
                                u"timestamp"_uc, u"longvarbinary"_uc}) {
    if (word == known) return true;
  }
  return false;
}

ucstring addTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                  const ucstring& tableName, const RyxVariableArray& columnDefinitions,
                  bool executeNow) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  if (table.empty()) return u"You must specify a Name for the new Table."_uc;
  const ucstring statement = createTableStatement(table, columnDefinitions);
  // Nothing to check where nothing can be made: the host's refusal is the answer.
  if (!hostRunsSQL())
    return StrCat(u"Error Adding Table: ") + runStatement(environment, file, statement, true);
  ucstring catalogError;
  bool exists = sqlTableExists(environment, file, table, &catalogError);
  if (const ucstring closed = fileNotOpen(environment, catalogError, file, fileName);
      !closed.empty())
    return closed;
  // A queued table is made after the statements that wait before it.
  WaitingChanges waiting(environment, file);
  if (wasQueued(executeNow)) {
    if (const ucstring error = waiting.read(); !error.empty())
      return StrCat(u"Error Adding Table: ") + notQueued(error);
    exists = exists || waiting.makesTable(table);
  }
  if (exists) return StrCat(u"A Table named \"") + tableName + u"\" already exists.";

  const ucstring error = runStatement(environment, file, statement, executeNow);
  if (!error.empty()) return StrCat(u"Error Adding Table: ") + error;
  if (wasQueued(executeNow) || sqlTableExists(environment, file, table)) return ucstring();
  return u"Error Adding Table: Unknown Error"_uc;
}

ucstring removeTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, bool executeNow) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  if (table.empty()) return u"You must specify the Name of the Table to Remove."_uc;
  ucstring catalogError;
  if (!sqlTableExists(environment, file, table, &catalogError)) {
    const ucstring closed = fileNotOpen(environment, catalogError, file, fileName);
    return closed.empty() ? tableMissing(tableName) : closed;
  }

  const ucstring statement = StrCat(u"DROP TABLE ") + identifier(table);
  const ucstring error = runStatement(environment, file, statement, executeNow);
  if (!error.empty()) return StrCat(u"Error Removing Table: ") + error;
  if (wasQueued(executeNow) || !sqlTableExists(environment, file, table)) return ucstring();
  return u"Error Removing Table: Unknown Error"_uc;
}

ucstring addField(const fmx::ExprEnv& environment, const ucstring& fileName,
                  const ucstring& tableName, const ucstring& fieldName,
                  const ucstring& fieldType, bool skipTableCheck, bool executeNow) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  const ucstring field = stringTrim(fieldName);
  const ucstring type = stringTrim(fieldType);
  if (table.empty()) return u"You must specify the Name of the Table to Add the Field to."_uc;
  const ucstring statement =
      StrCat(u"ALTER TABLE ") + identifier(table) + u" ADD " + identifier(field) + u' ' + type;
  // Nothing to check where nothing can be made: the host's refusal is the answer.
  if (!hostRunsSQL())
    return StrCat(u"Error Adding Field: ") + runStatement(environment, file, statement, true);
  ucstring catalogError;
  if (!skipTableCheck && !sqlTableExists(environment, file, table, &catalogError)) {
    const ucstring closed = fileNotOpen(environment, catalogError, file, fileName);
    return closed.empty() ? tableMissing(tableName) : closed;
  }
  if (field.empty()) return u"You must specify the Name of the Field to Add."_uc;
  bool exists = sqlFieldExists(environment, file, table, field, true, &catalogError);
  if (skipTableCheck) {
    if (const ucstring closed = fileNotOpen(environment, catalogError, file, fileName);
        !closed.empty())
      return closed;
  }
  // A queued field is added after the statements that wait before it.
  WaitingChanges waiting(environment, file);
  if (wasQueued(executeNow)) {
    if (const ucstring error = waiting.read(); !error.empty())
      return StrCat(u"Error Adding Field: ") + notQueued(error);
    const auto outlook = waiting.fieldOutlook(table, field, !skipTableCheck || exists);
    if (outlook.tableGone) return tableMissing(tableName);
    exists = exists || outlook.fieldMade;
  }
  if (exists)
    return StrCat(u"A Field named \"") + fieldName + u"\" already exists in \"" + tableName +
           u"\".";
  if (!isKnownTypeWord(type)) return u"Unknown Field Type."_uc;

  const ucstring error = runStatement(environment, file, statement, executeNow);
  if (!error.empty()) return StrCat(u"Error Adding Field: ") + error;
  if (wasQueued(executeNow) || sqlFieldExists(environment, file, table, field, true))
    return ucstring();
  return u"Error Adding Field: Unknown Error"_uc;
}

ucstring removeField(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, const ucstring& fieldName, bool skipTableCheck,
                     bool skipFieldCheck, bool executeNow) {
  const ucstring file = stringTrim(fileName);
  const ucstring table = stringTrim(tableName);
  const ucstring field = stringTrim(fieldName);
  if (table.empty()) return u"You must specify the Name of the Table to Remove the Field from."_uc;
  ucstring catalogError;
  if (!skipTableCheck && !sqlTableExists(environment, file, table, &catalogError)) {
    const ucstring closed = fileNotOpen(environment, catalogError, file, fileName);
    return closed.empty() ? tableMissing(tableName) : closed;
  }
  if (field.empty()) return u"You must specify the Name of the Field to Remove."_uc;
  if (!skipFieldCheck && !sqlFieldExists(environment, file, table, field, true, &catalogError)) {
    const ucstring closed = fileNotOpen(environment, catalogError, file, fileName);
    return closed.empty() ? fieldMissing(fieldName, tableName) : closed;
  }
  // The skip flags spare the table and field checks, not the file's: with both skipped no
  // catalog request has told whether a file the caller named is open.
  if (skipTableCheck && skipFieldCheck && hostRunsSQL()) {
    if (const ucstring closed = fileNotInOpenList(environment, file, fileName); !closed.empty())
      return closed;
  }

  const ucstring statement =
      StrCat(u"ALTER TABLE ") + identifier(table) + u" DROP " + identifier(field);
  const ucstring error = runStatement(environment, file, statement, executeNow);
  if (!error.empty()) return StrCat(u"Error Removing Field: ") + error;
  if (wasQueued(executeNow) || !sqlFieldExists(environment, file, table, field, true))
    return ucstring();
  return u"Error Removing Field: Unknown Error"_uc;
}

}  // namespace

ucstring sqlAddTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, const RyxVariableArray& columnDefinitions,
                     bool executeNow) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlAddTable");
  return scope.done(__LINE__,
                addTable(environment, fileName, tableName, columnDefinitions, executeNow));
}

ucstring sqlRemoveTable(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, bool executeNow) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlRemoveTable");
  return scope.done(__LINE__, removeTable(environment, fileName, tableName, executeNow));
}

ucstring sqlAddField(const fmx::ExprEnv& environment, const ucstring& fileName,
                     const ucstring& tableName, const ucstring& fieldName,
                     const ucstring& fieldType, bool skipTableCheck, bool executeNow) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlAddField");
  return scope.done(__LINE__,
                addField(environment, fileName, tableName, fieldName, fieldType, skipTableCheck,
                         executeNow));
}

ucstring sqlRemoveField(const fmx::ExprEnv& environment, const ucstring& fileName,
                        const ucstring& tableName, const ucstring& fieldName,
                        bool skipTableCheck, bool skipFieldCheck, bool executeNow) {
  const SQLTrace scope(__FILE__, __LINE__, "sqlRemoveField");
  return scope.done(__LINE__,
                removeField(environment, fileName, tableName, fieldName, skipTableCheck,
                            skipFieldCheck, executeNow));
}
