// A file of the stand-in host on SQLite: the model in metadata tables, statements translated
// and cached, results built as text or typed rows, schema changes carried out on the model.
//
// Layout of the SQLite database: every base table is an SQLite table of the same name whose
// columns are its fields (calculation fields as virtual generated columns); the host's model
// lives in tables whose names begin with "ryxhost_", which no user table may use; the two
// catalog tables are views over the model (those of base tables the connection's own). Triggers keep a global field's value the same in
// every record (the value also kept in the model, for records still to come) and give each new
// record an id above every id its table ever gave.
#include "db/File.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <sqlite3.h>

#include "db/Decimal.h"
#include "db/Evaluator.h"
#include "db/FilePlace.h"
#include "db/RecordIdChain.h"
#include "db/SqlFunctions.h"
#include "db/SqlTokens.h"
#include "db/SqlTranslator.h"

namespace hostdb {

using namespace detail;

namespace {

constexpr std::int64_t kFirstBaseTableId = 129;
constexpr std::int64_t kFirstOccurrenceId = 1065089;
constexpr std::int64_t kFirstLayoutId = 1;
constexpr std::int64_t kFirstFieldKey = 1;
constexpr size_t kStatementCacheSize = 64;
constexpr std::string_view kReservedPrefix = "ryxhost_";
constexpr std::string_view kFormatVersion = "1";

// How often each record was changed, for ROWMODID; records older than this table count 0.
constexpr const char* kRecordModsSchema =
    "CREATE TABLE IF NOT EXISTS ryxhost_record_mods (base_id INTEGER NOT NULL, record_id INTEGER NOT NULL, "
    "mod_count INTEGER NOT NULL, PRIMARY KEY (base_id, record_id)) WITHOUT ROWID";

// The same for a file that cannot be written, which cannot take that table: no record was changed.
constexpr const char* kNoRecordMods =
    "CREATE TEMP TABLE ryxhost_record_mods AS SELECT 0 AS base_id, 0 AS record_id, 0 AS mod_count WHERE 0";

// The fields of one base table, in key order, without a search of every field: the field
// catalogs join on it, and SQLite would otherwise build this index again for each read.
constexpr const char* kFieldsByBaseIndex =
    "CREATE INDEX IF NOT EXISTS ryxhost_fields_by_base ON ryxhost_fields (base_id)";

// What the field catalog shows of a base table's fields, in key order, read from the index
// alone: a catalog read then visits no field's whole row.
constexpr const char* kFieldCatalogIndex =
    "CREATE INDEX IF NOT EXISTS ryxhost_fields_catalog ON ryxhost_fields (base_id, key, name, catalog_type, class)";

constexpr const char* kMetadataSchema[] = {
    "CREATE TABLE ryxhost_file (key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE ryxhost_base_tables (id INTEGER PRIMARY KEY, name TEXT NOT NULL, next_field_id INTEGER NOT NULL, "
    "mod_count INTEGER NOT NULL, last_record_id INTEGER NOT NULL)",
    "CREATE TABLE ryxhost_occurrences (id INTEGER PRIMARY KEY, name TEXT NOT NULL, base_id INTEGER NOT NULL)",
    "CREATE TABLE ryxhost_fields (key INTEGER PRIMARY KEY, base_id INTEGER NOT NULL, field_id INTEGER NOT NULL, "
    "name TEXT NOT NULL, type TEXT NOT NULL, global INTEGER NOT NULL, class TEXT NOT NULL, reps INTEGER NOT NULL, "
    "indexed INTEGER NOT NULL, formula TEXT NOT NULL, catalog_type TEXT NOT NULL, mod_count INTEGER NOT NULL, global_value)",
    kFieldsByBaseIndex,
    kFieldCatalogIndex,
    "CREATE TABLE ryxhost_layouts (id INTEGER PRIMARY KEY, name TEXT NOT NULL, occurrence_id INTEGER NOT NULL)",
    kRecordModsSchema,
    "CREATE TABLE ryxhost_layout_fields (layout_id INTEGER NOT NULL, position INTEGER NOT NULL, "
    "occurrence_id INTEGER NOT NULL, field_key INTEGER NOT NULL)",
    "CREATE VIEW \"FileMaker_Tables\" AS SELECT o.name AS \"TableName\", o.id AS \"TableID\", b.name AS \"BaseTableName\", "
    "(SELECT value FROM ryxhost_file WHERE key = 'name') AS \"BaseFileName\", b.mod_count AS \"ModCount\" "
    "FROM ryxhost_occurrences AS o JOIN ryxhost_base_tables AS b ON b.id = o.base_id ORDER BY o.id",
    "CREATE VIEW \"FileMaker_Fields\" AS SELECT o.name AS \"TableName\", f.name AS \"FieldName\", "
    "f.catalog_type AS \"FieldType\", f.field_id AS \"FieldID\", f.class AS \"FieldClass\", f.reps AS \"FieldReps\", "
    "f.mod_count AS \"ModCount\" FROM ryxhost_occurrences AS o JOIN ryxhost_fields AS f ON f.base_id = o.base_id "
    "ORDER BY o.id, f.key",
};

// The base-table catalogs, newer than the file format: every connection makes them as its own
// views, so that files made before them show them too.
constexpr const char* kBaseTableCatalogs[] = {
    "CREATE TEMP VIEW \"FileMaker_BaseTables\" AS SELECT b.name AS \"BaseTableName\", b.id AS \"BaseTableId\", "
    "'<Internal>' AS \"Source\", b.mod_count AS \"ModCount\" FROM main.ryxhost_base_tables AS b ORDER BY b.id",
    "CREATE TEMP VIEW \"FileMaker_BaseTableFields\" AS SELECT b.name AS \"BaseTableName\", f.name AS \"FieldName\", "
    "f.catalog_type AS \"FieldType\", f.field_id AS \"FieldId\", f.class AS \"FieldClass\", f.reps AS \"FieldReps\", "
    "f.mod_count AS \"ModCount\" FROM main.ryxhost_base_tables AS b JOIN main.ryxhost_fields AS f ON f.base_id = b.id "
    "ORDER BY b.id, f.key",
};

// How a result column's values are typed: by the declared type of the field it shows, or,
// for a computed column, by what SQLite holds.
enum class ColumnKind { text, number, date, time, timestamp, binary, computed };

ColumnKind columnKindOf(const char* declared) {
  if (!declared) return ColumnKind::computed;
  std::string_view d(declared);
  if (equalWords(d, "TEXT") || equalWords(d, "VARCHAR")) return ColumnKind::text;
  if (equalWords(d, kNumberColumnType) || equalWords(d, "NUMERIC") || equalWords(d, "INTEGER") || equalWords(d, "DECIMAL") ||
      equalWords(d, "REAL")) {
    return ColumnKind::number;
  }
  if (equalWords(d, "DATE")) return ColumnKind::date;
  if (equalWords(d, "TIME")) return ColumnKind::time;
  if (equalWords(d, "TIMESTAMP")) return ColumnKind::timestamp;
  if (equalWords(d, "BLOB")) return ColumnKind::binary;
  return ColumnKind::computed;
}

std::string_view typeWord(FieldType t) {
  switch (t) {
    case FieldType::text: return "text";
    case FieldType::number: return "number";
    case FieldType::date: return "date";
    case FieldType::time: return "time";
    case FieldType::timestamp: return "timestamp";
    case FieldType::container: return "container";
  }
  return "text";
}

FieldType typeOfWord(std::string_view w) {
  for (FieldType t : {FieldType::text, FieldType::number, FieldType::date, FieldType::time, FieldType::timestamp,
                      FieldType::container}) {
    if (typeWord(t) == w) return t;
  }
  return FieldType::text;
}

FieldClass classOfWord(std::string_view w) {
  if (w == catalogFieldClass(FieldClass::calculated)) return FieldClass::calculated;
  if (w == catalogFieldClass(FieldClass::summary)) return FieldClass::summary;
  return FieldClass::normal;
}

// A prepared statement of this file's own work on its model; finalized with its owner.
class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql) : db_(db) {
    rc_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int i, std::int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Stmt& bind(int i, std::string_view v) {
    if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() {
    if (!stmt_) return rc_;
    return sqlite3_step(stmt_);
  }
  Status run() {
    int rc = step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return Status::failure(errors::kSqlError, sqlite3_errmsg(db_));
    return Status::success();
  }
  std::int64_t integer(int c) const { return sqlite3_column_int64(stmt_, c); }
  std::string text(int c) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt_, c))) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// The host's error for a statement that SQLite refused with this message.
Status sqliteFailure(std::string message) {
  std::string_view m = message;
  if (startsWith(m, kRefusedFormMark)) return Status::failure(errors::kSqlSyntax, message.substr(kRefusedFormMark.size()));
  if (startsWith(m, "no such column: ")) {
    return Status::failure(errors::kFieldMissing, "The field named " + quoteName(m.substr(16)) + " does not exist.");
  }
  if (size_t p = m.find(" has no column named "); p != std::string_view::npos) {
    return Status::failure(errors::kFieldMissing, "The field named " + quoteName(m.substr(p + 21)) + " does not exist.");
  }
  if (startsWith(m, "no such table: ")) {
    return Status::failure(errors::kTableMissing, "The table named " + quoteName(m.substr(15)) + " does not exist.");
  }
  if (m.find("syntax error") != std::string_view::npos || startsWith(m, "incomplete input") ||
      startsWith(m, "no such function") || startsWith(m, "wrong number of arguments") || startsWith(m, "unrecognized token")) {
    return Status::failure(errors::kSqlSyntax, sentence(message));
  }
  if (startsWith(m, "cannot INSERT into generated column") || startsWith(m, "cannot UPDATE generated column")) {
    return Status::failure(errors::kFieldNotModifiable, sentence(message));
  }
  if (startsWith(m, "attempt to write a readonly database")) return Status::failure(errors::kFileReadOnly, sentence(message));
  if (m == "out of memory") return outOfMemory();
  return Status::failure(errors::kSqlError, sentence(message));
}

void appendNumber(std::string& out, double d) { out += formatNumber(d); }

void appendInteger(std::string& out, std::int64_t n) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, end);
}

