// The host's calculation evaluator, for the calculations that plug-ins send and that a user
// writes around a plug-in's functions.
//
// It knows the calculation language as far as those calculations use it: text constants with
// their escapes, numbers and exact decimal arithmetic, the paragraph mark, the operators
// (NOT, ^, * /, + -, &, comparisons, AND, OR XOR, in that order of precedence), Let, If, Case,
// the Get parameters FileName, FilePath, LayoutName, LayoutTableName, RecordID, CurrentDate,
// CurrentTime and CurrentTimestamp, the design functions DatabaseNames, TableNames, TableIDs,
// FieldNames, FieldIDs, FieldType, LayoutNames and LayoutIDs, Date, Time, Timestamp, the GetAs
// functions, Quote, Evaluate, ValueCount, GetValue, Length, ExecuteSQL, the text functions (Left,
// Right, Middle, Position, PatternCount, Substitute, Upper, Lower, Trim, Exact, IsEmpty, List,
// LeftValues, RightValues, MiddleValues, FilterValues, Char, Code), Abs, Round, Int, Mod, Min,
// Max, Year, Month, Day, Hour, Minute, Seconds, DayOfWeek, GetAsBoolean, field references of the
// window's current record, and every function a plug-in registered (one without parameters,
// DatabaseNames among them, may be written without parentheses). A calculation is parsed whole
// before anything runs, so an
// unknown function (1224) or a wrong number of parameters (1201, 1202) stops it before any call.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/ExternalFunctions.h"
#include "db/Model.h"
#include "db/Status.h"
#include "db/Text.h"
#include "db/Value.h"

namespace hostdb::detail {

struct EvalEnvironment {
  const Model& model;
  const Window& window;
  ExternalFunctions* functions = nullptr;
  // The host's own ExecuteSQL on this file (text result); null: ExecuteSQL answers "?".
  std::function<Status(std::string_view sql, const std::vector<Value>& arguments, std::string_view columnSeparator,
                       std::string_view rowSeparator, std::string* text)>
      executeSQL;
  // The value of a field in the window's current record; null: every field is empty.
  std::function<Status(const OccurrenceInfo& occurrence, const FieldInfo& field, Value& value)> readField;
  // The current local date and time; null: the machine's clock in its local time zone.
  std::function<Timestamp()> now;
  // The names of the files open in the host, in the host's order; null: this file alone.
  std::function<std::vector<std::string>()> openFileNames;
  // The most characters a text of the calculation may hold (db/Text.h); less only in tests.
  size_t maxTextCharacters = kMaxTextCharacters;
  // The id of the record the window shows, read when a calculation asks; null: the window's own.
  std::function<std::int64_t()> shownRecordId = nullptr;
};

// The machine's clock in its local time zone.
Timestamp localNow();

Status evaluateCalculation(std::string_view calculation, const EvalEnvironment& env, Value& result);

}  // namespace hostdb::detail
