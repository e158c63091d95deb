// SQLTrace: an operation's debug scope, for the SQL layer's own files; callers elsewhere must
// not use it.
//
// The scope is opened only while debug mode is on and names the operation and the file it is
// in; a scope that cannot be made leaves the call without trace lines, never fails it.
//
// Usage:
//   const SQLTrace trace(__FILE__, __LINE__, "sqlAddTable");
//   trace.line(__LINE__, statement);
//   return trace.done(__LINE__, error);  // a non-empty error is the call's last line
#pragma once

#include <memory>
#include <new>
#include <string>

#include "core/log/DebugLog.h"
#include "core/text/ucstring.h"

class SQLTrace {
 public:
  SQLTrace(const char* file, unsigned line, const char* operation) {
    if (!debugMode()) return;
    try {
      scope_ = std::make_unique<FunctionDebug>(file, line, operation);
    } catch (const std::bad_alloc&) {
    }
  }

  explicit operator bool() const { return scope_ != nullptr; }
  void line(unsigned line, const ucstring& text) const {
    if (scope_) scope_->output(line, text);
  }
  void line(unsigned line, const std::string& text) const {
    if (scope_) scope_->output(line, text);
  }
  void line(unsigned line, const char* text) const {
    if (scope_) scope_->output(line, std::string(text));
  }
  // Writes a non-empty error as the call's last line and hands it back.
  ucstring done(unsigned line, ucstring error) const {
    if (!error.empty()) this->line(line, error);
    return error;
  }

 private:
  std::unique_ptr<FunctionDebug> scope_;
};
