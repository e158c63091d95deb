// hostsql::SqlFile over the database of the build it is compiled with: this build's, or, in the
// baseline library, the earlier build's under its renamed namespace (bench/CMakeLists.txt).
#include "host_sql_file.h"

#include "db/File.h"

namespace hostsql {
namespace {

class HostFile : public SqlFile {
 public:
  explicit HostFile(std::unique_ptr<hostdb::File> file) : file_(std::move(file)) {}

  bool run(const std::string& sql, const std::vector<Parameter>& parameters, std::string* out) override {
    std::vector<hostdb::Value> values;
    for (const Parameter& p : parameters) {
      values.push_back(std::holds_alternative<std::int64_t>(p) ? hostdb::Value::number(std::get<std::int64_t>(p))
                                                                : hostdb::Value::text(std::get<std::string>(p)));
    }
    hostdb::Status s = file_->executeSQLText(sql, values, ",", "\r", out);
    if (!s.ok()) *out = s.message;
    return s.ok();
  }

 private:
  std::unique_ptr<hostdb::File> file_;
};

std::unique_ptr<SqlFile> makeHostFile(const std::string& name) {
  hostdb::Status status;
  std::unique_ptr<hostdb::File> file = hostdb::File::create("", name, &status);
  if (!file) return nullptr;
  return std::make_unique<HostFile>(std::move(file));
}

}  // namespace

#ifdef RYX_BENCH_BASELINE
std::unique_ptr<SqlFile> makeBaselineFile(const std::string& name) { return makeHostFile(name); }
bool baselineBuilt() { return true; }
#else
std::unique_ptr<SqlFile> makeProjectFile(const std::string& name) { return makeHostFile(name); }
#endif

}  // namespace hostsql
