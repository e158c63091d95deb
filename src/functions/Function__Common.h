// Function__Common: the frame that every data function's callback runs in.
//
// A callback hands its name and its body to runDataFunction, which
//   1. opens the debug scope (debug mode only; a scope that cannot be made is done without),
//   2. runs the prologue functionBegin: its failure answers "ERROR: <Name>: " + its text,
//   3. answers the version-gate text when the function needs FileMaker 11 and the host is older,
//   4. runs the body, which reads its parameters through the FunctionCall, resolves its table
//      occurrence, parses its lists, calls the SQL layer once and returns its answer,
//   5. writes the answer with functionEnd and logs it (not a list),
// and answers any exception, from the host or elsewhere, with "ERROR: Plug-in Function caught
// an unhandled exception.". The callback always returns 0, and no exception ever leaves it.
//
// Usage (Function_ExecuteSQL.cpp):
//   fmx::errcode ExecuteSQLFunctionCallback(short, const fmx::ExprEnv& environment,
//                                           const fmx::DataVect& parameters, fmx::Data& result) {
//     return runDataFunction(__FILE__, __LINE__, u"ExecuteSQL", FunctionGate::None, environment,
//                            parameters, result, [](FunctionCall& call) -> FunctionAnswer {
//       const ucstring sql = stringTrim(call.textParameter(0));
//       if (sql.empty()) return call.missingParameter(u"the SQL to execute", u"SQL");
//       ...
//       return answerList(std::move(lines));
//     });
//   }
// Every message a body answers goes through the FunctionCall (failure, missingParameter,
// missingTOName, ...), so that all functions word them alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/log/DebugLog.h"
#include "core/variables/RyxVariable.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"
#include "frame/PluginVariables.h"

// The text every callback answers when an exception ended its work.
inline constexpr char16_t kUnhandledExceptionText[] =
    u"ERROR: Plug-in Function caught an unhandled exception.";

// Stand-ins for field and record separators longer than one unit, which the host cannot take.
inline constexpr unichar kFieldSeparatorPlaceholder = 0xE700;
inline constexpr unichar kRecordSeparatorPlaceholder = 0xE701;

// Splits "FileName.TOName" in place: the table occurrence stays in *toName, the file goes to
// *fileName (empty: the current file). Either part may be quoted with ' or " so that it can
// hold a full stop; only the first '.' after a leading quoted part splits. A text that is empty
// or blank leaves both unchanged; a null pointer does nothing.
void parseTOName(ucstring* toName, ucstring* fileName);

// The host's separator units for a field and a record separator text: "," and carriage return
// for empty texts, the unit itself for one unit, a placeholder for a longer text.
class SQLSeparators {
 public:
  SQLSeparators(const ucstring& fieldSeparator, const ucstring& recordSeparator);
  unichar fieldUnit() const { return fieldUnit_; }
  unichar recordUnit() const { return recordUnit_; }
  // Puts the whole separator texts back where placeholders stand in the returned rows: the
  // field's first, then the record's. Nothing when no placeholder was used.
  void restore(ucstringlist* rows) const;
  void restore(ucstring* text) const;
  // Whether restore changes anything: a separator longer than one unit was given.
  bool restoresAny() const { return field_.size() > 1 || record_.size() > 1; }

 private:
  ucstring field_;
  ucstring record_;
  unichar fieldUnit_;
  unichar recordUnit_;
};

// A resolved table-occurrence parameter.
struct TableOccurrence {
  ucstring toName;
  ucstring fileName;      // empty: the file of the current calculation
  bool skipTONameCheck;   // the SkipTONameCheck parameter, or its default
};

// What a body answers: a text, an integer or a list for functionEnd to write, or nothing when
// the body wrote the host's result itself.
using FunctionAnswer = std::optional<RyxVariable>;
FunctionAnswer answerText(const ucstring& text);
FunctionAnswer answerInteger(long value);
FunctionAnswer answerList(ucstringlist lines);
// A text result of the SQL layer as the caller sees the rows: every line end in it (CR, LF, CR LF)
// one carriage return, then the separators put back. The same as its lines (split at every
// line end, empty ones kept) with the separators put back in each and joined by carriage
// returns, made without a string per row. An empty text gives an empty list.
FunctionAnswer answerSQLText(ucstring text, const SQLSeparators& separators);
class FunctionCall;
// The same answer for a text the SQL layer left in a host value (sqlExecuteSQLHostText). When
// it would not change (no line feed, no separator to put back, no 0 unit, which a copy out of
// the host ends at), the host's text is written straight into the call's result as functionEnd
// writes a list, with no copy through the plug-in; otherwise as answerSQLText.
FunctionAnswer answerSQLHostText(FunctionCall& call, const fmx::Data& text,
                                 const SQLSeparators& separators);
// The body wrote the result into the host's value: no functionEnd, no result line.
inline FunctionAnswer answerWritten() { return std::nullopt; }

