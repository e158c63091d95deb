// SQL and calculations through the FM_ calls: the recording engine's record and scripted
// answers, how the SDK turns answers (and rows an engine makes in its row sink) into row vectors
// and text results, another engine in its place, and re-entry from a registered function.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fmx/FMWrapper.h"
#include "host_test_support.h"

using namespace ryxhost;

namespace {

// Shared by the tests that send a request through an fmx environment and then check two sides:
// what came back in the caller's objects, and what the recording engine noted about the request.
// Answers are scripted before the request is made, since the engine looks them up when the request
// arrives.
class EngineTest : public HostTest {
 protected:
  // Returns an owner, so a text made inside a call's argument list lives until that whole
  // expression ends.
  static Owned<fmx::Text> text(const std::u16string& units) { return newText(units); }
  RecordingEngine& recording() { return recordingEngine(); }
};

using Rows = std::vector<std::vector<HostValue>>;

SQLAnswer rowsAnswer(Rows rows) {
  SQLAnswer answer;
  answer.rows = std::move(rows);
  return answer;
}

// An answer with an error code and no rows. The message is what the caller gets in place of a
// result, and an empty one leaves the caller with no result at all.
SQLAnswer failure(fmx::errcode error, std::u16string message) {
  SQLAnswer answer;
  answer.error = error;
  answer.message = std::move(message);
  return answer;
}

TEST_F(EngineTest, EvaluationsAreRecordedWithTheirSession) {
  Owned<fmx::ExprEnv> env = newEnvironment(9);
  Owned<fmx::Data> result = newData();
  EXPECT_EQ(env->Evaluate(*text(u"Get(FileName)"), *result), 0);
  // Unscripted: an empty text.
  EXPECT_EQ(valueOf(*result), HostValue::fromText(u""));
  // The write is booked under the evaluation itself and not under one of the FM_Data setters.
  EXPECT_EQ(writesOf(*result).lastCall, "FM_ExprEnv_Evaluate");

  std::vector<RecordingEngine::Request> requests = recording().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, RecordingEngine::RequestKind::Evaluate);
  EXPECT_EQ(requests[0].sessionId, 9u);
  EXPECT_EQ(requests[0].text, u"Get(FileName)");
}

// Shows which scripted answer wins: one for the request's position first, then the queue, then the
// calculation's text, and the default last.
TEST_F(EngineTest, ScriptedEvaluationAnswersByPositionNextTextAndDefault) {
  // Positions count from 1. This answer serves the second request without using up the queue, so
  // the queued 1224 waits for the third.
  recording().answerEvaluation(2, EvalAnswer{0, HostValue::fromText(u"second")});
  recording().answerNextEvaluation(EvalAnswer{0, HostValue::fromNumber(1)});
  recording().answerNextEvaluation(EvalAnswer{1224, {}});
  recording().answerCalculation(u"Get(LayoutTableName)",
                                EvalAnswer{0, HostValue::fromText(u"Contacts")});
  recording().setDefaultEvalAnswer(EvalAnswer{0, HostValue::fromText(u"default")});

  Owned<fmx::ExprEnv> env = newEnvironment(1);
  struct Expect {
    const char16_t* calculation;
    fmx::errcode error;
    HostValue result;  // invalid: left untouched
  };
  // The same calculation is asked three times and gets three answers: the queue's 1, the
  // positional "second", and "Contacts" once the queue has run dry.
  const Expect expected[] = {
      {u"Get(LayoutTableName)", 0, HostValue::fromNumber(1)},  // the queue comes before the text
      {u"Get(LayoutTableName)", 0, HostValue::fromText(u"second")},
      {u"Bad(1)", 1224, HostValue::invalid()},
      {u"Get(LayoutTableName)", 0, HostValue::fromText(u"Contacts")},
      {u"Other", 0, HostValue::fromText(u"default")},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(utf8FromUTF16(e.calculation));
    // A new result for each case starts out invalid, so the failed evaluation can be seen to have
    // written nothing.
    Owned<fmx::Data> result = newData();
    EXPECT_EQ(env->Evaluate(*text(e.calculation), *result), e.error);
    EXPECT_EQ(valueOf(*result), e.result);
  }
  EXPECT_EQ(recording().calculations().size(), 5u);
}

