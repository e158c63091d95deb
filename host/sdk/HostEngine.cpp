// The engine switch and the recording engine.
#include "sdk/HostEngine.h"

#include <utility>

namespace ryxhost {
namespace {

std::mutex gEngineMutex;
std::shared_ptr<HostEngine> gEngine;

const std::shared_ptr<RecordingEngine>& recordingShared() {
  static const std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
  return engine;
}

template <typename Answer>
Answer pick(std::size_t position, std::map<std::size_t, Answer>& byPosition,
            std::deque<Answer>& next, const std::map<std::u16string, Answer>& byText,
            const std::u16string& text, const Answer& fallback) {
  if (auto it = byPosition.find(position); it != byPosition.end()) {
    Answer answer = std::move(it->second);
    byPosition.erase(it);
    return answer;
  }
  if (!next.empty()) {
    Answer answer = std::move(next.front());
    next.pop_front();
    return answer;
  }
  if (auto it = byText.find(text); it != byText.end()) return it->second;
  return fallback;
}

}  // namespace

std::u16string sqlResultText(const std::vector<std::vector<HostValue>>& rows,
                             char16_t columnSeparator, char16_t rowSeparator) {
  std::u16string text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) text.push_back(rowSeparator);
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (c > 0) text.push_back(columnSeparator);
      text += rows[r][c].asText();
    }
  }
  return text;
}

SQLAnswer RecordingEngine::executeSQL(const SQLRequest& request) {
  std::lock_guard lock(mutex_);
  const std::u16string statement(request.statement);
  requests_.push_back(
      Request{request.textResult ? RequestKind::ExecuteSQLTextResult : RequestKind::ExecuteSQL,
              request.sessionId, statement, request.fileName, request.parameters,
              request.columnSeparator, request.rowSeparator});
  return pick(++sqlCount_, sqlByPosition_, sqlNext_, sqlByText_, statement, sqlDefault_);
}

EvalAnswer RecordingEngine::evaluate(const EvalRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(
      Request{RequestKind::Evaluate, request.sessionId, request.expression, {}, {}, 0, 0});
  return pick(++evalCount_, evalByPosition_, evalNext_, evalByText_, request.expression,
              evalDefault_);
}

std::vector<RecordingEngine::Request> RecordingEngine::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::u16string> RecordingEngine::statements() const {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> texts;
  for (const Request& request : requests_)
    if (request.kind != RequestKind::Evaluate) texts.push_back(request.text);
  return texts;
}

std::vector<std::u16string> RecordingEngine::calculations() const {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> texts;
  for (const Request& request : requests_)
    if (request.kind == RequestKind::Evaluate) texts.push_back(request.text);
  return texts;
}

void RecordingEngine::answerSQL(std::size_t nth, SQLAnswer answer) {
  std::lock_guard lock(mutex_);
  sqlByPosition_[nth] = std::move(answer);
}

void RecordingEngine::answerNextSQL(SQLAnswer answer) {
  std::lock_guard lock(mutex_);
  sqlNext_.push_back(std::move(answer));
}

void RecordingEngine::answerStatement(std::u16string statement, SQLAnswer answer) {
  std::lock_guard lock(mutex_);
  sqlByText_[std::move(statement)] = std::move(answer);
}

void RecordingEngine::setDefaultSQLAnswer(SQLAnswer answer) {
  std::lock_guard lock(mutex_);
  sqlDefault_ = std::move(answer);
}

void RecordingEngine::answerEvaluation(std::size_t nth, EvalAnswer answer) {
  std::lock_guard lock(mutex_);
  evalByPosition_[nth] = std::move(answer);
}

void RecordingEngine::answerNextEvaluation(EvalAnswer answer) {
  std::lock_guard lock(mutex_);
  evalNext_.push_back(std::move(answer));
}

void RecordingEngine::answerCalculation(std::u16string expression, EvalAnswer answer) {
  std::lock_guard lock(mutex_);
  evalByText_[std::move(expression)] = std::move(answer);
}

void RecordingEngine::setDefaultEvalAnswer(EvalAnswer answer) {
  std::lock_guard lock(mutex_);
  evalDefault_ = std::move(answer);
}

void RecordingEngine::reset() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  sqlCount_ = 0;
  evalCount_ = 0;
  sqlByPosition_.clear();
  sqlNext_.clear();
  sqlByText_.clear();
  sqlDefault_ = SQLAnswer{};
  evalByPosition_.clear();
  evalNext_.clear();
  evalByText_.clear();
  evalDefault_ = EvalAnswer{0, HostValue::fromText(u"")};
}

void setHostEngine(std::shared_ptr<HostEngine> engine) {
  std::lock_guard lock(gEngineMutex);
  gEngine = std::move(engine);
}

std::shared_ptr<HostEngine> hostEngine() {
  std::lock_guard lock(gEngineMutex);
  if (gEngine) return gEngine;
  return recordingShared();
}

RecordingEngine& recordingEngine() { return *recordingShared(); }

}  // namespace ryxhost
