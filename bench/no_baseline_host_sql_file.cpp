// Benchmarks built without an earlier build have no baseline file.
#include "host_sql_file.h"

namespace hostsql {

std::unique_ptr<SqlFile> makeBaselineFile(const std::string&) { return nullptr; }
bool baselineBuilt() { return false; }

}  // namespace hostsql