void appendCellText(sqlite3_stmt* stmt, int c, ColumnKind kind, std::string& out) {
  switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER: appendInteger(out, sqlite3_column_int64(stmt, c)); break;
    case SQLITE_FLOAT: appendNumber(out, sqlite3_column_double(stmt, c)); break;
    case SQLITE_TEXT: {
      std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
      // A number field's text in another form than the canonical one (a file written by hand)
      // prints as the host prints the number.
      if (kind == ColumnKind::number && !isCanonicalNumber(text)) {
        if (auto canonical = canonicalNumber(text)) {
          out += *canonical;
          break;
        }
      }
      out.append(text);
      break;
    }
    case SQLITE_BLOB: {
      sqlite3_value* v = sqlite3_column_value(stmt, c);
      out += isNumberResult(v) ? numberResultText(v) : containerName(sqlite3_column_blob(stmt, c), sqlite3_column_bytes(stmt, c));
      break;
    }
    default: break;
  }
}

Value storedValue(sqlite3_stmt* stmt, int c) {
  switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER: return Value::number(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT: return Value::number(sqlite3_column_double(stmt, c));
    case SQLITE_TEXT:
      // A number too long for SQLite's kinds comes as its text marked as a number.
      if (isNumberResult(sqlite3_column_value(stmt, c))) {
        if (auto n = Value::numberFromText(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)))) return *n;
      }
      return Value::text(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                     static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
    case SQLITE_BLOB:
      // A long number kept apart from texts comes as its digits in a marked blob.
      if (sqlite3_value* v = sqlite3_column_value(stmt, c); isNumberResult(v)) {
        if (auto n = Value::numberFromText(std::string(numberResultText(v)))) return *n;
      }
      return decodeContainer(sqlite3_column_blob(stmt, c), sqlite3_column_bytes(stmt, c));
    default: return Value();
  }
}

// A cell as a value of its field's type; a stored value that does not read as that type keeps
// its own kind rather than being lost. A text is left where the statement holds it, in `text`
// (valid until the statement moves on), and true is returned; any other value is made in
// `value`.
bool readCell(sqlite3_stmt* stmt, int c, ColumnKind kind, std::string_view* text, Value* value) {
  int type = sqlite3_column_type(stmt, c);
  if (type == SQLITE_NULL) {
    *value = Value();
    return false;
  }
  if (type != SQLITE_TEXT) {
    *value = storedValue(stmt, c);
    if (kind == ColumnKind::text && value->kind() == ValueKind::number) *value = Value::text(value->asText());
    return false;
  }
  *text = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
  switch (kind) {
    case ColumnKind::number:
      if (auto n = Value::numberFromText(*text)) {
        *value = std::move(*n);
        return false;
      }
      break;
    case ColumnKind::date:
      if (auto d = parseDate(*text)) {
        *value = Value::date(*d);
        return false;
      }
      break;
    case ColumnKind::time:
      if (auto t = parseTime(*text)) {
        *value = Value::time(*t);
        return false;
      }
      break;
    case ColumnKind::timestamp:
      if (auto ts = parseTimestamp(*text)) {
        *value = Value::timestamp(*ts);
        return false;
      }
      break;
    default: break;
  }
  return true;
}

Value cellValue(sqlite3_stmt* stmt, int c, ColumnKind kind) {
  std::string_view text;
  Value value;
  if (readCell(stmt, c, kind, &text, &value)) return Value::text(std::string(text));
  return value;
}

void bindValue(sqlite3_stmt* stmt, int i, const Value& v) {
  switch (v.kind()) {
    case ValueKind::empty: sqlite3_bind_null(stmt, i); return;
    case ValueKind::text: sqlite3_bind_text(stmt, i, v.textPart().data(), static_cast<int>(v.textPart().size()), SQLITE_TRANSIENT); return;
    case ValueKind::number: {
      // An integer as itself; a number a double holds as its decimal (15 significant digits)
      // as that double; a longer one as its digits, which the statement reads back as a number.
      const std::string& digits = v.textPart();
      std::int64_t n = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      if (ec == std::errc() && end == digits.data() + digits.size()) {
        sqlite3_bind_int64(stmt, i, n);
      } else if (const std::optional<double> d = doubleOfDecimal(digits)) {
        sqlite3_bind_double(stmt, i, *d);
      } else {
        std::string blob = encodeNumberArgument(digits);
        sqlite3_bind_blob(stmt, i, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      }
      return;
    }
    case ValueKind::date:
    case ValueKind::time:
    case ValueKind::timestamp: {
      std::string text = v.asText();
      sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    case ValueKind::binary: {
      std::string blob = encodeContainer(v.textPart(), v.bytes());
      sqlite3_bind_blob(stmt, i, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      return;
    }
  }
}

// Whether a calculation's formula names a field, quoted or bare.
bool formulaUses(std::string_view formula, std::string_view field) {
  std::vector<Token> tokens;
  if (!tokenizeSql(formula, tokens).ok()) return false;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::quotedIdentifier && equalNames(t.value, field)) return true;
    if (t.kind == TokenKind::identifier && equalNames(t.text, field)) return true;
  }
  return false;
}

bool isReservedTableName(std::string_view name) {
  return equalNames(name.substr(0, kReservedPrefix.size()), kReservedPrefix) || equalNames(name.substr(0, 7), "sqlite_") ||
         std::any_of(std::begin(kCatalogs), std::end(kCatalogs), [&](std::string_view c) { return equalNames(name, c); });
}

// Of SQLite's three names for the row id, the host keeps only ROWID for itself: a field may be
// named OID or _ROWID_ (its column then hides SQLite's alias), so this file reaches the record
// id by ROWID alone, which no field can take.
bool isReservedFieldName(std::string_view name) { return equalNames(name, "ROWID"); }

Status nameNotValid(std::string_view what, std::string_view name) {
  return Status::failure(errors::kNameNotValid, "The name " + quoteName(name) + " cannot be used for " + std::string(what) + ".");
}

Status nameExists(std::string_view what, std::string_view name) {
  return Status::failure(errors::kNameExists, "A " + std::string(what) + " named " + quoteName(name) + " already exists.");
}

Status tableMissing(std::string_view name) {
  return Status::failure(errors::kTableMissing, "The table named " + quoteName(name) + " does not exist.");
}

Status fieldMissing(std::string_view field, std::string_view table) {
  return Status::failure(errors::kFieldMissing,
                         "The field named " + quoteName(field) + " does not exist in the table " + quoteName(table) + ".");
}

// A file on disk as the system knows it: its device and inode.
using FileIdentity = std::pair<dev_t, ino_t>;

// How long a connection waits for a lock another connection holds, as in another run, before
// it answers that the file is busy.
constexpr int kBusyTimeoutMilliseconds = 5000;

// Connects to the database at path (or at `uri`, when one is given) through the guard, by SQLite's
// VFS `vfs` (its default when null); with `expected`, only to that file: one put at its name
// since it was judged is not opened.
Status connectSqlite(const std::string& path, int flags, const std::string& uri,
                     const std::optional<FileIdentity>& expected, sqlite3** db, const char* vfs = nullptr) {
  const char* name = !uri.empty() ? uri.c_str() : path.empty() ? ":memory:" : path.c_str();
  guardSqliteOpens();
  std::optional<ExpectedFile> expectation;
  if (expected) expectation.emplace(expected->first, expected->second);
  int rc = sqlite3_open_v2(name, db, flags | SQLITE_OPEN_NOMUTEX | (uri.empty() ? 0 : SQLITE_OPEN_URI), vfs);
  if (expectation && (expectation->replaced() || (rc == SQLITE_OK && !expectation->reached()))) {
    sqlite3_close_v2(*db);
    *db = nullptr;
    return Status::failure(errors::kUnableToOpenFile,
                           "The file " + quoteName(path) +
                               " cannot be opened: another item took its place as it was being opened, and was left "
                               "as it is; open the file again.");
  }
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(*db);
    *db = nullptr;
    return Status::failure(errors::kUnableToOpenFile, "The file " + quoteName(path) + " cannot be opened: " + sqlite3_errstr(rc) + ".");
  }
  return Status::success();
}

}  // namespace

