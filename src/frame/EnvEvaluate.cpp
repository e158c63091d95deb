/*
 * Asks the host to evaluate a calculation, hands back the answer as a variable, a text or a list
 * of lines, and tests which host version is running. The variable form of envEvaluate is the one
 * that calls the host; the text and list forms check their own output pointer, run it on a local
 * variable and convert what that holds. Two version tests compare the API number, the other two
 * the numbers that hostVersion keeps for each thread.
 */
#include "frame/EnvEvaluate.h"

#include <memory>
#include <new>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/HostLocations.h"
#include "frame/PluginConfig.h"
#include "frame/PluginParameter.h"
#include "frame/HostErrorTexts.h"

namespace {

constexpr std::size_t kLoggedCalculationUnits = 100;

// The call's debug scope: only while debug mode is on and the call is not quiet. A scope that
// cannot be made leaves the call without trace lines.
std::unique_ptr<FunctionDebug> openScope(bool quiet, unsigned line, const char* name) {
  std::unique_ptr<FunctionDebug> scope;
  if (quiet || !debugMode()) return scope;
  try {
    scope = std::make_unique<FunctionDebug>(__FILE__, line, name);
  } catch (const std::bad_alloc&) {
  }
  return scope;
}

// A null scope drops the text, so callers need not test for debug mode or a quiet call.
void trace(const std::unique_ptr<FunctionDebug>& scope, unsigned line, const ucstring& text) {
  if (scope) scope->output(line, text);
}

struct VersionNumbers {
  unsigned short major = 0;
  unsigned short minor = 0;
  unsigned short patch = 0;
};

VersionNumbers hostVersion() {
  // A published version text is never changed or freed, so its address names it: each text is
  // read once on each thread that asks.
  thread_local const ucstring* readText = nullptr;
  thread_local VersionNumbers numbers;
  // Before the host facts are set this is the shared empty text, read as 0.0.0; a version
  // published later has another address and is read anew.
  const ucstring* text = &constFMVersionStr();
  if (text != readText) {
    numbers = VersionNumbers();
    fmVersion(&numbers.major, &numbers.minor, &numbers.patch);
    // Remembered only after fmVersion has returned, so an exception on the way makes the next call
    // read the text again.
    readText = text;
  }
  return numbers;
}

}  // namespace

bool envIsFM_8_5_Plus() {
  const VersionNumbers version = hostVersion();
  // The minor number matters only for major 8: "8.5v1" gives 8 and 5 and passes, "8.0v3" gives 8
  // and 0 and fails, while 11.0 passes on its major number.
  return version.major > 8 || (version.major == 8 && version.minor > 4);
}

bool envIsFM_11_0_Plus() { return constFMAPIVersion() > 51; }

bool envIsFM_15_0_Plus() { return constFMAPIVersion() > 55; }

bool envIsFM_8_0_2_Or_8_0_3() {
  const VersionNumbers version = hostVersion();
  return version.major == 8 && version.minor == 0 && (version.patch == 2 || version.patch == 3);
}

ucstring envEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                     RyxVariable* result, bool quiet, std::int16_t* fmError) {
  const auto scope = openScope(quiet, __LINE__, "envEvaluate (RyxVariable result)");
  ucstring error;
  if (calculation.empty())
    error = u"You must specify a Calculation."_uc;
  else if (!result)
    error = u"Output Variable is NULL."_uc;
  if (!error.empty()) {
    trace(scope, __LINE__, error);
    return error;
  }

  // Emptied only past both checks: a call refused above leaves the variable and the error code as
  // they were, while a host failure leaves no earlier value behind.
  result->clear(true);
  if (fmError) *fmError = 0;
  trace(scope, __LINE__,
        StrCat(u"Evaluate (first 100 chars): ") + stringLeft(calculation, kLoggedCalculationUnits));

  fmx::TextAutoPtr expression;
  expression->AssignUnicodeWithLength(calculation.data(),
                                      static_cast<fmx::uint32>(calculation.size()));
  fmx::DataAutoPtr value;
  const fmx::errcode code = environment.Evaluate(*expression, *value);
  trace(scope, __LINE__, u"Returned from FileMaker."_uc);
  if (fmError) *fmError = code;

  if (code == 0) {
    PluginParameter parameter;
    parameter.extract(*value, result);
  } else {
    error = StrCat(u"Error Evaluating; FileMaker Error: ") + ucstringFromFMError(code);
    trace(scope, __LINE__, error);
  }
  return error;
}

ucstring envEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                     ucstring* result, bool quiet, std::int16_t* fmError) {
  const auto scope = openScope(quiet, __LINE__, "envEvaluate (ucstring result)");
  if (!result) {
    const ucstring error = u"Output String is NULL."_uc;
    trace(scope, __LINE__, error);
    return error;
  }
  // Emptied here because the inner call clears only its own variable, and may refuse an empty
  // calculation.
  result->clear();
  RyxVariable value;
  const ucstring error = envEvaluate(environment, calculation, &value, quiet, fmError);
  if (error.empty()) *result = value.variableAsString();
  return error;
}

ucstring envEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                     ucstringlist* result, bool quiet, std::int16_t* fmError) {
  const auto scope = openScope(quiet, __LINE__, "envEvaluate (ucstringlist result)");
  if (!result) {
    const ucstring error = u"Output List is NULL."_uc;
    trace(scope, __LINE__, error);
    return error;
  }
  result->clear();
  RyxVariable value;
  const ucstring error = envEvaluate(environment, calculation, &value, quiet, fmError);
  // On failure the list holds no lines at all, unlike the single empty line of an empty result.
  if (error.empty())
    stringlistSplitStringByLines(result, value.variableAsString(), StringLineEndingTypeNone,
                                 StringListTrimLineTypeBoth);
  return error;
}
