// Calculation functions that a plug-in registered with the host, as the evaluator sees them.
//
// The SDK layer keeps the registrations (name, id, parameter range, flags, prototype and the
// plug-in's callback) and hands the evaluator this view of them, so that a calculation such as
// RyxTavrel_ExecuteSQL("SELECT ...") runs through the plug-in's callback as it does in the host.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "db/Value.h"

namespace hostdb {

struct ExternalFunctionInfo {
  int minArgs = 0;
  int maxArgs = -1;  // -1: no upper limit
};

class ExternalFunctions {
 public:
  virtual ~ExternalFunctions() = default;
  // The registration of a function of this name, or nothing when none is registered.
  virtual std::optional<ExternalFunctionInfo> find(std::string_view name) const = 0;
  // Calls the function with its evaluated arguments; returns the host error code (0: success).
  virtual int call(std::string_view name, const std::vector<Value>& args, Value& result) = 0;
};

}  // namespace hostdb