TEST_F(EngineTest, RowsAndTheirFailureMessageReachTheRowVector) {
  Owned<fmx::ExprEnv> env = newEnvironment(3);
  Owned<fmx::DataVect> parameters =
      newDataVect({HostValue::fromText(u"Smith"), HostValue::fromDate(2024, 3, 5)});
  // The second row ends in a typed empty value, which must come back with its type and not as an
  // empty text.
  recording().answerNextSQL(rowsAnswer({{HostValue::fromText(u"a"), HostValue::fromNumber(1)},
                                        {HostValue::fromText(u"b"), HostValue::emptyOf(2)}}));
  // A failure with a message comes back as one row holding one text; a failure without one leaves
  // the row vector empty.
  recording().answerNextSQL(failure(8309, u"Syntax error near FROM"));
  recording().answerNextSQL(failure(8310, u""));

  fmx::RowVectAutoPtr rows;
  EXPECT_EQ(
      env->ExecuteFileSQL(*text(u"SELECT \"Name\", \"N\" FROM \"T\" WHERE \"Name\"=? AND \"D\"=?"),
                          *text(u"Sales"), *parameters, *rows),
      0);
  EXPECT_EQ(rowsOf(*rows), (Rows{{HostValue::fromText(u"a"), HostValue::fromNumber(1)},
                                 {HostValue::fromText(u"b"), HostValue::emptyOf(2)}}));

  // The vector still holds the two rows of the first statement. Each request replaces them, so
  // neither failure may leave old rows behind.
  EXPECT_EQ(env->ExecuteFileSQL(*text(u"SELEC"), *text(u""), *parameters, *rows), 8309);
  EXPECT_EQ(rowsOf(*rows), (Rows{{HostValue::fromText(u"Syntax error near FROM")}}));
  EXPECT_EQ(env->ExecuteFileSQL(*text(u"SELEC"), *text(u""), *parameters, *rows), 8310);
  EXPECT_TRUE(rows->IsEmpty());

  std::vector<RecordingEngine::Request> requests = recording().requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, RecordingEngine::RequestKind::ExecuteSQL);
  EXPECT_EQ(requests[0].sessionId, 3u);
  EXPECT_EQ(requests[0].fileName, u"Sales");
  EXPECT_EQ(requests[0].parameters, valuesOf(*parameters));
  EXPECT_EQ(requests[1].fileName, u"");
}

// An engine that makes a row in the request's row sink, as the database's engine does, and then
// answers as told: success, a failure with the host's message, or running out of memory.
class SinkEngine final : public HostEngine {
 public:
  // What the engine does once its row is already in the sink, which is the point at which a
  // partial result could leak to the caller.
  enum class Then { succeed, fail, runOutOfMemory };
  Then then = Then::succeed;

  SQLAnswer executeSQL(const SQLRequest& request) override {
    // Without a sink the request fails with a code no test here expects from this engine, so a
    // missing sink shows up at once.
    if (!request.rowSink) return failure(8310, u"No row sink");
    // The row is opened first and then gets its two values in column order, each written through
    // the reference that addValue returns.
    request.rowSink->addRow(2);
    request.rowSink->addValue() = HostValue::fromText(u"a");
    request.rowSink->addValue() = HostValue::fromNumber(1);
    // Thrown only after the row is complete, so the caller's vector has to be emptied of a row
    // that looks valid.
    if (then == Then::runOutOfMemory) throw std::bad_alloc();
    // The successful answer carries no rows of its own; the ones in the sink count as the result.
    // With a failure they are dropped in favour of the message.
    return then == Then::fail ? failure(8309, u"Syntax error near FROM") : SQLAnswer{};
  }
  EvalAnswer evaluate(const EvalRequest&) override { return {}; }
};

TEST_F(EngineTest, RowsMadeInTheRowSinkAreTheAnswerOnlyWhenTheEngineSucceeds) {
  // The test keeps its own shared pointer so that it can change the engine's behaviour between
  // requests while the host holds the same engine.
  auto engine = std::make_shared<SinkEngine>();
  setHostEngine(engine);
  Owned<fmx::ExprEnv> env = newEnvironment(1);
  Owned<fmx::DataVect> none = newDataVect();
  fmx::RowVectAutoPtr rows;
  EXPECT_EQ(env->ExecuteFileSQL(*text(u"SELECT 1"), *text(u""), *none, *rows), 0);
  EXPECT_EQ(rowsOf(*rows), (Rows{{HostValue::fromText(u"a"), HostValue::fromNumber(1)}}));

  engine->then = SinkEngine::Then::fail;
  EXPECT_EQ(env->ExecuteFileSQL(*text(u"SELECT 2"), *text(u""), *none, *rows), 8309);
  EXPECT_EQ(rowsOf(*rows), (Rows{{HostValue::fromText(u"Syntax error near FROM")}}));

  engine->then = SinkEngine::Then::runOutOfMemory;
  // The engine's exception reaches the caller as std::bad_alloc, and the row made before it was
  // thrown is not left in the vector.
  EXPECT_THROW(env->ExecuteFileSQL(*text(u"SELECT 3"), *text(u""), *none, *rows), std::bad_alloc);
  EXPECT_TRUE(rows->IsEmpty());
}

