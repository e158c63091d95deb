// The host engine over the database files: file choice, value conversion and the plug-in's
// registered functions as the evaluator's external functions.
#include "sdk/SqliteEngine.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "db/ExternalFunctions.h"
#include "db/Solution.h"
#include "sdk/HostControl.h"
#include "sdk/HostInternal.h"

namespace ryxhost {
namespace {

using hostdb::Status;
namespace errors = hostdb::errors;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

constexpr std::size_t kKeptTextBuffer = std::size_t{8} << 20;

std::string& threadTextBuffer() {
  thread_local std::string buffer;
  return buffer;
}

std::string separatorText(char16_t unit) {
  if (unit < 0x80) return std::string(1, static_cast<char>(unit));
  return utf8FromUTF16(std::u16string(1, unit));
}

// The functions the plug-ins registered, called with the environment of the calculation that
// calls them. An exception a callback lets out goes on to the caller, as from callFunction.
class RegisteredFunctions final : public hostdb::ExternalFunctions {
 public:
  explicit RegisteredFunctions(const fmx::ExprEnv& environment) : environment_(environment) {}

  std::optional<hostdb::ExternalFunctionInfo> find(std::string_view name) const override {
    std::optional<RegisteredFunction> function =
        registeredFunction(utf16FromUTF8(std::string(name)));
    if (!function) return std::nullopt;
    return hostdb::ExternalFunctionInfo{function->minArgs, function->maxArgs};
  }

  int call(std::string_view name, const std::vector<hostdb::Value>& args,
           hostdb::Value& result) override {
    std::vector<HostValue> parameters;
    parameters.reserve(args.size());
    for (const hostdb::Value& arg : args) parameters.push_back(hostValue(arg));
    std::shared_ptr<const UTF8Text> utf8Result;
    FunctionCall call =
        detail::callFunctionKeepingUTF8(environment_, utf16FromUTF8(std::string(name)), parameters,
                                        &utf8Result);
    // A text the plug-in handed on from the database goes back as the database gave it (an
    // empty one, as every empty value, as no value).
    result = utf8Result && !utf8Result->bytes.empty() ? hostdb::Value::text(utf8Result->bytes)
                                                      : databaseValue(call.result);
    return call.error;
  }

 private:
  const fmx::ExprEnv& environment_;
};

// The request's environment, or one of its session when the engine was called directly.
class Environment {
 public:
  Environment(const fmx::ExprEnv* given, fmx::ptrtype sessionId) : given_(given) {
    if (!given_) own_ = newEnvironment(sessionId);
  }
  const fmx::ExprEnv& get() const { return given_ ? *given_ : *own_; }

 private:
  const fmx::ExprEnv* given_;
  Owned<fmx::ExprEnv> own_;
};

}  // namespace

hostdb::Value databaseValue(const HostValue& value) {
  if (value.empty) return {};
  const HostDateTime& d = value.dateTime;
  switch (value.type) {
    case fmx::Data::kText:
      return hostdb::Value::text(utf8FromUTF16(value.text));
    case fmx::Data::kNumber: {
      if (auto exact = hostdb::Value::numberFromText(value.digits)) return *exact;
      return hostdb::Value::number(value.number);
    }
    case fmx::Data::kBoolean:
      return hostdb::Value::number(std::int64_t{value.number != 0});
    case fmx::Data::kDate:
      return hostdb::Value::date({d.year, d.month, d.day});
    case fmx::Data::kTime:
      return hostdb::Value::time({d.hour, d.minute, d.second, d.microsecond});
    case fmx::Data::kTimestamp:
      return hostdb::Value::timestamp(
          {{d.year, d.month, d.day}, {d.hour, d.minute, d.second, d.microsecond}});
    case fmx::Data::kContainer: {
      const BinaryStream* data = nullptr;
      for (const BinaryStream& stream : value.binary) {
        if (stream.type == "FILE") {
          data = &stream;
          break;
        }
        if (!data && stream.type != "FNAM" && stream.type != "SIZE") data = &stream;
      }
      std::string bytes =
          data ? std::string(data->bytes.begin(), data->bytes.end()) : std::string();
      return hostdb::Value::binary(utf8FromUTF16(value.asText()), std::move(bytes));
    }
    default:
      return {};
  }
}

namespace {

// hostValue() of a text, made in `to`, a value that is still invalid and empty: the text is
// widened straight into it, with no value between.
void setHostText(std::string_view utf8, HostValue& to) {
  to.type = fmx::Data::kText;
  appendUTF16FromUTF8(utf8, &to.text);
  to.empty = to.text.empty();
}

// hostValue() made in `to`, a value that is still invalid and empty.
void setHostValue(const hostdb::Value& from, HostValue& to) {
  switch (from.kind()) {
    case hostdb::ValueKind::empty:
      to.type = fmx::Data::kText;
      return;
    case hostdb::ValueKind::text:
      setHostText(from.textPart(), to);
      return;
    case hostdb::ValueKind::number:
      to = HostValue::fromDigits(from.textPart());
      return;
    case hostdb::ValueKind::date: {
      const hostdb::Date d = from.asDate();
      to = HostValue::fromDate(d.year, d.month, d.day);
      return;
    }
    case hostdb::ValueKind::time: {
      const hostdb::Time t = from.asTime();
      to = HostValue::fromTime(t.hour, t.minute, t.second, t.microsecond);
      return;
    }
    case hostdb::ValueKind::timestamp: {
      const hostdb::Timestamp ts = from.asTimestamp();
      to = HostValue::fromTimestamp(ts.date.year, ts.date.month, ts.date.day, ts.time.hour,
                                    ts.time.minute, ts.time.second, ts.time.microsecond);
      return;
    }
    case hostdb::ValueKind::binary:
      to = HostValue::fromContainer(
          utf16FromUTF8(from.textPart()),
          std::vector<std::uint8_t>(from.bytes().begin(), from.bytes().end()));
      return;
  }
  to.type = fmx::Data::kText;
}

// A query's cells made in the request's row sink as the file reads them.
class SinkCells final : public hostdb::CellSink {
 public:
  explicit SinkCells(SQLRowSink& sink) : sink_(sink) {}
  void beginRow(std::size_t columns) override { sink_.addRow(columns); }
  void text(std::string_view utf8) override { setHostText(utf8, sink_.addValue()); }
  void value(const hostdb::Value& value) override { setHostValue(value, sink_.addValue()); }

