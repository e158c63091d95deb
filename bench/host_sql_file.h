// A file of the stand-in host's database in memory, as the SQL benchmarks drive it: this
// build's, and, where the benchmarks are built with RYX_BASELINE_SOURCE, the same file of the
// earlier build whose sources that names (bench/CMakeLists.txt), so that one program times a
// statement on both side by side. Nothing here names the database's own types, which differ
// between the two builds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace hostsql {

// A value bound to "?": a whole number or a text.
using Parameter = std::variant<std::int64_t, std::string>;

class SqlFile {
 public:
  virtual ~SqlFile() = default;
  // Runs `sql`, its rows' fields joined by "," and its rows by "\r" into `out`; false with the
  // failure's text in `out`.
  virtual bool run(const std::string& sql, const std::vector<Parameter>& parameters, std::string* out) = 0;
};

// Which build's database a file is made by.
enum class Build { project, baseline };

// A new file in memory named `name`; null where it cannot be made, and for the baseline where
// the benchmarks were built without one.
std::unique_ptr<SqlFile> makeProjectFile(const std::string& name);
std::unique_ptr<SqlFile> makeBaselineFile(const std::string& name);

// Whether the benchmarks were built with an earlier build beside this one.
bool baselineBuilt();

inline std::unique_ptr<SqlFile> makeFile(Build build, const std::string& name) {
  return build == Build::project ? makeProjectFile(name) : makeBaselineFile(name);
}

}  // namespace hostsql