TEST_F(EngineTest, TextResultsJoinRowsWithTheCallersSeparators) {
  Owned<fmx::ExprEnv> env = newEnvironment(1);
  Owned<fmx::DataVect> none = newDataVect();
  // The answers are bound to request positions 1 to 4, so the statements below must be issued in
  // this order.
  recording().answerSQL(1,
                        rowsAnswer({{HostValue::fromText(u"a"), HostValue::fromNumber(1.5)},
                                    {HostValue::fromText(u"b"), HostValue::fromDate(2024, 3, 5)}}));
  SQLAnswer given;
  // A text supplied by the engine is passed on as it stands; the separators given with that
  // request are not applied.
  given.text = u"as the engine wrote it";
  recording().answerSQL(2, given);
  recording().answerSQL(3, failure(8309, u"Unknown table"));
  recording().answerSQL(4, failure(8310, u""));

  Owned<fmx::Data> result = newData();
  EXPECT_EQ(
      env->ExecuteFileSQLTextResult(*text(u"SELECT 1"), *text(u""), *none, *result, u'|', u'\n'),
      0);
  // Columns are joined with the first separator and rows with the second, with none after the last
  // row: a, 1.5, then b and the date as 3/5/2024.
  EXPECT_EQ(valueOf(*result), HostValue::fromText(u"a|1.5\nb|3/5/2024"));
  EXPECT_EQ(
      env->ExecuteFileSQLTextResult(*text(u"SELECT 2"), *text(u""), *none, *result, u',', u'\r'),
      0);
  EXPECT_EQ(valueOf(*result), HostValue::fromText(u"as the engine wrote it"));
  EXPECT_EQ(
      env->ExecuteFileSQLTextResult(*text(u"SELECT 3"), *text(u""), *none, *result, u',', u'\r'),
      8309);
  EXPECT_EQ(valueOf(*result), HostValue::fromText(u"Unknown table"));

  // A new result is needed here: the earlier one has been written three times, and this check is
  // that a failure without a message writes nothing.
  Owned<fmx::Data> untouched = newData();
  EXPECT_EQ(
      env->ExecuteFileSQLTextResult(*text(u"SELECT 4"), *text(u""), *none, *untouched, u',', u'\r'),
      8310);
  EXPECT_EQ(writesOf(*untouched).writes, 0);

  std::vector<RecordingEngine::Request> requests = recording().requests();
  EXPECT_EQ(requests[0].kind, RecordingEngine::RequestKind::ExecuteSQLTextResult);
  EXPECT_EQ(requests[0].columnSeparator, u'|');
  EXPECT_EQ(requests[0].rowSeparator, u'\n');
  EXPECT_EQ(recording().statements(),
            (std::vector<std::u16string>{u"SELECT 1", u"SELECT 2", u"SELECT 3", u"SELECT 4"}));
}

TEST_F(EngineTest, AStatementAnswerServesEveryRequestWithThatText) {
  // An answer bound to a statement's text is not used up, unlike a queued one: both rounds below
  // get "1". Another statement does not match it and gets an empty text.
  recording().answerStatement(u"SELECT 1", rowsAnswer({{HostValue::fromNumber(1)}}));
  Owned<fmx::ExprEnv> env = newEnvironment(1);
  Owned<fmx::DataVect> none = newDataVect();
  for (int i = 0; i < 2; ++i) {
    Owned<fmx::Data> result = newData();
    EXPECT_EQ(
        env->ExecuteFileSQLTextResult(*text(u"SELECT 1"), *text(u""), *none, *result, ',', '\r'),
        0);
    EXPECT_EQ(valueOf(*result), HostValue::fromText(u"1"));
  }
  Owned<fmx::Data> other = newData();
  env->ExecuteFileSQLTextResult(*text(u"SELECT 2"), *text(u""), *none, *other, ',', '\r');
  EXPECT_EQ(valueOf(*other), HostValue::fromText(u""));
}