 private:
  SQLRowSink& sink_;
};

}  // namespace

HostValue hostValue(const hostdb::Value& value) {
  HostValue result;
  setHostValue(value, result);
  return result;
}

Status SqliteEngine::addFile(std::shared_ptr<hostdb::File> file) {
  if (!file) return Status::failure(errors::kFileMissing, "No file was given.");
  const std::string name = file->name();
  std::lock_guard lock(mutex_);
  for (const auto& open : files_) {
    if (sameName(open->name(), name)) {
      return Status::failure(errors::kNameExists,
                             "A file named " + quoted(name) + " is open already.");
    }
  }
  // Two openings of one file would be two models of it, each blind to the other's changes.
  for (const auto& open : files_) {
    if (open->sameFileAs(*file)) {
      return Status::failure(errors::kUnableToOpenFile,
                             "The file " + quoted(open->name()) + " is open already.");
    }
  }
  files_.push_back(std::move(file));
  return Status::success();
}

Status SqliteEngine::closeFile(std::string_view name) {
  std::lock_guard lock(mutex_);
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (sameName((*it)->name(), name)) {
      files_.erase(it);
      return Status::success();
    }
  }
  return Status::failure(errors::kFileMissing, "No file named " + quoted(name) + " is open.");
}

Status SqliteEngine::setFrontFile(std::string_view name) {
  std::lock_guard lock(mutex_);
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (sameName((*it)->name(), name)) {
      std::shared_ptr<hostdb::File> front = std::move(*it);
      files_.erase(it);
      files_.insert(files_.begin(), std::move(front));
      return Status::success();
    }
  }
  return Status::failure(errors::kFileMissing, "No file named " + quoted(name) + " is open.");
}

std::shared_ptr<hostdb::File> SqliteEngine::file(std::string_view name) const {
  std::shared_ptr<hostdb::File> found;
  find(name, &found);
  return found;
}

std::vector<std::string> SqliteEngine::fileNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& open : files_) names.push_back(open->name());
  return names;
}

Status SqliteEngine::find(std::string_view name, std::shared_ptr<hostdb::File>* file) const {
  // Names are read outside the engine's lock: a file busy with a long statement holds up
  // only the requests that need it.
  std::vector<std::shared_ptr<hostdb::File>> open;
  {
    std::lock_guard lock(mutex_);
    if (name.empty()) {
      if (files_.empty()) return Status::failure(errors::kFileMissing, "No file is open.");
      *file = files_.front();
      return Status::success();
    }
    open = files_;
  }
  for (auto& candidate : open) {
    if (sameName(candidate->name(), name)) {
      *file = std::move(candidate);
      return Status::success();
    }
  }
  return Status::failure(errors::kFileMissing, "No file named " + quoted(name) + " is open.");
}

void SqliteEngine::refuseChangesWhileClosing() {
  std::lock_guard lock(mutex_);
  closing_ = true;
}

SqliteEngine::RefusedChanges SqliteEngine::refusedChanges() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

// While the host closes, a statement that would change the file is counted and not run.
Status SqliteEngine::refuseWhileClosing(const hostdb::File& file, std::string_view sql) {
  {
    std::lock_guard lock(mutex_);
    if (!closing_) return Status::success();
  }
  const hostdb::StatementEffect effect = hostdb::statementEffect(sql);
  if (effect == hostdb::StatementEffect::none) return Status::success();
  std::lock_guard lock(mutex_);
  ++(effect == hostdb::StatementEffect::schema ? refused_.schema : refused_.records);
  return Status::failure(errors::kFileClosing,
                         "The file " + quoted(file.name()) + " is in the process of being closed.");
}

