// The host's calculation evaluator, for the calculations that plug-ins send.
//
// It knows the calculation language as far as those calculations use it: text constants with
// their escapes, numbers, the paragraph mark, "&", Let, the Get parameters FileName, FilePath,
// LayoutName, LayoutTableName and RecordID, the design functions TableNames, TableIDs,
// FieldNames, FieldIDs, FieldType, LayoutNames and LayoutIDs, ValueCount, and every function a
// plug-in registered. A calculation is parsed whole before anything runs, so an unknown
// function (1224) or a wrong number of parameters (1201, 1202) stops it before any call.
#pragma once

#include <string_view>

#include "db/ExternalFunctions.h"
#include "db/Model.h"
#include "db/Status.h"
#include "db/Value.h"

namespace hostdb::detail {

struct EvalEnvironment {
  const Model& model;
  const Window& window;
  ExternalFunctions* functions = nullptr;
};

Status evaluateCalculation(std::string_view calculation, const EvalEnvironment& env, Value& result);

}  // namespace hostdb::detail