struct File::Impl {
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    std::vector<ColumnKind> kinds;
  };

  sqlite3* db = nullptr;
  mutable std::recursive_mutex mutex;
  std::shared_ptr<const Model> model = std::make_shared<Model>();
  // Looked up by a statement's text as it is given, without a copy of it.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, Cached, KeyHash, std::equal_to<>> cache;
  LocalClock clock;  // null: the machine's clock
  bool readOnly = false;  // opened from a file that cannot be written: every change is refused
  // The name and path of a file on disk, taken from the file itself as the host takes them, so
  // that a file copied or moved is known as what it is now; none for a file in memory, which
  // keeps the name it was given.
  std::optional<std::pair<std::string, std::string>> onDisk;
  // The file on disk as the system knows it, whatever name it was reached by.
  std::optional<FileIdentity> identity;

  Timestamp now() const { return clock ? clock() : localNow(); }

  // The file's data version when the model was last read (PRAGMA data_version, which moves when
  // another connection to the file, as in another process, commits a change); none before.
  sqlite3_stmt* dataVersionQuery = nullptr;
  std::optional<std::int64_t> modelDataVersion;

  ~Impl() {
    clearCache();
    sqlite3_finalize(dataVersionQuery);
    sqlite3_close_v2(db);
  }

  std::optional<std::int64_t> dataVersion() {
    if (!dataVersionQuery &&
        sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &dataVersionQuery, nullptr) != SQLITE_OK)
      return std::nullopt;
    std::optional<std::int64_t> version;
    if (sqlite3_step(dataVersionQuery) == SQLITE_ROW) version = sqlite3_column_int64(dataVersionQuery, 0);
    sqlite3_reset(dataVersionQuery);
    return version;
  }

  // What another connection committed may have changed the tables, fields, layouts or window:
  // the model is read again, and the statements translated by the one before are dropped, before
  // a request reads or writes by it. A model that cannot be read now stays, to be read again at
  // the next request.
  Status followOtherConnections() {
    if (!onDisk) return Status::success();  // a file in memory has no other connection
    const std::optional<std::int64_t> version = dataVersion();
    if (!version || version == modelDataVersion) return Status::success();
    clearCache();
    return loadModel();
  }

  void clearCache() {
    for (auto& [sql, cached] : cache) sqlite3_finalize(cached.stmt);
    cache.clear();
  }

  Status exec(std::string_view sql) { return Stmt(db, sql).run(); }

  bool hasTable(std::string_view name) {
    Stmt s(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
    s.bind(1, name);
    return s.step() == SQLITE_ROW;
  }

  // Connects to the database at path (or at `uri`, when one is given), with the host's dialect
  // switched on.
  Status connect(const std::string& path, int flags) {
    if (Status s = connectSqlite(path, flags, std::string(), std::nullopt, &db); !s.ok()) return s;
    return configure();
  }

  // The connection as the host's: its dialect switched on.
  Status configure() {
    // Double quotes name things and nothing else: an unknown name is an error, as on the host.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    if (!installSqlFunctions(db, &clock)) return Status::failure(errors::kSqlError, "The host's SQL functions cannot be installed.");
    return Status::success();
  }

  // A file on disk keeps its changes in a write-ahead log, synced when the log is copied back
  // into the file rather than at every statement. SQLite's documentation of PRAGMA synchronous
  // (https://www.sqlite.org/pragma.html#pragma_synchronous): "WAL mode is always consistent
  // with synchronous=NORMAL", and "transactions are durable across application crashes
  // regardless of the synchronous setting or journal mode"; only a power loss or a system crash
  // may take back the last commits, and never half of one (https://www.sqlite.org/wal.html).
  // Where the log cannot be kept (a file opened read-only, a file system without the shared
  // memory it needs), the file keeps the rollback journal and its sync at every change.
  // Called once the file is known to be one of this host's: switching writes the file's header.
  void useWriteAheadLog() {
    Stmt mode(db, "PRAGMA journal_mode = WAL");
    if (mode.step() == SQLITE_ROW && mode.text(0) == "wal") exec("PRAGMA synchronous = NORMAL");
  }

  // The connection's own catalog views, once the file is known to be one of this host's.
  Status createCatalogViews() {
    for (const char* sql : kBaseTableCatalogs) {
      if (Status s = exec(sql); !s.ok()) return s;
    }
    return createTablesCatalog(model->fileName);
  }

  // The catalog of occurrences as this connection's own view, which goes before the one the
  // file keeps: it names the file as the file is known now (after the file it is, when it lies
  // on disk), not as the file was made.
  Status createTablesCatalog(std::string_view fileName) {
    if (Status s = exec("DROP VIEW IF EXISTS temp.\"FileMaker_Tables\""); !s.ok()) return s;
    return exec("CREATE TEMP VIEW \"FileMaker_Tables\" AS SELECT o.name AS \"TableName\", o.id AS \"TableID\", "
                "b.name AS \"BaseTableName\", " + quoteText(fileName) + " AS \"BaseFileName\", b.mod_count AS \"ModCount\" "
                "FROM main.ryxhost_occurrences AS o JOIN main.ryxhost_base_tables AS b ON b.id = o.base_id ORDER BY o.id");
  }

  std::int64_t nextCounter(std::string_view key) {
    Stmt read(db, "SELECT value FROM ryxhost_file WHERE key = ?");
    read.bind(1, key);
    std::int64_t value = read.step() == SQLITE_ROW ? read.integer(0) : 0;
    Stmt write(db, "UPDATE ryxhost_file SET value = ? WHERE key = ?");
    write.bind(1, std::to_string(value + 1)).bind(2, key).run();
    return value;
  }

  Status setFileValue(std::string_view key, std::string_view value) {
    return Stmt(db, "INSERT OR REPLACE INTO ryxhost_file (key, value) VALUES (?, ?)").bind(1, key).bind(2, value).run();
  }

  Status initializeMetadata(const std::string& name, const std::string& path) {
    for (const char* sql : kMetadataSchema) {
      if (Status s = exec(sql); !s.ok()) return s;
    }
    const std::pair<std::string_view, std::string> values[] = {
        {"format", std::string(kFormatVersion)},
        {"name", name},
        {"path", path},
        {"window_layout", "0"},
        {"window_record", "0"},
        {"next_base_id", std::to_string(kFirstBaseTableId)},
        {"next_occurrence_id", std::to_string(kFirstOccurrenceId)},
        {"next_layout_id", std::to_string(kFirstLayoutId)},
        {"next_field_key", std::to_string(kFirstFieldKey)},
    };
    for (const auto& [key, value] : values) {
      if (Status s = setFileValue(key, value); !s.ok()) return s;
    }
    return Status::success();
  }

  Status loadModel() {
    const std::optional<std::int64_t> version = dataVersion();
    auto m = std::make_shared<Model>();
    std::int64_t windowLayout = 0;
    {
      Stmt s(db, "SELECT key, value FROM ryxhost_file");
      int rc;
      while ((rc = s.step()) == SQLITE_ROW) {
        std::string key = s.text(0);
        if (key == "name") m->fileName = s.text(1);
        if (key == "path") m->filePath = s.text(1);
        if (key == "window_layout") windowLayout = s.integer(1);
        if (key == "window_record") m->window.recordId = s.integer(1);
      }
      if (rc != SQLITE_DONE) return Status::failure(errors::kFileNotHostFile, "The file is not a file of this host.");
    }
    {
      Stmt s(db, "SELECT id, name, mod_count FROM ryxhost_base_tables ORDER BY id");
      while (s.step() == SQLITE_ROW) m->baseTables.push_back({s.integer(0), s.text(1), {}, s.integer(2)});
    }
    {
      Stmt s(db,
             "SELECT key, base_id, field_id, name, type, global, class, reps, indexed, formula, mod_count "
             "FROM ryxhost_fields ORDER BY key");
      while (s.step() == SQLITE_ROW) {
        FieldInfo f;
        f.key = s.integer(0);
        f.id = s.integer(2);
        f.name = s.text(3);
        f.type = typeOfWord(s.text(4));
        f.global = s.integer(5) != 0;
        f.fieldClass = classOfWord(s.text(6));
        f.repetitions = static_cast<int>(s.integer(7));
        f.indexed = s.integer(8) != 0;
        f.formula = s.text(9);
        f.modCount = s.integer(10);
        for (auto& b : m->baseTables) {
          if (b.id == s.integer(1)) b.fields.push_back(std::move(f));
        }
      }
    }
    {
      // Defaults live beside the file's own values, so that files without any keep their form.
      Stmt s(db, "SELECT substr(key, 9), value FROM ryxhost_file WHERE key LIKE 'default:%'");
      while (s.step() == SQLITE_ROW) {
        std::int64_t key = s.integer(0);
        for (auto& b : m->baseTables) {
          for (auto& f : b.fields) {
            if (f.key == key) f.defaultSql = s.text(1);
          }
        }
      }
    }
    {
      Stmt s(db, "SELECT id, name, base_id FROM ryxhost_occurrences ORDER BY id");
      while (s.step() == SQLITE_ROW) m->occurrences.push_back({s.integer(0), s.text(1), s.integer(2)});
    }
    {
      Stmt s(db, "SELECT id, name, occurrence_id FROM ryxhost_layouts ORDER BY id");
      while (s.step() == SQLITE_ROW) m->layouts.push_back({s.integer(0), s.text(1), s.integer(2), {}});
    }
    {
      Stmt s(db, "SELECT layout_id, occurrence_id, field_key FROM ryxhost_layout_fields ORDER BY layout_id, position");
      while (s.step() == SQLITE_ROW) {
        for (auto& l : m->layouts) {
          if (l.id == s.integer(0)) l.fields.push_back({s.integer(1), s.integer(2)});
        }
      }
    }
    for (const auto& l : m->layouts) {
      if (l.id == windowLayout) m->window.layout = l.name;
    }
    if (onDisk) std::tie(m->fileName, m->filePath) = *onDisk;
    model = std::move(m);
    modelDataVersion = version;
    return Status::success();
  }

  Status readOnlyFailure() const {
    return Status::failure(errors::kFileReadOnly, "The file " + quoteName(model->fileName) + " is read-only.");
  }

  // Runs a change of the model and the tables as one: all of it, or none of it.
  template <typename Body>
  Status change(Body body) {
    if (readOnly) return readOnlyFailure();
    if (Status s = exec("SAVEPOINT ryxhost_change"); !s.ok()) return s;
    clearCache();
    Status result = body();
    if (result.ok()) {
      result = exec("RELEASE ryxhost_change");
    } else {
      exec("ROLLBACK TO ryxhost_change");
      exec("RELEASE ryxhost_change");
    }
    if (Status s = loadModel(); !s.ok() && result.ok()) result = s;
    return result;
  }

  struct Resolved {
    const OccurrenceInfo* occurrence = nullptr;
    const BaseTableInfo* base = nullptr;
  };

  Status resolve(std::string_view occurrenceName, Resolved& out) const {
    out.occurrence = model->occurrence(occurrenceName);
    out.base = out.occurrence ? model->baseTableOf(*out.occurrence) : nullptr;
    if (!out.base) return tableMissing(occurrenceName);
    return Status::success();
  }

  Status validateNewTable(std::string_view name) const {
    if (name.empty() || isReservedTableName(name)) return nameNotValid("a table", name);
    if (model->occurrence(name) || model->baseTable(name)) return nameExists("table", name);
    return Status::success();
  }

  Status validateNewField(const BaseTableInfo* base, std::string_view name) const {
    if (name.empty() || isReservedFieldName(name)) return nameNotValid("a field", name);
    if (base && base->field(name)) return nameExists("field", name);
    return Status::success();
  }

  static std::string insertTriggerName(std::int64_t baseId) {
    return quoteName(std::string(kReservedPrefix) + "t" + std::to_string(baseId) + "_insert");
  }

  static std::string updateTriggerName(std::int64_t baseId) {
    return quoteName(std::string(kReservedPrefix) + "t" + std::to_string(baseId) + "_update");
  }

  static std::string globalTriggerName(std::int64_t key) {
    return quoteName(std::string(kReservedPrefix) + "g" + std::to_string(key) + "_update");
  }

  static std::string indexName(std::int64_t key) { return quoteName(std::string(kReservedPrefix) + "ix" + std::to_string(key)); }

  // The insert trigger of a base table, made anew whenever its fields change. A new record
  // takes each global field's value unless it brings one, which then becomes the global value;
  // then it gets a record id above every id the table ever gave, as the host never gives an
  // id twice (SQLite would give the highest again once its record is gone).
  Status rebuildInsertTrigger(std::int64_t baseId) {
    std::string table;
    {
      Stmt s(db, "SELECT name FROM ryxhost_base_tables WHERE id = ?");
      s.bind(1, baseId);
      if (s.step() != SQLITE_ROW) return tableMissing(std::to_string(baseId));
      table = s.text(0);
    }
    std::string t = quoteName(table);
    std::string b = std::to_string(baseId);
    std::string body;
    {
      Stmt s(db, "SELECT key, name FROM ryxhost_fields WHERE base_id = ? AND global <> 0 ORDER BY key");
      s.bind(1, baseId);
      while (s.step() == SQLITE_ROW) {
        std::string k = std::to_string(s.integer(0));
        std::string c = quoteName(s.text(1));
        body += "UPDATE ryxhost_fields SET global_value = NEW." + c + " WHERE key = " + k + " AND NEW." + c + " IS NOT NULL; ";
        body += "UPDATE " + t + " SET " + c + " = NEW." + c + " WHERE NEW." + c + " IS NOT NULL AND " + c + " IS NOT NEW." + c + "; ";
        body += "UPDATE " + t + " SET " + c + " = (SELECT global_value FROM ryxhost_fields WHERE key = " + k + ") WHERE NEW." + c +
                " IS NULL AND rowid = NEW.rowid; ";
      }
    }
    std::string last = "(SELECT last_record_id FROM ryxhost_base_tables WHERE id = " + b + ")";
    body += "UPDATE " + t + " SET rowid = " + last + " + 1 WHERE rowid = NEW.rowid AND NEW.rowid <= " + last + "; ";
    body += "UPDATE ryxhost_base_tables SET last_record_id = max(last_record_id + 1, NEW.rowid) WHERE id = " + b + "; ";
    body += "INSERT OR REPLACE INTO ryxhost_record_mods (base_id, record_id, mod_count) VALUES (" + b + ", " + last + ", 0); ";
    if (Status s = exec("DROP TRIGGER IF EXISTS " + insertTriggerName(baseId)); !s.ok()) return s;
    if (Status s = exec("CREATE TRIGGER " + insertTriggerName(baseId) + " AFTER INSERT ON " + t + " BEGIN " + body + "END"); !s.ok()) {
      return s;
    }
    return rebuildUpdateTrigger(baseId, t);
  }

  // Counts the changes of a record's own fields (a global field's value is no record's).
  Status rebuildUpdateTrigger(std::int64_t baseId, const std::string& quotedTable) {
    if (Status s = exec("DROP TRIGGER IF EXISTS " + updateTriggerName(baseId)); !s.ok()) return s;
    std::string columns;
    {
      Stmt s(db, "SELECT name FROM ryxhost_fields WHERE base_id = ? AND global = 0 AND class = ? ORDER BY key");
      s.bind(1, baseId).bind(2, catalogFieldClass(FieldClass::normal));
      while (s.step() == SQLITE_ROW) columns += (columns.empty() ? "" : ", ") + quoteName(s.text(0));
    }
    if (columns.empty()) return Status::success();
    std::string b = std::to_string(baseId);
    return exec("CREATE TRIGGER " + updateTriggerName(baseId) + " AFTER UPDATE OF " + columns + " ON " + quotedTable +
                " BEGIN INSERT INTO ryxhost_record_mods (base_id, record_id, mod_count) VALUES (" + b +
                ", NEW.rowid, 1) ON CONFLICT (base_id, record_id) DO UPDATE SET mod_count = mod_count + 1; END");
  }

  // Keeps a global field's value the same in every record when one record's value changes.
  Status createGlobalUpdateTrigger(std::int64_t baseId, const std::string& column, std::int64_t key) {
    Stmt s(db, "SELECT name FROM ryxhost_base_tables WHERE id = ?");
    s.bind(1, baseId);
    if (s.step() != SQLITE_ROW) return tableMissing(std::to_string(baseId));
    std::string t = quoteName(s.text(0));
    std::string c = quoteName(column);
    std::string k = std::to_string(key);
    return exec("CREATE TRIGGER " + globalTriggerName(key) + " AFTER UPDATE OF " + c + " ON " + t + " WHEN NEW." + c +
                " IS NOT (SELECT global_value FROM ryxhost_fields WHERE key = " + k + ") BEGIN UPDATE ryxhost_fields SET " +
                "global_value = NEW." + c + " WHERE key = " + k + "; UPDATE " + t + " SET " + c + " = NEW." + c + " WHERE " + c +
                " IS NOT NEW." + c + "; END");
  }

  // Adds a field's column to its table and its row to the model.
  Status insertField(const BaseTableInfo& base, const FieldSpec& spec, const std::string& formulaSql) {
    std::string sql = "ALTER TABLE " + quoteName(base.name) + " ADD COLUMN " + quoteName(spec.name) + " " +
                      std::string(sqliteColumnType(spec.type));
    if (spec.fieldClass == FieldClass::calculated) {
      sql += " GENERATED ALWAYS AS (" + (spec.type == FieldType::number ? std::string(kStoreNumberFunction) + "(" + formulaSql + ")" : formulaSql) +
             ") VIRTUAL";
    }
    if (Status s = exec(sql); !s.ok()) return sqliteFailure(s.message);
    if (Status s = recordField(base.id, spec); !s.ok()) return s;
    if (Status s = rebuildInsertTrigger(base.id); !s.ok()) return s;
    return Stmt(db, "UPDATE ryxhost_base_tables SET mod_count = mod_count + 1 WHERE id = ?").bind(1, base.id).run();
  }

  Status recordField(std::int64_t baseId, const FieldSpec& spec) {
    std::int64_t key = nextCounter("next_field_key");
    std::int64_t fieldId = 0;
    {
      Stmt s(db, "SELECT next_field_id, name FROM ryxhost_base_tables WHERE id = ?");
      s.bind(1, baseId);
      if (s.step() != SQLITE_ROW) return tableMissing(std::to_string(baseId));
      fieldId = s.integer(0);
    }
    FieldInfo info;
    info.type = spec.type;
    info.global = spec.global;
    Stmt insert(db,
                "INSERT INTO ryxhost_fields (key, base_id, field_id, name, type, global, class, reps, indexed, formula, "
                "catalog_type, mod_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0)");
    insert.bind(1, key).bind(2, baseId).bind(3, fieldId).bind(4, spec.name).bind(5, typeWord(spec.type));
    insert.bind(6, std::int64_t{spec.global}).bind(7, catalogFieldClass(spec.fieldClass)).bind(8, std::int64_t{spec.repetitions});
    insert.bind(9, spec.formula).bind(10, catalogFieldType(info));
    if (Status s = insert.run(); !s.ok()) return s;
    if (Status s = Stmt(db, "UPDATE ryxhost_base_tables SET next_field_id = next_field_id + 1 WHERE id = ?").bind(1, baseId).run();
        !s.ok()) {
      return s;
    }
    if (spec.global) return createGlobalUpdateTrigger(baseId, spec.name, key);
    return Status::success();
  }

  static std::string uniqueIndexName(std::int64_t key) { return quoteName(std::string(kReservedPrefix) + "u" + std::to_string(key)); }

  static std::string defaultKey(std::int64_t key) { return "default:" + std::to_string(key); }

  std::int64_t fieldKey(std::int64_t baseId, std::string_view name) {
    Stmt s(db, "SELECT key FROM ryxhost_fields WHERE base_id = ? AND name = ?");
    s.bind(1, baseId).bind(2, name);
    return s.step() == SQLITE_ROW ? s.integer(0) : 0;
  }

  // The options of a new field that SQL gives: a unique index for UNIQUE and PRIMARY KEY (an
  // index of its own, so that the field can still be removed), and the DEFAULT value.
  Status fieldOptions(std::int64_t baseId, const ColumnDef& c) {
    std::int64_t key = fieldKey(baseId, c.name);
    if (c.unique) {
      Stmt table(db, "SELECT name FROM ryxhost_base_tables WHERE id = ?");
      table.bind(1, baseId);
      if (table.step() != SQLITE_ROW) return tableMissing(std::to_string(baseId));
      if (Status s = exec("CREATE UNIQUE INDEX " + uniqueIndexName(key) + " ON " + quoteName(table.text(0)) + " (" + quoteName(c.name) + ")");
          !s.ok()) {
        return sqliteFailure(s.message);
      }
    }
    if (!c.defaultSql.empty()) return setFileValue(defaultKey(key), c.defaultSql);
    return Status::success();
  }

  Status setDefault(const DdlStatement& ddl) {
    Resolved r;
    if (Status s = resolve(ddl.table, r); !s.ok()) return s;
    const FieldInfo* f = r.base->field(ddl.field);
    if (!f) return fieldMissing(ddl.field, r.base->name);
    if (f->fieldClass != FieldClass::normal) return Status::failure(errors::kFieldNotModifiable, "The field " + quoteName(f->name) + " cannot have a default value.");
    std::int64_t key = f->key;
    std::int64_t baseId = r.base->id;
    return change([&] {
      Status s = ddl.kind == DdlStatement::Kind::setDefault ? setFileValue(defaultKey(key), ddl.defaultSql)
                                                            : Stmt(db, "DELETE FROM ryxhost_file WHERE key = ?").bind(1, defaultKey(key)).run();
      if (!s.ok()) return s;
      if (Status st = Stmt(db, "UPDATE ryxhost_fields SET mod_count = mod_count + 1 WHERE key = ?").bind(1, key).run(); !st.ok()) return st;
      return Stmt(db, "UPDATE ryxhost_base_tables SET mod_count = mod_count + 1 WHERE id = ?").bind(1, baseId).run();
    });
  }

  Status createTable(const DdlStatement& ddl) {
    if (Status s = validateNewTable(ddl.table); !s.ok()) return s;
    // SQLite's own limit (2,000 columns unless it was built otherwise), told before any work.
    if (int most = sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1); ddl.columns.size() > static_cast<size_t>(most)) {
      return Status::failure(errors::kSqlError, "A table of the stand-in host holds at most " + std::to_string(most) + " fields.");
    }
    std::string columns;
    std::unordered_set<std::string> names;
    for (size_t i = 0; i < ddl.columns.size(); ++i) {
      const ColumnDef& c = ddl.columns[i];
      if (Status s = validateNewField(nullptr, c.name); !s.ok()) return s;
      if (!names.insert(nameKey(c.name)).second) return nameExists("field", c.name);
      if (i > 0) columns += ", ";
      columns += quoteName(c.name) + " " + std::string(sqliteColumnType(c.type));
      if (c.notNull) columns += " NOT NULL";
    }
    return change([&] {
      if (Status s = exec("CREATE TABLE " + quoteName(ddl.table) + " (" + columns + ")"); !s.ok()) return sqliteFailure(s.message);
      std::int64_t baseId = nextCounter("next_base_id");
      std::int64_t occurrenceId = nextCounter("next_occurrence_id");
      if (Status s = Stmt(db, "INSERT INTO ryxhost_base_tables (id, name, next_field_id, mod_count, last_record_id) VALUES (?, ?, 1, 0, 0)")
                         .bind(1, baseId).bind(2, ddl.table).run();
          !s.ok()) {
        return s;
      }
      if (Status s = Stmt(db, "INSERT INTO ryxhost_occurrences (id, name, base_id) VALUES (?, ?, ?)")
                         .bind(1, occurrenceId).bind(2, ddl.table).bind(3, baseId).run();
          !s.ok()) {
        return s;
      }
      for (const auto& c : ddl.columns) {
        if (Status s = recordField(baseId, {c.name, c.type, c.global, FieldClass::normal, {}, c.repetitions}); !s.ok()) return s;
        if (Status s = fieldOptions(baseId, c); !s.ok()) return s;
      }
      return rebuildInsertTrigger(baseId);
    });
  }

  Status dropTable(const DdlStatement& ddl) {
    Resolved r;
    if (Status s = resolve(ddl.table, r); !s.ok()) return s;
    std::int64_t baseId = r.base->id;
    std::string name = r.base->name;
    return change([&] {
      if (Status s = exec("DROP TABLE " + quoteName(name)); !s.ok()) return sqliteFailure(s.message);
      const char* cleanups[] = {
          ("DELETE FROM ryxhost_layout_fields WHERE occurrence_id IN (SELECT id FROM ryxhost_occurrences WHERE base_id = ?1) "
           "OR field_key IN (SELECT key FROM ryxhost_fields WHERE base_id = ?1)"),
          "DELETE FROM ryxhost_fields WHERE base_id = ?1",
          "DELETE FROM ryxhost_record_mods WHERE base_id = ?1",
          "DELETE FROM ryxhost_occurrences WHERE base_id = ?1",
          "DELETE FROM ryxhost_base_tables WHERE id = ?1",
      };
      for (const char* sql : cleanups) {
        if (Status s = Stmt(db, sql).bind(1, baseId).run(); !s.ok()) return s;
      }
      return Status::success();
    });
  }

  Status addField(std::string_view occurrence, const FieldSpec& spec) {
    Resolved r;
    if (Status s = resolve(occurrence, r); !s.ok()) return s;
    if (Status s = validateNewField(r.base, spec.name); !s.ok()) return s;
    if (spec.global && spec.fieldClass != FieldClass::normal) {
      return Status::failure(errors::kSqlError, "Only a normal field can have global storage.");
    }
    std::string formulaSql;
    if (spec.fieldClass == FieldClass::calculated) {
      if (Status s = translateExpression(*r.base, spec.formula, formulaSql); !s.ok()) return s;
    }
    const BaseTableInfo base = *r.base;
    return change([&] { return insertField(base, spec, formulaSql); });
  }

  Status dropField(const DdlStatement& ddl) {
    Resolved r;
    if (Status s = resolve(ddl.table, r); !s.ok()) return s;
    const FieldInfo* f = r.base->field(ddl.field);
    if (!f) return fieldMissing(ddl.field, r.base->name);
    const FieldInfo field = *f;
    const std::string table = r.base->name;
    const std::int64_t baseId = r.base->id;
    // Calculation fields that use the field stay, answering "?" as the host's calculations do
    // when a field they use is gone; SQLite would refuse to drop a column a generated column uses.
    std::vector<FieldInfo> dependents;
    for (const auto& other : r.base->fields) {
      if (other.fieldClass == FieldClass::calculated && other.key != field.key && formulaUses(other.formula, field.name)) {
        dependents.push_back(other);
      }
    }
    return change([&] {
      for (auto it = dependents.rbegin(); it != dependents.rend(); ++it) {
        if (Status s = exec("ALTER TABLE " + quoteName(table) + " DROP COLUMN " + quoteName(it->name)); !s.ok()) return sqliteFailure(s.message);
      }
      for (const auto& calc : dependents) {
        if (Status s = exec("ALTER TABLE " + quoteName(table) + " ADD COLUMN " + quoteName(calc.name) + " " +
                            std::string(sqliteColumnType(calc.type)) + " GENERATED ALWAYS AS ('?') VIRTUAL");
            !s.ok()) {
          return sqliteFailure(s.message);
        }
      }
      if (Status s = exec("DROP INDEX IF EXISTS " + uniqueIndexName(field.key)); !s.ok()) return s;
      if (Status s = Stmt(db, "DELETE FROM ryxhost_file WHERE key = ?").bind(1, defaultKey(field.key)).run(); !s.ok()) return s;
      if (field.indexed) {
        if (Status s = exec("DROP INDEX " + indexName(field.key)); !s.ok()) return s;
      }
      if (Status s = exec("DROP TRIGGER " + insertTriggerName(baseId)); !s.ok()) return s;
      if (Status s = exec("DROP TRIGGER IF EXISTS " + updateTriggerName(baseId)); !s.ok()) return s;
      if (field.global) {
        if (Status s = exec("DROP TRIGGER " + globalTriggerName(field.key)); !s.ok()) return s;
      }
      if (Status s = exec("ALTER TABLE " + quoteName(table) + " DROP COLUMN " + quoteName(field.name)); !s.ok()) {
        return sqliteFailure(s.message);
      }
      if (Status s = Stmt(db, "DELETE FROM ryxhost_layout_fields WHERE field_key = ?").bind(1, field.key).run(); !s.ok()) return s;
      if (Status s = Stmt(db, "DELETE FROM ryxhost_fields WHERE key = ?").bind(1, field.key).run(); !s.ok()) return s;
      if (Status s = rebuildInsertTrigger(baseId); !s.ok()) return s;
      return Stmt(db, "UPDATE ryxhost_base_tables SET mod_count = mod_count + 1 WHERE id = ?").bind(1, baseId).run();
    });
  }

  Status setIndexed(const DdlStatement& ddl, bool indexed) {
    Resolved r;
    if (Status s = resolve(ddl.table, r); !s.ok()) return s;
    const FieldInfo* f = r.base->field(ddl.field);
    if (!f) return fieldMissing(ddl.field, r.base->name);
    if (f->indexed == indexed) return Status::success();
    if (f->global) return Status::failure(errors::kSqlError, "The global field " + quoteName(f->name) + " cannot be indexed.");
    const FieldInfo field = *f;
    const std::string table = r.base->name;
    return change([&] {
      std::string sql = indexed ? "CREATE INDEX " + indexName(field.key) + " ON " + quoteName(table) + " (" + quoteName(field.name) + ")"
                                : "DROP INDEX " + indexName(field.key);
      if (Status s = exec(sql); !s.ok()) return sqliteFailure(s.message);
      return Stmt(db, "UPDATE ryxhost_fields SET indexed = ?, mod_count = mod_count + 1 WHERE key = ?")
          .bind(1, std::int64_t{indexed}).bind(2, field.key).run();
    });
  }

  Status runDdl(const DdlStatement& ddl) {
    switch (ddl.kind) {
      case DdlStatement::Kind::createTable: return createTable(ddl);
      case DdlStatement::Kind::dropTable: return dropTable(ddl);
      case DdlStatement::Kind::addField: {
        // NOT NULL on a field added to a table is kept by nothing: SQLite cannot add such a
        // column to the records that exist.
        const ColumnDef& c = ddl.columns.front();
        if (Status s = addField(ddl.table, {c.name, c.type, c.global, FieldClass::normal, {}, c.repetitions}); !s.ok()) return s;
        if (!c.unique && c.defaultSql.empty()) return Status::success();
        Resolved r;
        if (Status s = resolve(ddl.table, r); !s.ok()) return s;
        std::int64_t baseId = r.base->id;
        return change([&] { return fieldOptions(baseId, c); });
      }
      case DdlStatement::Kind::setDefault:
      case DdlStatement::Kind::dropDefault: return setDefault(ddl);
      case DdlStatement::Kind::dropField: return dropField(ddl);
      case DdlStatement::Kind::createIndex: return setIndexed(ddl, true);
      case DdlStatement::Kind::dropIndex: return setIndexed(ddl, false);
    }
    return Status::success();
  }

  // A statement's key in the cache: its text, and the kinds of the values bound to it when
  // there are any. A statement without them is its own key, looked up as it is given: a
  // statement as long as a chain of many record ids is not copied to be looked up, nor held
  // twice while it runs.
  class CacheKey {
   public:
    CacheKey(std::string_view sql, const std::vector<Value>& parameters) : key_(sql) {
      if (parameters.empty()) return;
      withKinds_.reserve(sql.size() + 1 + parameters.size());
      withKinds_.assign(sql);
      withKinds_ += '\0';
      for (const Value& v : parameters) withKinds_ += static_cast<char>('a' + static_cast<int>(v.kind()));
      key_ = withKinds_;
    }
    CacheKey(const CacheKey&) = delete;
    CacheKey& operator=(const CacheKey&) = delete;
    std::string_view text() const { return key_; }

   private:
    std::string withKinds_;
    std::string_view key_;
  };

  // Whether the statement is a query already translated and kept: it reads by what it was
  // made of, and the file itself, so it runs without the model being checked.
  bool isKeptQuery(const CacheKey& key) const {
    const auto it = cache.find(key.text());
    return it != cache.end() && sqlite3_stmt_readonly(it->second.stmt) != 0;
  }

  // The prepared statement of a query or record change, translated once for the kinds of the
  // values bound to it (each "?" acts as its value written) and kept under `key`.
  Status prepare(std::string_view sql, const CacheKey& key, const std::vector<Value>& parameters, Cached*& out, bool& ranDdl) {
    ranDdl = false;
    std::vector<ValueKind> kinds;
    for (const Value& v : parameters) kinds.push_back(v.kind());
    if (auto it = cache.find(key.text()); it != cache.end()) {
      out = &it->second;
      return Status::success();
    }
    Translation t;
    if (Status s = translateStatement(*model, sql, kinds.empty() ? nullptr : &kinds, t); !s.ok()) return s;
    if (readOnly && t.kind != Translation::Kind::query) return readOnlyFailure();
    if (t.kind == Translation::Kind::ddl) {
      ranDdl = true;
      return runDdl(t.ddl);
    }
    return prepareTranslated(std::string(key.text()), t.sql, out);
  }

  // Prepares the translation `sql` and keeps it in the cache under `key`, with its columns'
  // kinds.
  Status prepareTranslated(std::string key, const std::string& sql, Cached*& out) {
    Cached cached;
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &cached.stmt, nullptr) !=
        SQLITE_OK) {
      Status failure = sqliteFailure(sqlite3_errmsg(db));
      sqlite3_finalize(cached.stmt);
      return failure;
    }
    for (int c = 0; c < sqlite3_column_count(cached.stmt); ++c) {
      cached.kinds.push_back(columnKindOf(sqlite3_column_decltype(cached.stmt, c)));
    }
    if (cache.size() >= kStatementCacheSize) clearCache();
    out = &cache.emplace(std::move(key), cached).first->second;
    return Status::success();
  }

  // The prepared statement of a chain of record ids (db/RecordIdChain.h): its ids in one
  // stretch, or read from a list. Each is kept under a key that no statement of the general
  // road has: none of those begins with "ids:" or "stretch:". `taken` is set when the chain's
  // statement translates so, and the statement then runs, or fails, on this road: what SQLite
  // refuses in it, it refuses in the words before the condition, which the statement as written
  // shares (and past a thousand terms SQLite would refuse the statement as written for its
  // depth before it read those words). Otherwise the statement runs as it was written.
  Status prepareChain(const RecordIdChain& chain, Cached*& out, bool& taken) {
    taken = false;
    const std::string key = (chain.isStretch ? "stretch:" : "ids:") + chain.statement;
    if (auto it = cache.find(key); it != cache.end()) {
      out = &it->second;
      taken = true;
      return Status::success();
    }
    Translation t;
    if (!translateStatement(*model, chain.statement, t).ok() || t.kind == Translation::Kind::ddl) return Status::success();
    if (readOnly && t.kind != Translation::Kind::query) return Status::success();
    if (!(chain.isStretch ? readStretchFromParameters(chain, &t.sql) : readIdsFromParameter(chain, &t.sql))) {
      return Status::success();
    }
    taken = true;
    return prepareTranslated(key, t.sql, out);
  }

  template <typename RowSink>
  Status execute(std::string_view sql, const std::vector<Value>& parameters, RowSink&& onRow) {
    std::lock_guard lock(mutex);
    // A statement translated now, or one that changes the file, is made from the file's model
    // as it stands, whatever another connection changed since it was read.
    const CacheKey key(sql, parameters);
    const bool kept = isKeptQuery(key);
    if (!kept) {
      if (Status s = followOtherConnections(); !s.ok()) return s;
    }
    Cached* cached = nullptr;
    bool ranDdl = false;
    RecordIdChain chain;
    bool chained = false;
    if (parameters.empty() && findRecordIdChain(sql, chain)) {
      if (Status s = prepareChain(chain, cached, chained); !s.ok()) return s;
    }
    if (chained) {
      sqlite3_stmt* stmt = cached->stmt;
      if (chain.isStretch) {
        sqlite3_bind_int64(stmt, 1, chain.lowest);
        sqlite3_bind_int64(stmt, 2, chain.highest);
      } else {
        sqlite3_bind_text(stmt, 1, chain.ids.data(), static_cast<int>(chain.ids.size()), SQLITE_STATIC);
      }
      return stepAll(stmt, cached->kinds, onRow);
    }
    if (Status s = prepare(sql, key, parameters, cached, ranDdl); !s.ok() || ranDdl) return s;
    sqlite3_stmt* stmt = cached->stmt;
    int wanted = sqlite3_bind_parameter_count(stmt);
    if (static_cast<int>(parameters.size()) < wanted) {
      return Status::failure(errors::kSqlError, "The statement has " + std::to_string(wanted) + " parameters, but " +
                                                    std::to_string(parameters.size()) + " values were given.");
    }
    for (int i = 0; i < wanted; ++i) bindValue(stmt, i + 1, parameters[static_cast<size_t>(i)]);
    if (!kept) return stepAll(stmt, cached->kinds, onRow);
    bool stale = false;
    Status result = stepAll(stmt, cached->kinds, onRow, &stale);
    if (!stale) return result;
    // Another connection changed a table or field since the kept statements were translated:
    // the model is read again and the statement translated anew (no longer kept, it is so once).
    clearCache();
    if (Status s = loadModel(); !s.ok()) return s;
    return execute(sql, parameters, onRow);
  }

  // Runs the statement, each row to `onRow`. With `stale`, the statement is a kept one, and it is
  // set, before any row is given, when the statement was made for a schema the file no longer
  // has: SQLite checks the schema's version as the statement starts, and a statement it had to
  // prepare again from its text (as translated for the fields as they were), or could not, is
  // stale. The check costs nothing more than the run.
  template <typename RowSink>
  Status stepAll(sqlite3_stmt* stmt, const std::vector<ColumnKind>& kinds, RowSink&& onRow, bool* stale = nullptr) {
    // The statement is kept for the next call: it is reset even when a row's reader throws.
    struct Reset {
      sqlite3_stmt* stmt;
      ~Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
      }
    } reset{stmt};
    int rc = sqlite3_step(stmt);
    if (stale && (sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 1) != 0 || (rc != SQLITE_ROW && rc != SQLITE_DONE))) {
      *stale = true;
      return Status::success();
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
      // A reader that answers a Status stops the statement with its failure.
      if constexpr (std::is_same_v<decltype(onRow(stmt, kinds)), Status>) {
        if (Status s = onRow(stmt, kinds); !s.ok()) return s;
      } else {
        onRow(stmt, kinds);
      }
    }
    return rc == SQLITE_DONE ? Status::success() : sqliteFailure(sqlite3_errmsg(db));
  }
};