SQLAnswer SqliteEngine::executeSQL(const SQLRequest& request) {
  SQLAnswer answer;
  std::shared_ptr<hostdb::File> target;
  Status status = find(utf8FromUTF16(request.fileName), &target);
  // The statement's one UTF-8 copy, for the closing check and the run, gone with the call: a
  // statement may name a hundred thousand records.
  std::string sql;
  if (status.ok()) {
    sql = utf8FromUTF16(request.statement);
    status = refuseWhileClosing(*target, sql);
  }
  if (status.ok()) {
    std::vector<hostdb::Value> parameters;
    parameters.reserve(request.parameters.size());
    for (const HostValue& parameter : request.parameters)
      parameters.push_back(databaseValue(parameter));
    if (request.textResult) {
      // The UTF-8 text is only a step on the way: its buffer stays with the thread, so that a
      // large result is not grown and first touched anew on every call. Taken out while in
      // use, so a call that came back in on this thread would simply start its own.
      std::string text = std::move(threadTextBuffer());
      text.clear();
      status = target->executeSQLText(sql, parameters, separatorText(request.columnSeparator),
                                      separatorText(request.rowSeparator), &text);
      if (status.ok() && request.utf8TextResult) {
        // Handed on as it is: the SDK widens it only where a plug-in reads its units.
        answer.textUTF8 = std::move(text);
      } else {
        if (status.ok()) {
          answer.text = takeLargeText(text.size());
          appendUTF16FromUTF8(text, &*answer.text);
        }
        if (text.capacity() <= kKeptTextBuffer) threadTextBuffer() = std::move(text);
      }
    } else if (request.rowSink) {
      SinkCells cells(*request.rowSink);
      status = target->executeSQL(sql, parameters, cells);
    } else {
      std::vector<hostdb::Row> rows;
      status = target->executeSQL(sql, parameters, &rows);
      answer.rows.reserve(rows.size());
      for (const hostdb::Row& row : rows) {
        std::vector<HostValue>& values = answer.rows.emplace_back(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) setHostValue(row[i], values[i]);
      }
    }
  }
  if (!status.ok()) {
    answer.error = status.code;
    answer.message = utf16FromUTF8(status.message);
    answer.rows.clear();
    answer.text.reset();
    answer.textUTF8.reset();
  }
  return answer;
}

Status SqliteEngine::evaluate(const fmx::ExprEnv& environment, const std::u16string& expression,
                              HostValue* value) {
  std::shared_ptr<hostdb::File> target;
  Status status = find({}, &target);
  if (!status.ok()) return status;
  RegisteredFunctions functions(environment);
  hostdb::Value result;
  hostdb::EvalOptions options;
  options.functions = &functions;
  options.openFileNames = [this] { return fileNames(); };
  status = target->evaluate(utf8FromUTF16(expression), &result, options);
  if (status.ok() && value) {
    // A result as large as a text may be takes twice its room again in UTF-16.
    try {
      *value = hostValue(result);
    } catch (const std::bad_alloc&) {
      return hostdb::outOfMemory();
    }
  }
  return status;
}

EvalAnswer SqliteEngine::evaluate(const EvalRequest& request) {
  Environment environment(request.environment, request.sessionId);
  EvalAnswer answer;
  answer.error = evaluate(environment.get(), request.expression, &answer.value).code;
  return answer;
}

std::shared_ptr<SqliteEngine> openDemoSolution(const std::string& path, Status* status) {
  Status local;
  Status& st = status ? *status : local;
  std::shared_ptr<hostdb::File> file = hostdb::createDemoSolution(path, &st);
  if (!file) return nullptr;
  auto engine = std::make_shared<SqliteEngine>();
  if (st = engine->addFile(std::move(file)); !st.ok()) return nullptr;
  return engine;
}

std::shared_ptr<SqliteEngine> openSolution(const std::vector<std::string>& paths, Status* status) {
  Status local;
  Status& st = status ? *status : local;
  auto engine = std::make_shared<SqliteEngine>();
  std::vector<std::shared_ptr<hostdb::File>> opened;
  for (const std::string& path : paths) {
    std::shared_ptr<hostdb::File> file = hostdb::File::open(path, &st);
    if (!file) return nullptr;
    if (st = engine->addFile(file); !st.ok()) {
      // Which of the paths given leads to the file open already, by its name or another.
      for (std::size_t i = 0; i < opened.size(); ++i) {
        if (!opened[i]->sameFileAs(*file)) continue;
        st.message = paths[i] == path ? quoted(path) + " is given twice; the file is open already."
                                      : quoted(path) + " is the same file as " + quoted(paths[i]) +
                                            ", which is open already.";
      }
      return nullptr;
    }
    opened.push_back(std::move(file));
  }
  st = Status::success();
  return engine;
}

}  // namespace ryxhost
