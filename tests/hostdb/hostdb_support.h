// A fixture with a fresh demo solution "Sales" in memory, and short ways to ask it things.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/File.h"
#include "db/Solution.h"

namespace hostdb::testing {

// A statement and the text it answers.
struct SqlCase {
  const char* sql;
  const char* expected;
};

// The text result of `sql` on `file` with "," and CR, or the failure's code and message when
// the statement fails.
inline std::string textOf(File& file, const std::string& sql,
                          const std::vector<Value>& parameters = {}) {
  std::string out;
  Status s = file.executeSQLText(sql, parameters, ",", "\r", &out);
  if (!s.ok()) return "ERROR " + std::to_string(s.code) + ": " + s.message;
  return out;
}

class DemoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Status status;
    file = createDemoSolution("", &status);
    ASSERT_TRUE(file) << status.message;
  }

  // The text result with "," and CR, or the failure's message when the statement fails.
  std::string text(const std::string& sql, const std::vector<Value>& parameters = {}) {
    return textOf(*file, sql, parameters);
  }

  int errorCode(const std::string& sql, const std::vector<Value>& parameters = {}) {
    std::string out;
    return file->executeSQLText(sql, parameters, ",", "\r", &out).code;
  }

  std::vector<Row> rows(const std::string& sql, const std::vector<Value>& parameters = {}) {
    std::vector<Row> out;
    Status s = file->executeSQL(sql, parameters, &out);
    EXPECT_TRUE(s.ok()) << sql << ": " << s.message;
    return out;
  }

  Status run(const std::string& sql) {
    std::string ignored;
    return file->executeSQLText(sql, {}, ",", "\r", &ignored);
  }

  // The text of a calculation's result, or the failure as "ERROR <code>".
  std::string eval(const std::string& calculation, const EvalOptions& options = {}) {
    Value v;
    Status s = file->evaluate(calculation, &v, options);
    if (!s.ok()) return "ERROR " + std::to_string(s.code);
    return v.asText();
  }

  std::unique_ptr<File> file;
};

}  // namespace hostdb::testing