StatementEffect statementEffect(std::string_view sql) {
  switch (statementKind(sql).value_or(Translation::Kind::query)) {
    case Translation::Kind::query: return StatementEffect::none;
    case Translation::Kind::change: return StatementEffect::records;
    case Translation::Kind::ddl: return StatementEffect::schema;
  }
  return StatementEffect::none;
}

File::File(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
File::~File() = default;

namespace {

// A file on disk as the host knows it: named after the file without its extension
// ("Orders2026.sqlite" is "Orders2026"), and its path "file:" and where it lies.
std::pair<std::string, std::string> diskNames(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return {std::filesystem::path(path).stem().string(), "file:" + (ec ? path : absolute.string())};
}

// The folder that holds the item at path, as the path names it.
std::string folderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace

std::unique_ptr<File> File::create(const std::string& path, const std::string& name, Status* status) {
  Status local;
  Status& st = status ? *status : local;
  std::error_code ec;
  if (!path.empty() && std::filesystem::exists(path, ec)) {
    st = Status::failure(errors::kUnableToCreateFile, "A file already exists at " + quoteName(path) + ".");
    return nullptr;
  }
  if (const std::string shared = path.empty() ? std::string() : sharedFolderRefusal(path, folderOf(path), "made");
      !shared.empty()) {
    st = Status::failure(errors::kUnableToCreateFile, shared);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  if (st = impl->connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); !st.ok()) {
    st.code = errors::kUnableToCreateFile;
    return nullptr;
  }
  // The file keeps the name and path it was made as; a file on disk is known by what it is.
  if (!path.empty()) impl->onDisk = diskNames(path);
  if (struct stat info {}; !path.empty() && ::stat(path.c_str(), &info) == 0) {
    impl->identity = std::make_pair(info.st_dev, info.st_ino);
  }
  const std::string fileName = impl->onDisk ? impl->onDisk->first : name.empty() ? "Untitled" : name;
  const std::string hostPath = impl->onDisk ? impl->onDisk->second : std::string();
  if (!path.empty()) impl->useWriteAheadLog();
  if (st = impl->exec("BEGIN"); st.ok()) {
    st = impl->initializeMetadata(fileName, hostPath);
    if (st.ok()) {
      st = impl->exec("COMMIT");
    } else {
      impl->exec("ROLLBACK");
    }
  }
  if (st.ok()) st = impl->loadModel();
  if (st.ok()) st = impl->createCatalogViews();
  if (!st.ok()) {
    st.code = errors::kUnableToCreateFile;
    return nullptr;
  }
  return std::unique_ptr<File>(new File(std::move(impl)));
}

namespace {

// The file at path as SQLite's URI of a file that no one changes while it is open: read so, it
// takes no locks and makes no journal or log files beside it. Only a file with no journal or log
// of its own beside it, which may hold changes not yet in the file, is read so.
std::optional<std::string> immutableUri(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* beside : {"-wal", "-journal"}) {
    if (fs::exists(path + beside, ec) || ec) return std::nullopt;
  }
  const std::string absolute = fs::absolute(path, ec).string();
  if (ec) return std::nullopt;
  std::string uri = "file://";
  for (char c : absolute) {
    if (c == '%' || c == '?' || c == '#') {
      constexpr char kHex[] = "0123456789abcdef";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

// Why the item SQLite would keep beside the file at `file` (its write-ahead log, the log's
// shared memory, the rollback journal) must not be opened: SQLite writes into what stands at
// those names, and empties the shared memory's file, so each must be a plain file of this
// user's with that name alone, or missing. Empty when none is in the way.
std::string besideItemInTheWay(const std::string& file, const std::string& path) {
  for (const char* beside : {"-wal", "-shm", "-journal"}) {
    struct stat info {};
    const std::string item = file + beside;
    if (::lstat(item.c_str(), &info) != 0) continue;
    const char* what = S_ISLNK(info.st_mode)    ? "is a symbolic link"
                       : S_ISDIR(info.st_mode)  ? "is a folder"
                       : !S_ISREG(info.st_mode) ? "is no plain file"
                       : info.st_uid != ::geteuid() ? "belongs to another user"
                       : info.st_nlink != 1     ? "is a second name of another file"
                                                : nullptr;
    if (what)
      return "The file " + quoteName(path) + " cannot be opened: " + quoteName(item) +
             ", where it keeps its changes, " + what + "; move it away and open the file again.";
  }
  return {};
}

// Why the file at `path`, which is `file` where a link leads, must not be opened: it has more
// than one name, which two processes could open apart, each keeping its changes beside the name
// it used, so that the changes of one are lost to the other; others may change its folder; or
// something stands where its changes go. Empty when nothing is in the way.
std::string refusalToOpen(const std::string& path, const std::string& file) {
  if (struct stat info {}; ::stat(file.c_str(), &info) == 0 && info.st_nlink > 1) {
    return "The file " + quoteName(path) + " cannot be opened: it has " + std::to_string(info.st_nlink) +
           " names (hard links), and changes made through one name could be lost through another; remove its "
           "other names, or open a copy of it.";
  }
  if (std::string shared = sharedFolderRefusal(path, folderOf(file), "opened"); !shared.empty()) return shared;
  return besideItemInTheWay(file, path);
}

}  // namespace

namespace {

// The file at `path` as it is judged before SQLite opens it, once nothing is found in the way.
struct JudgedFile {
  std::string file;  // where links lead
  FileIdentity identity;
  // The file and its folder may be written: SQLite makes its journal beside the file a link
  // leads to, so that folder is the one asked.
  bool writable = false;
};

// Judges the file at `path` as open does: 100 when there is no plain file there, 802 when
// something is in the way (refusalToOpen).
Status judgeFile(const std::string& path, JudgedFile* judged) {
  namespace fs = std::filesystem;
  struct stat info {};
  const bool there = !path.empty() && ::stat(path.c_str(), &info) == 0;
  if (!there || !S_ISREG(info.st_mode)) {
    return Status::failure(errors::kFileMissing, !there                   ? "There is no file at " + quoteName(path) + "."
                                                 : S_ISDIR(info.st_mode) ? "There is a folder at " + quoteName(path) + ", not a file."
                                                                         : "There is " + kindOfItem(info.st_mode) + " at " +
                                                                               quoteName(path) + ", not a plain file.");
  }
  judged->identity = std::make_pair(info.st_dev, info.st_ino);
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  judged->file = ec ? path : target.string();
  if (const std::string refusal = refusalToOpen(path, judged->file); !refusal.empty())
    return Status::failure(errors::kUnableToOpenFile, refusal);
  const std::string folder = fs::path(judged->file).parent_path().string();
  judged->writable = ::access(judged->file.c_str(), W_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
  return Status::success();
}

// Connects to the judged file at `path`, and to no other put in its place meanwhile: for writing,
// or, when `readOnly`, read-only (as a file no one changes, with no locks and nothing made beside
// it, where it has no journal or log of its own). What SQLite refuses to open (see
// guardSqliteOpens) was put there after the judging: the look, taken again, names it.
Status connectJudged(const std::string& path, const JudgedFile& judged, bool readOnly, sqlite3** db) {
  Status connected =
      connectSqlite(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                    readOnly ? immutableUri(judged.file).value_or(std::string()) : std::string(), judged.identity, db);
  if (!connected.ok()) {
    if (const std::string refusal = refusalToOpen(path, judged.file); !refusal.empty()) connected.message = refusal;
  }
  return connected;
}

}  // namespace

std::unique_ptr<File> File::open(const std::string& path, Status* status) {
  Status local;
  Status& st = status ? *status : local;
  JudgedFile judged;
  if (st = judgeFile(path, &judged); !st.ok()) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->onDisk = diskNames(path);
  impl->identity = judged.identity;
  // A file that cannot be written opens read-only, as the host opens it, and so does one in a
  // folder where no journal can be made beside it, which SQLite needs to change it.
  impl->readOnly = !judged.writable;
  if (st = connectJudged(path, judged, impl->readOnly, &impl->db); !st.ok()) return nullptr;
  if (st = impl->configure(); !st.ok()) return nullptr;
  {
    Stmt format(impl->db, "SELECT value FROM ryxhost_file WHERE key = 'format'");
    const int rc = format.step();
    // An error that says nothing of what the file holds is told as it is.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_ERROR && rc != SQLITE_NOTADB) {
      st = Status::failure(errors::kUnableToOpenFile, "The file " + quoteName(path) + " cannot be opened: " + sqlite3_errstr(rc) + ".");
      if (const std::string refusal = refusalToOpen(path, judged.file); !refusal.empty()) st.message = refusal;
      return nullptr;
    }
    if (rc != SQLITE_ROW || format.text(0) != kFormatVersion) {
      st = Status::failure(errors::kFileNotHostFile, "The file " + quoteName(path) + " is not a file of this host.");
      return nullptr;
    }
  }
  // A file system mounted read-only lets the file be opened for writing, and writes nothing.
  if (sqlite3_db_readonly(impl->db, "main") == 1) impl->readOnly = true;
  if (!impl->readOnly) {
    impl->useWriteAheadLog();
    // Files from before ROWMODID was kept get its table; their records count from 0.
    if (st = impl->exec(kRecordModsSchema); !st.ok()) return nullptr;
    // Files made before the index get it when they can be written; the index only speeds the
    // catalogs, so a file that cannot take it now (busy in another process) answers the same
    // without it.
    impl->exec(kFieldsByBaseIndex);
    impl->exec(kFieldCatalogIndex);
  } else if (!impl->hasTable("ryxhost_record_mods")) {
    // Nothing can change in a read-only file: every record of one from before ROWMODID was
    // kept counts 0.
    if (st = impl->exec(kNoRecordMods); !st.ok()) return nullptr;
  }
  if (st = impl->loadModel(); !st.ok()) return nullptr;
  if (st = impl->createCatalogViews(); !st.ok()) return nullptr;
  return std::unique_ptr<File>(new File(std::move(impl)));
}

namespace {

sqlite3_vfs* unixVfs = nullptr;

int openMakingNothing(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  if (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) flags &= ~SQLITE_OPEN_CREATE;
  return unixVfs->xOpen(unixVfs, name, file, flags, outFlags);
}

// The name of SQLite's unix VFS as a check uses it: a write-ahead log or a rollback journal that
// is not there is not made, but answered as missing, so that a file whose log another run folds
// in and removes while the check waits is not given a new one.
const char* vfsMakingNothing() {
  static const char* const name = [] () -> const char* {
    static sqlite3_vfs vfs;
    unixVfs = sqlite3_vfs_find("unix");
    if (!unixVfs) return nullptr;
    vfs = *unixVfs;  // the unix VFS's own data stays, which its methods read
    vfs.pNext = nullptr;
    vfs.zName = "ryxhost-check";
    vfs.xOpen = openMakingNothing;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
  }();
  return name;
}

// How a check reads a file with a write-ahead log beside it.
enum class LogReading {
  // With its index in this process's memory, taking the file for itself at once or not at all.
  InPlace,
  // The same, waiting for another run to let go of the file as a run waits.
  InPlaceWaiting,
  // Through the index a run that has the file open keeps beside it, waiting as a run waits.
  ThroughTheRunsIndex,
};

// Connects to the judged file at `path`, which has a write-ahead log beside it, to read the file
// with its log without making or changing anything beside them. In place, the connection is
// for writing (the lock that keeps the log's index in memory, rather than in a shared file
// beside it, needs a descriptor that may write), but in exclusive locking mode from before the
// first read, writing nothing (query_only), and neither folding the log into the file nor
// removing it as it closes. Through a run's index, it is read-only, as one more reader of the
// index that run keeps beside the file.
Status connectWithLog(const std::string& path, const JudgedFile& judged, LogReading how, sqlite3** db) {
  const bool inPlace = how != LogReading::ThroughTheRunsIndex;
  Status connected = connectSqlite(path, inPlace ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, std::string(),
                                   judged.identity, db, vfsMakingNothing());
  if (!connected.ok()) {
    if (const std::string refusal = refusalToOpen(path, judged.file); !refusal.empty()) connected.message = refusal;
    return connected;
  }
  sqlite3_busy_timeout(*db, how == LogReading::InPlace ? 0 : kBusyTimeoutMilliseconds);
  if (inPlace) {
    sqlite3_db_config(*db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_exec(*db, "PRAGMA query_only = 1; PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      connected = Status::failure(errors::kUnableToOpenFile, "The file " + quoteName(path) + " cannot be opened: " + sqlite3_errmsg(*db) + ".");
      sqlite3_close_v2(*db);
      *db = nullptr;
    }
  }
  return connected;
}

bool besideTheFile(const std::string& file, const char* suffix) {
  std::error_code ec;
  return std::filesystem::exists(file + suffix, ec) || ec;
}

}  // namespace

sqlite3* openForCheck(const std::string& path, Status* status, bool* logUnread) {
  if (logUnread) *logUnread = false;
  JudgedFile judged;
  if (*status = judgeFile(path, &judged); !status->ok()) return nullptr;
  // A file another run holds is read through that run's index, where it keeps one beside the
  // file; else the check waits for the file as a run waits. A log another run folds in and
  // removes meanwhile leaves the file whole without it: it is read once more, as a file alone.
  LogReading how = LogReading::InPlace;
  constexpr int kMostReadings = 4;
  for (int reading = 0; reading < kMostReadings; ++reading) {
    const bool withLog = besideTheFile(judged.file, "-wal");
    if (withLog && how != LogReading::ThroughTheRunsIndex && ::access(judged.file.c_str(), W_OK) != 0) {
      *status = Status::failure(errors::kUnableToOpenFile,
                                "The file " + quoteName(path) +
                                    " has a write-ahead log beside it, with changes not yet in the file, which can be "
                                    "read where it stands without making or changing anything beside it only when the "
                                    "file may be written.");
      if (logUnread) *logUnread = true;
      return nullptr;
    }
    sqlite3* db = nullptr;
    if (withLog) {
      *status = connectWithLog(path, judged, how, &db);
    } else if (*status = connectJudged(path, judged, true, &db); status->ok()) {
      sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    }
    if (!status->ok()) return nullptr;
    int rc = SQLITE_OK;
    {
      Stmt format(db, "SELECT value FROM ryxhost_file WHERE key = 'format'");
      rc = format.step();
      if (rc == SQLITE_ROW && format.text(0) != kFormatVersion) rc = SQLITE_DONE;
    }
    // A fault that stops the schema's reading is the check's to find; a file that is no database
    // at all is told as SQLite tells it.
    if (rc == SQLITE_ROW || (rc & 0xff) == SQLITE_CORRUPT) {
      if (installSqlFunctions(db)) return db;
      *status = Status::failure(errors::kSqlError, "The host's SQL functions cannot be installed.");
    } else if (rc == SQLITE_DONE || rc == SQLITE_ERROR) {
      *status = Status::failure(errors::kFileNotHostFile, "The file " + quoteName(path) + " is not a file of this host.");
    } else if (withLog && how == LogReading::InPlace && (rc & 0xff) == SQLITE_BUSY) {
      sqlite3_close_v2(db);
      how = besideTheFile(judged.file, "-shm") ? LogReading::ThroughTheRunsIndex : LogReading::InPlaceWaiting;
      continue;
    } else if (withLog && (rc & 0xff) == SQLITE_CANTOPEN && !besideTheFile(judged.file, "-wal")) {
      sqlite3_close_v2(db);
      how = LogReading::InPlace;
      continue;
    } else if ((rc & 0xff) == SQLITE_BUSY) {
      *status = Status::failure(errors::kUnableToOpenFile,
                                "The file " + quoteName(path) +
                                    " is held by another run for longer than a run waits for it; check it again once "
                                    "that run has let it go.");
    } else {
      *status = Status::failure(errors::kUnableToOpenFile, sqlite3_errstr(rc));
      if (const std::string refusal = refusalToOpen(path, judged.file); !refusal.empty()) status->message = refusal;
    }
    sqlite3_close_v2(db);
    return nullptr;
  }
  *status = Status::failure(errors::kUnableToOpenFile,
                            "The file " + quoteName(path) + " changed with other runs each time it was read; check it again.");
  return nullptr;
}

bool File::sameFileAs(const File& other) const {
  // Set as the file is opened and never changed: no lock is needed.
  return this == &other || (impl_->identity && impl_->identity == other.impl_->identity);
}

std::string File::name() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->model->fileName;
}

std::string File::path() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->model->filePath;
}

Status File::setName(std::string_view name) {
  std::lock_guard lock(impl_->mutex);
  if (name.empty()) return nameNotValid("a file", name);
  if (impl_->onDisk) {
    return Status::failure(errors::kNameNotValid, "The file " + quoteName(impl_->model->fileName) +
                                                      " is named after its file on disk: it cannot be named " + quoteName(name) + ".");
  }
  return impl_->change([&] {
    if (Status s = impl_->setFileValue("name", name); !s.ok()) return s;
    return impl_->createTablesCatalog(name);
  });
}

Model File::model() const {
  std::lock_guard lock(impl_->mutex);
  impl_->followOtherConnections();
  return *impl_->model;
}

Window File::window() const {
  std::lock_guard lock(impl_->mutex);
  impl_->followOtherConnections();
  return impl_->model->window;
}

Status File::setWindow(const Window& window) {
  std::lock_guard lock(impl_->mutex);
  if (Status s = impl_->followOtherConnections(); !s.ok()) return s;
  std::int64_t layoutId = 0;
  if (!window.layout.empty()) {
    const LayoutInfo* l = impl_->model->layout(window.layout);
    if (!l) return Status::failure(errors::kLayoutMissing, "The layout named " + quoteName(window.layout) + " does not exist.");
    layoutId = l->id;
  }
  return impl_->change([&] {
    if (Status s = impl_->setFileValue("window_layout", std::to_string(layoutId)); !s.ok()) return s;
    return impl_->setFileValue("window_record", std::to_string(window.recordId));
  });
}

Status File::addOccurrence(std::string_view name, std::string_view baseTable) {
  std::lock_guard lock(impl_->mutex);
  if (Status s = impl_->followOtherConnections(); !s.ok()) return s;
  if (name.empty() || isReservedTableName(name)) return nameNotValid("a table occurrence", name);
  if (impl_->model->occurrence(name)) return nameExists("table occurrence", name);
  const BaseTableInfo* base = impl_->model->baseTable(baseTable);
  if (!base) return tableMissing(baseTable);
  std::int64_t baseId = base->id;
  return impl_->change([&] {
    std::int64_t id = impl_->nextCounter("next_occurrence_id");
    return Stmt(impl_->db, "INSERT INTO ryxhost_occurrences (id, name, base_id) VALUES (?, ?, ?)")
        .bind(1, id).bind(2, name).bind(3, baseId).run();
  });
}

Status File::addField(std::string_view occurrence, const FieldSpec& field) {
  std::lock_guard lock(impl_->mutex);
  if (Status s = impl_->followOtherConnections(); !s.ok()) return s;
  return impl_->addField(occurrence, field);
}

Status File::addLayout(std::string_view name, std::string_view occurrence, const std::vector<std::string>& fields) {
  std::lock_guard lock(impl_->mutex);
  if (Status s = impl_->followOtherConnections(); !s.ok()) return s;
  const Model& m = *impl_->model;
  if (name.empty()) return nameNotValid("a layout", name);
  const OccurrenceInfo* own = m.occurrence(occurrence);
  if (!own) return tableMissing(occurrence);
  std::vector<LayoutField> placed;
  for (const auto& qualified : fields) {
    size_t sep = qualified.find("::");
    std::string occurrenceName = sep == std::string::npos ? own->name : qualified.substr(0, sep);
    std::string fieldName = sep == std::string::npos ? qualified : qualified.substr(sep + 2);
    const OccurrenceInfo* o = m.occurrence(occurrenceName);
    if (!o) return tableMissing(occurrenceName);
    const FieldInfo* f = m.baseTableOf(*o)->field(fieldName);
    if (!f) return fieldMissing(fieldName, o->name);
    placed.push_back({o->id, f->key});
  }
  std::int64_t occurrenceId = own->id;
  return impl_->change([&] {
    std::int64_t id = impl_->nextCounter("next_layout_id");
    if (Status s = Stmt(impl_->db, "INSERT INTO ryxhost_layouts (id, name, occurrence_id) VALUES (?, ?, ?)")
                       .bind(1, id).bind(2, name).bind(3, occurrenceId).run();
        !s.ok()) {
      return s;
    }
    for (size_t i = 0; i < placed.size(); ++i) {
      Stmt s(impl_->db, "INSERT INTO ryxhost_layout_fields (layout_id, position, occurrence_id, field_key) VALUES (?, ?, ?, ?)");
      s.bind(1, id).bind(2, static_cast<std::int64_t>(i)).bind(3, placed[i].occurrenceId).bind(4, placed[i].fieldKey);
      if (Status st = s.run(); !st.ok()) return st;
    }
    return Status::success();
  });
}

Status File::executeSQL(std::string_view sql, const std::vector<Value>& parameters, std::vector<Row>* rows) {
  if (!rows) return Status::failure(errors::kSqlError, "No place for the result was given.");
  rows->clear();
  Status s = impl_->execute(sql, parameters, [&](sqlite3_stmt* stmt, const std::vector<ColumnKind>& kinds) {
    Row row;
    row.reserve(kinds.size());
    for (size_t c = 0; c < kinds.size(); ++c) row.push_back(cellValue(stmt, static_cast<int>(c), kinds[c]));
    rows->push_back(std::move(row));
  });
  if (!s.ok()) rows->clear();
  return s;
}

Status File::executeSQL(std::string_view sql, const std::vector<Value>& parameters, CellSink& cells) {
  std::string_view text;
  Value value;  // the cell that is no text, read over the one before
  return impl_->execute(sql, parameters, [&](sqlite3_stmt* stmt, const std::vector<ColumnKind>& kinds) {
    cells.beginRow(kinds.size());
    for (size_t c = 0; c < kinds.size(); ++c) {
      if (readCell(stmt, static_cast<int>(c), kinds[c], &text, &value))
        cells.text(text);
      else
        cells.value(value);
    }
  });
}

Status File::executeSQLText(std::string_view sql, const std::vector<Value>& parameters, std::string_view columnSeparator,
                            std::string_view rowSeparator, std::string* text, size_t maxTextCharacters) {
  if (!text) return Status::failure(errors::kSqlError, "No place for the result was given.");
  text->clear();
  bool first = true;
  size_t counted = 0;  // the bytes whose characters `characters` counts
  size_t characters = 0;
  Status s = impl_->execute(sql, parameters, [&](sqlite3_stmt* stmt, const std::vector<ColumnKind>& kinds) {
    if (!first) text->append(rowSeparator);
    first = false;
    for (size_t c = 0; c < kinds.size(); ++c) {
      if (c > 0) text->append(columnSeparator);
      appendCellText(stmt, static_cast<int>(c), kinds[c], *text);
    }
    // Characters are counted only once the bytes alone no longer tell, and each byte once.
    if (text->size() > maxTextCharacters) {
      characters += characterCount(std::string_view(*text).substr(counted));
      counted = text->size();
      if (characters > maxTextCharacters) return textTooLong(maxTextCharacters);
    }
    return Status::success();
  });
  if (!s.ok()) text->clear();
  return s;
}

namespace {

// The record a window shows, as the host shows it once a record may have been removed: the one
// it showed while it is there, else the next of its table, past the last the one before, and
// none (0) in a table left empty. A window without a layout, or one whose table cannot be read,
// keeps its record.
std::int64_t shownRecord(File& file, const Model& model, const Window& window) {
  const LayoutInfo* layout = model.layout(window.layout);
  const OccurrenceInfo* occurrence = layout ? model.occurrenceById(layout->occurrenceId) : nullptr;
  if (!occurrence) return window.recordId;
  const std::string from = " FROM " + quoteName(occurrence->name);
  const auto first = [&](const std::string& sql, const std::vector<Value>& parameters) -> std::optional<std::int64_t> {
    std::vector<Row> rows;
    if (!file.executeSQL(sql, parameters, &rows).ok() || rows.empty() || rows.front().empty() ||
        rows.front().front().isEmpty())
      return std::nullopt;
    const std::string text = rows.front().front().asText();
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
  };
  if (const auto next = first("SELECT MIN(ROWID)" + from + " WHERE ROWID >= ?", {Value::number(window.recordId)}))
    return *next;
  return first("SELECT MAX(ROWID)" + from, {}).value_or(0);
}

}  // namespace

Status File::evaluate(std::string_view calculation, Value* result, const EvalOptions& options) {
  if (!result) return Status::failure(errors::kSqlError, "No place for the result was given.");
  std::shared_ptr<const Model> model;
  Window window;
  LocalClock clock;
  {
    std::lock_guard lock(impl_->mutex);
    model = impl_->model;
    window = options.window ? *options.window : model->window;
    clock = impl_->clock;
  }
  EvalEnvironment env{*model, window, options.functions, {}, {}, {}, options.openFileNames};
  env.maxTextCharacters = options.maxTextCharacters;
  env.executeSQL = [this, most = options.maxTextCharacters](std::string_view sql, const std::vector<Value>& arguments,
                                                            std::string_view columnSeparator, std::string_view rowSeparator,
                                                            std::string* text) {
    return executeSQLText(sql, arguments, columnSeparator, rowSeparator, text, most);
  };
  // The window's record of its own base table; a global field has one value in every record.
  const Model& snapshot = *model;
  // Read each time a calculation asks: a plug-in function it calls may remove the record.
  env.shownRecordId = [this, &snapshot, &window] { return shownRecord(*this, snapshot, window); };
  env.readField = [this, &snapshot, &window, &env](const OccurrenceInfo& occurrence, const FieldInfo& field, Value& value) {
    value = Value();
    const LayoutInfo* layout = snapshot.layout(window.layout);
    const OccurrenceInfo* own = layout ? snapshot.occurrenceById(layout->occurrenceId) : nullptr;
    bool sameTable = own && own->baseTableId == occurrence.baseTableId;
    if (!sameTable && !field.global) return Status::success();
    std::string from = " FROM " + quoteName(occurrence.name);
    std::string sql = "SELECT " + quoteName(field.name) + from + " WHERE ROWID = " +
                      (sameTable ? "?" : "(SELECT MIN(ROWID)" + from + ")");
    std::vector<Row> rows;
    std::vector<Value> parameters;
    if (sameTable) parameters.push_back(Value::number(env.shownRecordId()));
    if (Status s = executeSQL(sql, parameters, &rows); !s.ok()) return s;
    if (!rows.empty() && !rows.front().empty()) value = rows.front().front();
    return Status::success();
  };
  if (clock) env.now = clock;
  // The model is a snapshot and the lock is free: a plug-in function may use this file again.
  return evaluateCalculation(calculation, env, *result);
}

void File::setClock(LocalClock clock) {
  std::lock_guard lock(impl_->mutex);
  impl_->clock = std::move(clock);
}

}  // namespace hostdb