enum class FunctionGate {
  None,
  FileMaker11,  // answers notAvailable() on hosts before FileMaker 11, before any parameter
};

class FunctionCall;
using FunctionBody = FunctionAnswer (*)(FunctionCall& call);

// One call of a data function, as its body sees it. Parameters are 0-based positions.
class FunctionCall {
 public:
  FunctionCall(std::u16string_view name, const fmx::ExprEnv& environment,
               const fmx::DataVect& hostParameters, fmx::Data& result);
  FunctionCall(const FunctionCall&) = delete;
  FunctionCall& operator=(const FunctionCall&) = delete;

  const ucstring& name() const { return name_; }
  const fmx::ExprEnv& environment() const { return environment_; }
  // The host's own parameters, for values that must keep their host type.
  const fmx::DataVect& hostParameters() const { return hostParameters_; }
  // The host's result value, for bodies that write it themselves.
  fmx::Data& result() const { return result_; }
  // The caller's session state (set by the prologue; never null in a body).
  PluginVariables* session() const { return session_; }
  // The parameters as the prologue extracted them.
  const RyxVariableArray& parameters() const { return parameters_; }

  // Whether the host passed parameter `index`.
  bool hasParameter(std::size_t index) const;
  // The extracted parameter, or null when absent.
  const RyxVariable* parameter(std::size_t index) const;
  // Views of a present parameter, or `fallback` when absent. Texts are not trimmed; a present
  // empty text is an empty text, a present empty flag is false.
  ucstring textParameter(std::size_t index, const ucstring& fallback = ucstring()) const;
  bool flagParameter(std::size_t index, bool fallback) const;
  long integerParameter(std::size_t index, long fallback) const;
  // The host's value at `index`, or null when the host passed fewer (its size is asked first).
  const fmx::Data* hostParameter(std::size_t index) const;

  // Messages, each a complete answer text:
  // "ERROR: <Name>: " + text.
  FunctionAnswer failure(const ucstring& text) const;
  // "ERROR: <Name>: You must specify " + what + " ('" + parameterName + "' parameter)."
  FunctionAnswer missingParameter(std::u16string_view what,
                                  std::u16string_view parameterName) const;
  // "ERROR: <Name>: You must specify the name of the table occurrence " + words +
  // " ('TOName' parameter)."
  FunctionAnswer missingTOName(std::u16string_view words) const;
  // "ERROR: <Name>: This function is not available for this version of FileMaker Pro."
  FunctionAnswer notAvailable() const;

  // Table-occurrence resolution of parameter `toNameIndex`: an absent or empty TOName is the
  // current layout's ("Get(LayoutTableName)"; a failed evaluation leaves it empty), then the
  // text is split by parseTOName. SkipTONameCheck defaults to true exactly when TOName was
  // empty and the evaluation succeeded; a given parameter `skipCheckIndex` wins. Empty text, or
  // the missingTOName(words) answer when no name is left.
  ucstring resolveTableOccurrence(std::size_t toNameIndex, std::u16string_view words,
                                  std::optional<std::size_t> skipCheckIndex,
                                  TableOccurrence* out);

  // A list parameter in the name=value syntax into *out (add mode, no comma delimiter, a line
  // end ends a value). A required list (non-empty `missingWhat`) without a line answers
  // missingParameter(missingWhat, parameterName); an optional one leaves *given false. A parse
  // failure answers "ERROR: <Name>: There was an error parsing the " + parameterName +
  // " parameter: " + the parser's text. Empty text when parsed (or skipped).
  ucstring parseListParameter(std::size_t index, std::u16string_view parameterName,
                              std::u16string_view missingWhat, RyxVariableArray* out,
                              bool* given = nullptr);

  // The separator convention over parameters `fieldIndex` and `recordIndex` (absent: empty).
  SQLSeparators separators(std::size_t fieldIndex, std::size_t recordIndex) const;

  // A debug line under the call's scope (nothing while debug mode is off).
  void trace(unsigned line, const ucstring& text) const;
  // Whether trace lines are written (debug mode was on when the call began).
  bool tracing() const { return debug_ != nullptr; }

 private:
  friend fmx::errcode runDataFunction(const char*, unsigned, std::u16string_view, FunctionGate,
                                      const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data&,
                                      FunctionBody) noexcept;
  ucstring name_;
  const fmx::ExprEnv& environment_;
  const fmx::DataVect& hostParameters_;
  fmx::Data& result_;
  PluginVariables* session_ = nullptr;
  RyxVariableArray parameters_;
  FunctionDebug* debug_ = nullptr;
};

// Runs one callback in the frame (see above) and returns 0. `sourceFile` and `line` place the
// debug lines; `name` is the function's name without its prefix, as "ExecuteSQL".
fmx::errcode runDataFunction(const char* sourceFile, unsigned line, std::u16string_view name,
                             FunctionGate gate, const fmx::ExprEnv& environment,
                             const fmx::DataVect& hostParameters, fmx::Data& result,
                             FunctionBody body) noexcept;
