// HostEngine: what answers the plug-in's SQL statements and calculations.
//
// FM_ExprEnv_ExecuteFileSQL, FM_ExprEnv_ExecuteFileSQLTextResult and FM_ExprEnv_Evaluate hand
// their request to the engine that is set (setHostEngine); the SDK layer turns the engine's
// answer into the host objects the plug-in receives. The host's database supplies a real engine;
// without one the RecordingEngine answers: it records every request in order and gives the
// answers a test scripted for it.
//
// Engines are called from any thread the plug-in calls from, several at a time, and may be
// re-entered: a calculation can call a registered plug-in function that issues SQL in turn.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fmx/FMWrapper.h"
#include "sdk/HostValue.h"

namespace ryxhost {

// Where an engine may put a query's rows as it reads them, in place of SQLAnswer::rows: the
// SDK makes the plug-in's values straight in the result it hands back, with no copy of the
// answer between.
class SQLRowSink {
 public:
  // Starts a row that holds `columns` values.
  virtual void addRow(std::size_t columns) = 0;
  // The row's next value, invalid and empty, for the engine to set.
  virtual HostValue& addValue() = 0;

 protected:
  ~SQLRowSink() = default;
};

struct SQLRequest {
  const fmx::ExprEnv* environment = nullptr;  // the calling calculation's environment
  fmx::ptrtype sessionId = 0;
  // The statement as the plug-in handed it, seen in the plug-in's own text for the time of the
  // call: one naming many records is not copied on its way to the database.
  std::u16string_view statement;
  std::u16string fileName;            // empty: the calling calculation's file
  std::vector<HostValue> parameters;  // values for the "?" markers, in order
  bool textResult = false;            // ExecuteFileSQLTextResult
  bool utf8TextResult = false;        // the text result may come as SQLAnswer::textUTF8
  char16_t columnSeparator = 0;       // text results only
  char16_t rowSeparator = 0;
  // ExecuteFileSQL: where the rows may go instead of SQLAnswer::rows (null: only there). The
  // rows an engine put there before it failed are dropped.
  SQLRowSink* rowSink = nullptr;
};

struct SQLAnswer {
  fmx::errcode error = 0;
  std::u16string message;  // the host's message for a failure; may be empty
  // The text result of a text request; when absent the SDK joins the rows' text forms with
  // the request's separators.
  std::optional<std::u16string> text;
  std::vector<std::vector<HostValue>> rows;  // the rows not given to the request's row sink
  // The text result in UTF-8, which an engine may give in place of `text` when the request
  // allows it; what is not well-formed UTF-8 is read as `text` would be.
  std::optional<std::string> textUTF8 = std::nullopt;
};

struct EvalRequest {
  const fmx::ExprEnv* environment = nullptr;
  fmx::ptrtype sessionId = 0;
  std::u16string expression;
};

struct EvalAnswer {
  fmx::errcode error = 0;
  HostValue value;  // the typed result when error is 0
};

class HostEngine {
 public:
  virtual ~HostEngine() = default;
  virtual SQLAnswer executeSQL(const SQLRequest& request) = 0;
  virtual EvalAnswer evaluate(const EvalRequest& request) = 0;
};

// The rows' text forms, values joined by `columnSeparator`, rows by `rowSeparator`.
std::u16string sqlResultText(const std::vector<std::vector<HostValue>>& rows,
                             char16_t columnSeparator, char16_t rowSeparator);

// Records every request and answers what the test scripted. An answer for a request is taken,
// in this order, from: an answer for its position (the n-th SQL request, or the n-th evaluation,
// counted from 1 since the last reset), the queue of next answers, an answer for its exact text,
// the default answer (success with no rows, or an empty text value).
class RecordingEngine final : public HostEngine {
 public:
  enum class RequestKind { Evaluate, ExecuteSQL, ExecuteSQLTextResult };
  struct Request {
    RequestKind kind;
    fmx::ptrtype sessionId;
    std::u16string text;  // the statement or the calculation
    std::u16string fileName;
    std::vector<HostValue> parameters;
    char16_t columnSeparator;
    char16_t rowSeparator;
  };

  SQLAnswer executeSQL(const SQLRequest& request) override;
  EvalAnswer evaluate(const EvalRequest& request) override;

  // Every request since the last reset, in the order they came.
  std::vector<Request> requests() const;
  // The SQL statements, and the calculations, in order.
  std::vector<std::u16string> statements() const;
  std::vector<std::u16string> calculations() const;

  void answerSQL(std::size_t nth, SQLAnswer answer);
  void answerNextSQL(SQLAnswer answer);
  void answerStatement(std::u16string statement, SQLAnswer answer);
  void setDefaultSQLAnswer(SQLAnswer answer);

  void answerEvaluation(std::size_t nth, EvalAnswer answer);
  void answerNextEvaluation(EvalAnswer answer);
  void answerCalculation(std::u16string expression, EvalAnswer answer);
  void setDefaultEvalAnswer(EvalAnswer answer);

  // Forgets requests and scripted answers.
  void reset();

 private:
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::size_t sqlCount_ = 0;
  std::size_t evalCount_ = 0;
  std::map<std::size_t, SQLAnswer> sqlByPosition_;
  std::deque<SQLAnswer> sqlNext_;
  std::map<std::u16string, SQLAnswer> sqlByText_;
  SQLAnswer sqlDefault_;
  std::map<std::size_t, EvalAnswer> evalByPosition_;
  std::deque<EvalAnswer> evalNext_;
  std::map<std::u16string, EvalAnswer> evalByText_;
  EvalAnswer evalDefault_ = EvalAnswer{0, HostValue::fromText(u"")};
};

// The engine the SDK calls; null puts the recording engine back.
void setHostEngine(std::shared_ptr<HostEngine> engine);
std::shared_ptr<HostEngine> hostEngine();
// The one recording engine of the process.
RecordingEngine& recordingEngine();

}  // namespace ryxhost
