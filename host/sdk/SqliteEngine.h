// SqliteEngine: the host engine over the stand-in host's database files.
//
// It answers the plug-in's SQL statements and calculations from the files the host has open,
// each a hostdb::File on SQLite. A request names its file by the file's name (letter case of
// a-z ignored); a request without a name, and every calculation, goes to the front file. Values
// cross between the SDK's HostValue and the database's Value; a calculation that calls a
// function a plug-in registered runs that plug-in's callback with the request's environment,
// as the host does.
//
// Every member may be called from any thread, several at a time. No lock of the engine is held
// while a file works, so a plug-in callback may send SQL or calculations back in.
//
// To serve the plug-in from the demo solution:
//   auto engine = ryxhost::openDemoSolution({}, &status);
//   ryxhost::setHostEngine(engine);
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/File.h"
#include "db/Status.h"
#include "db/Value.h"
#include "sdk/HostEngine.h"
#include "sdk/HostValue.h"

namespace ryxhost {

class SqliteEngine final : public HostEngine {
 public:
  SqliteEngine() = default;

  // Opens a further file in the host; the first one opened is the front file. A file whose
  // name is open already is refused (12), as is the file open already by another name (a
  // link; 802) and a null file (100).
  hostdb::Status addFile(std::shared_ptr<hostdb::File> file);
  // Closes the file of that name (100 when none is open). Closing the front file makes the
  // first remaining file the front one.
  hostdb::Status closeFile(std::string_view name);
  hostdb::Status setFrontFile(std::string_view name);

  // The open file of that name; an empty name gives the front file. Null when there is none.
  std::shared_ptr<hostdb::File> file(std::string_view name = {}) const;
  // The names of the open files, the front file first.
  std::vector<std::string> fileNames() const;

  // The host closing its files: from now on each statement that would change one is refused
  // (820) without being run, and counted by what it would have changed; queries still run.
  void refuseChangesWhileClosing();
  struct RefusedChanges {
    std::size_t schema = 0;   // CREATE, DROP, ALTER
    std::size_t records = 0;  // INSERT, UPDATE, DELETE, TRUNCATE
  };
  RefusedChanges refusedChanges() const;

  SQLAnswer executeSQL(const SQLRequest& request) override;
  // A request without an environment runs in one of its session.
  EvalAnswer evaluate(const EvalRequest& request) override;
  // A calculation in `environment`, with the evaluator's message on failure; `value` (may be
  // null) receives the result on success.
  hostdb::Status evaluate(const fmx::ExprEnv& environment, const std::u16string& expression,
                          HostValue* value);

 private:
  hostdb::Status find(std::string_view name, std::shared_ptr<hostdb::File>* file) const;
  hostdb::Status refuseWhileClosing(const hostdb::File& file, std::string_view sql);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<hostdb::File>> files_;  // the front file first
  bool closing_ = false;
  RefusedChanges refused_;
};

// An engine holding the demo solution "Sales", made anew at `path` (empty: in memory). Null,
// with the reason in `status`, when it cannot be made (800: a file is at the path already).
std::shared_ptr<SqliteEngine> openDemoSolution(const std::string& path = {},
                                               hostdb::Status* status = nullptr);
// An engine holding the existing host files at `paths`, the first as the front file. Null,
// with the reason in `status`, when one of them cannot be opened (100: no file there; 807:
// not a file of this host; 12: two files of one name; 802: one file by two names). A path that
// leads to a file open already is named in the message with the path it was opened by.
std::shared_ptr<SqliteEngine> openSolution(const std::vector<std::string>& paths,
                                           hostdb::Status* status = nullptr);

// Values between the SDK and the database. An empty or invalid HostValue is the empty Value
// (SQL's NULL); a container keeps its file name and its "FILE" stream (or, without one, its
// first stream of data); a boolean is the number 0 or 1; a number keeps every digit.
hostdb::Value databaseValue(const HostValue& value);
// An empty Value comes back as empty text; a number keeps every digit.
HostValue hostValue(const hostdb::Value& value);

}  // namespace ryxhost
