// A file of the stand-in host: one SQLite database holding the user's tables and, beside them,
// the host's model of the file (tables, occurrences, fields, layouts, window, name and path).
//
// The file answers the host's three data calls: SQL in the host's dialect with a text result
// (values joined by the caller's column and row separators) or with rows of typed values, and
// the evaluation of a calculation. Schema changes made through SQL update the model, and the
// catalog tables "FileMaker_Tables", "FileMaker_Fields", "FileMaker_BaseTables" and
// "FileMaker_BaseTableFields" always show the model as it is.
//
// Every member may be called from any thread: one lock per file keeps its calls in turn. A
// calculation calls a plug-in's functions without holding that lock, so that the plug-in can
// run SQL on the same file from inside its callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/ExternalFunctions.h"
#include "db/Model.h"
#include "db/Status.h"
#include "db/Text.h"
#include "db/Value.h"

struct sqlite3;

namespace hostdb {

using Row = std::vector<Value>;

// A field that the model adds without SQL: calculation and summary fields, or any other.
struct FieldSpec {
  std::string name;
  FieldType type = FieldType::text;  // a calculation's result type
  bool global = false;
  FieldClass fieldClass = FieldClass::normal;
  std::string formula;  // calculation fields: an expression in the host's SQL over the table
  int repetitions = 1;
};

// The current local date and time, for Get(CurrentDate) and its kin and SQL's CURRENT_DATE
// and its kin; tests set one that stands still.
using LocalClock = std::function<Timestamp()>;

struct EvalOptions {
  const Window* window = nullptr;            // null: the file's own window
  ExternalFunctions* functions = nullptr;    // null: no plug-in functions
  // The names of the files open in the host, for DatabaseNames; null: this file alone.
  std::function<std::vector<std::string>()> openFileNames;
  // The most characters a text of the calculation may hold; less only in tests.
  size_t maxTextCharacters = detail::kMaxTextCharacters;
};

// Takes a query's rows cell by cell as a file reads them, each cell typed as executeSQL types
// it.
class CellSink {
 public:
  // A row of `columns` cells begins.
  virtual void beginRow(size_t columns) = 0;
  // A cell holding text, in UTF-8 where the file reads it: valid during the call only.
  virtual void text(std::string_view utf8) = 0;
  // A cell of any other kind, or empty.
  virtual void value(const Value& value) = 0;

 protected:
  ~CellSink() = default;
};

// What a statement would change in a file, told by its first word as the file's SQL tells
// statements apart: nothing (a query, or a text the file would not run), its records (INSERT,
// UPDATE, DELETE, TRUNCATE) or its schema (CREATE, DROP, ALTER).
enum class StatementEffect { none, records, schema };
StatementEffect statementEffect(std::string_view sql);

class File {
 public:
  // A new file at path (empty: in memory). A file in memory is named name (empty: "Untitled");
  // one on disk, as open names it, after its file. Fails with 800 when the path holds a file
  // already or cannot be created, or lies in a folder that other users may change.
  static std::unique_ptr<File> create(const std::string& path, const std::string& name, Status* status);
  // An existing file, named as the host names a file, after the file it is: its name without
  // the extension ("Orders2026.sqlite" is "Orders2026"), its path "file:" and the absolute path
  // it was opened at; a file copied or moved is known by where it lies now, whatever it was made
  // as. Fails with 100 when there is none (a folder, a pipe or a device among them), 807 when it
  // is no file of this host, 802 when it cannot be read, has more than one name (hard links),
  // lies in a folder that other users may change, or has something other than a plain file of
  // the user's where it keeps its changes. A file that cannot be written, or that lies in a folder
  // that cannot be written, is opened read-only, as the host opens it: every change then fails
  // with 6, and nothing is made beside it. A path that is a link is judged by the file it leads to.
  static std::unique_ptr<File> open(const std::string& path, Status* status);

  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Whether both are one file on disk, reached by one name or by two (links); a file in memory
  // is the same only as itself.
  bool sameFileAs(const File& other) const;

  std::string name() const;
  // "file:" and where the file lies; empty for a file in memory.
  std::string path() const;
  // Names a file in memory; a file on disk goes by its file's name and refuses another (11).
  Status setName(std::string_view name);

  // A snapshot of the model.
  Model model() const;
  Window window() const;
  // The layout must exist (105); an empty layout name means no layout.
  Status setWindow(const Window& window);

  Status addOccurrence(std::string_view name, std::string_view baseTable);
  Status addField(std::string_view occurrence, const FieldSpec& field);
  // Fields are named "Field" (of the layout's occurrence) or "Occurrence::Field".
  Status addLayout(std::string_view name, std::string_view occurrence, const std::vector<std::string>& fields);

  // Runs one statement; a query's rows come back with values typed by their fields.
  Status executeSQL(std::string_view sql, const std::vector<Value>& parameters, std::vector<Row>* rows);
  // The same, handing each row's cells to `cells` as they are read instead of collecting them.
  // Rows handed on before a failure belong to no result.
  Status executeSQL(std::string_view sql, const std::vector<Value>& parameters, CellSink& cells);
  // Runs one statement; a query's rows come back as one text. A text that grows past
  // `maxTextCharacters` characters stops the statement there, with error 7.
  Status executeSQLText(std::string_view sql, const std::vector<Value>& parameters, std::string_view columnSeparator,
                        std::string_view rowSeparator, std::string* text, size_t maxTextCharacters = SIZE_MAX);

  // A calculation; field references read the window's current record, and its ExecuteSQL runs
  // on this file.
  Status evaluate(std::string_view calculation, Value* result, const EvalOptions& options = {});

  // Replaces the machine's clock (in its local time zone) for this file; null restores it.
  void setClock(LocalClock clock);

 private:
  struct Impl;
  explicit File(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// For a check of the solution file at `path` by SQLite itself (PRAGMA integrity_check): a
// connection to it with the host's SQL functions, after every look that File::open takes, that
// writes nothing into the file. A file alone is opened read-only, as File::open opens a file
// that cannot be written. A write-ahead log beside it (which a killed run left, or a run keeps)
// is read with it where it stands, its index kept in this process, so that nothing is made or
// changed beside them; that needs the file to be writable: beside one that is not, the log is
// not read, and `logUnread` (when given) is set. A file another run has open is read through the
// index that run keeps beside it, as one more reader; a lock another run holds is waited for as
// a run waits. Fails as File::open fails (100, 802, 807); a file whose schema cannot be read for
// a fault in it is opened, for the check to find the fault. The caller closes it.
sqlite3* openForCheck(const std::string& path, Status* status, bool* logUnread = nullptr);

}  // namespace hostdb