// Evaluations and statements share one record, so their order relative to each other is kept;
// calculations() picks just the evaluations out of it.
TEST_F(EngineTest, RequestsKeepTheirOrderAcrossKinds) {
  Owned<fmx::ExprEnv> env = newEnvironment(1);
  Owned<fmx::DataVect> none = newDataVect();
  Owned<fmx::Data> result = newData();
  env->Evaluate(*text(u"A"), *result);
  fmx::RowVectAutoPtr rows;
  env->ExecuteFileSQL(*text(u"B"), *text(u""), *none, *rows);
  env->Evaluate(*text(u"C"), *result);
  std::vector<RecordingEngine::Request> requests = recording().requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].text, u"A");
  EXPECT_EQ(requests[1].text, u"B");
  EXPECT_EQ(requests[2].text, u"C");
  EXPECT_EQ(recording().calculations(), (std::vector<std::u16string>{u"A", u"C"}));

  recording().reset();
  EXPECT_TRUE(recording().requests().empty());
}

// An engine of its own: evaluates a call of a registered function through the host, the way
// the database's evaluator does, and answers SQL through the recording engine.
class CallingEngine final : public HostEngine {
 public:
  SQLAnswer executeSQL(const SQLRequest& request) override {
    // Passes the statement on, so scripted answers and the record keep working although this
    // engine is the one installed.
    return recordingEngine().executeSQL(request);
  }
  EvalAnswer evaluate(const EvalRequest& request) override {
    // Takes the whole expression as the function's name and calls it without arguments. Handing on
    // the request's environment is what lets SQL issued inside the function run under the caller's
    // session.
    FunctionCall call = callFunction(*request.environment, request.expression, {});
    return EvalAnswer{call.error, call.result};
  }
};

// Issues a statement while an evaluation is still in progress and writes the answer straight into
// the function's own result. The statement's error code becomes the function's error code.
fmx::errcode sqlCallback(fmx::int16, const fmx::ExprEnv& env, const fmx::DataVect&,
                         fmx::Data& result) {
  fmx::TextAutoPtr statement, file;
  const std::u16string sql = u"SELECT 7";
  // The length is given in UTF-16 units and must match the literal: "SELECT 7" has 8.
  statement->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(sql.data()), 8);
  fmx::DataVectAutoPtr none;
  return env.ExecuteFileSQLTextResult(*statement, *file, *none, result, ',', '\r');
}

TEST_F(EngineTest, AnotherEngineTakesOverAndARegisteredFunctionCanIssueSQLFromInsideIt) {
  {
    // The id and the name are released at the end of this block, before the function is called, so
    // the registration cannot depend on them.
    fmx::QuadCharAutoPtr id('R', 'y', 'x', 't');
    Owned<fmx::Text> name = text(u"RyxTavrel_Seven");
    ASSERT_EQ(fmx::ExprEnv::RegisterExternalFunction(*id, 50, *name, *name, 0, 0, 0, sqlCallback),
              0);
  }
  // Queued in the recording engine, which the nested statement reaches by way of the other engine:
  // Evaluate runs CallingEngine::evaluate, which calls sqlCallback, which comes back in through
  // executeSQL.
  recording().answerNextSQL(rowsAnswer({{HostValue::fromNumber(7)}}));
  auto engine = std::make_shared<CallingEngine>();
  setHostEngine(engine);
  EXPECT_EQ(hostEngine(), engine);

  Owned<fmx::ExprEnv> env = newEnvironment(5);
  Owned<fmx::Data> result = newData();
  EXPECT_EQ(env->Evaluate(*text(u"RyxTavrel_Seven"), *result), 0);
  EXPECT_EQ(valueOf(*result), HostValue::fromText(u"7"));
  std::vector<RecordingEngine::Request> requests = recording().requests();
  ASSERT_EQ(requests.size(), 1u);  // the evaluation went to the other engine
  // The session of the outer evaluation, 5, has survived the trip through the callback.
  EXPECT_EQ(requests[0].sessionId, 5u);

  // A reset also puts the recording engine back, so an engine installed by one test does not carry
  // over.
  resetHost();
  EXPECT_EQ(hostEngine().get(), &recordingEngine());
}

}  // namespace
