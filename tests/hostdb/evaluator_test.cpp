// The calculation evaluator on the demo solution: the texts the plug-in sends, the language's
// pieces they use, its errors, and functions that a plug-in registered.
#include <gtest/gtest.h>

#include <map>

#include "hostdb/hostdb_support.h"

namespace hostdb::testing {
namespace {

struct EvalCase {
  const char* calculation;
  const char* expected;
};

class EvaluatorTest : public DemoFile {};

TEST_F(EvaluatorTest, CalculationsOfTheCatalogAndLayoutQueries) {
  const EvalCase cases[] = {
      {"Get(FileName)", "Sales"},
      {"Get(FilePath)", ""},
      {"Get(LayoutName)", "Contact Details"},
      {"Get(LayoutTableName)", "Contacts"},
      {"Get(RecordID)", "1"},
      {"TableNames(Get(FileName))", "Contacts\rInvoices\rClients"},
      {"Let(TN=TableNames(Get(FileName));ValueCount(TN)&\xC2\xB6&TN&\xC2\xB6&TableIDs(Get(FileName)))",
       "3\rContacts\rInvoices\rClients\r1065089\r1065090\r1065091"},
      {"FieldNames(Get(FileName);\"Clients\")", "Name\rCity\rBorn\rCredit\rCallAt\rCreated\rPhoto\rSearchText\rLabel"},
      {"Let(FN=FieldNames(Get(FileName);\"Invoices\");ValueCount(FN)&\xC2\xB6&FN&\xC2\xB6&FieldIDs(Get(FileName);\"Invoices\"))",
       "9\rNumber\rContactID\rIssued\rDue\rAmount\rPaid\rScan\rTaxRate\rBalance\r1\r2\r3\r4\r5\r6\r7\r8\r9"},
      {"FieldType(Get(FileName);\"Contacts::Name\")&\xC2\xB6&FieldType(Get(FileName);\"Contacts::Credit\")&\xC2\xB6&"
       "FieldType(Get(FileName);\"Contacts::Label\")&\xC2\xB6&FieldType(Get(FileName);\"Contacts::SearchText\")",
       "Standard Text Unindexed 1\rStandard Number Unindexed 1\rUnstoredCalc Text Unindexed 1\rGlobal Text Unindexed 1"},
      {"FieldType(Get(FileName);\"Born\")", "Standard Date Unindexed 1"},
      {"FieldType(Get(FileName);\"Clients::Nope\")", ""},
      {"LayoutNames(Get(FileName))", "Contact Details\rInvoice List"},
      {"Let(LN=LayoutNames(Get(FileName));ValueCount(LN)&\xC2\xB6&LN&\xC2\xB6&LayoutIDs(Get(FileName)))",
       "2\rContact Details\rInvoice List\r1\r2"},
      {"FieldNames(Get(FileName);\"Invoice List\")", "Number\rIssued\rAmount\rBalance\rClients::Name"},
      {"FieldIDs(Get(FileName);\"Invoice List\")", "1\r3\r5\r9\r1065091::1"},
      {"FieldNames(Get(FileName);\"Nothing\")", ""},
      {"TableNames(\"Sales.fmp12\")", "Contacts\rInvoices\rClients"},
      {"TableNames(\"sales\")", "Contacts\rInvoices\rClients"},
      {"TableNames(\"Other\")", ""},
      {"LayoutIDs(\"Other\")", ""},
      // A file alone knows only itself; written without parentheses, as the host's reference
      // writes it, or with empty ones.
      {"DatabaseNames", "Sales"},
      {"databasenames & \"|\" & DatabaseNames()", "Sales|Sales"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.calculation), c.expected) << c.calculation;
}

TEST_F(EvaluatorTest, PiecesOfTheLanguage) {
  const EvalCase cases[] = {
      {"\"a\\\"b\"", "a\"b"},
      {"\"back\\\\slash\"", "back\\slash"},
      {"\"pilcrow \\\xC2\xB6 kept\"", "pilcrow \xC2\xB6 kept"},
      {"\"line\xC2\xB6next\"", "line\rnext"},
      {"\"a\" & \xC2\xB6 & \"b\"", "a\rb"},
      {"12 & \"x\" & 0.50", "12x0.5"},
      {"(\"a\" & \"b\") & \"c\"", "abc"},
      {"  \"spaced\"\r\n & /* a comment */ \"out\" // the end", "spacedout"},
      {"ValueCount(\"\")", "0"},
      {"ValueCount(\"a\")", "1"},
      {"ValueCount(\"a\xC2\xB6\x62\xC2\xB6\")", "2"},
      {"ValueCount(\"a\xC2\xB6\xC2\xB6\x62\")", "3"},
      {"ValueCount(\"a\nb\")", "2"},
      {"Let(x=\"1\";x&x)", "11"},
      {"Let([a=\"1\";b=a&\"2\"];b&a)", "121"},
      {"Let(a=\"outer\";Let(a=\"inner\";a)&a)", "innerouter"},
      {"LET(X=1;x)", "1"},
      {"valuecount(\"a\")", "1"},
      {"get(filename)", "Sales"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.calculation), c.expected) << c.calculation;
}

TEST_F(EvaluatorTest, ErrorsOfTheLanguage) {
  const EvalCase cases[] = {
      {"NoSuchFunction(1)", "ERROR 1224"},
      {"Get(Nonsense)", "ERROR 1215"},
      {"Get(\"FileName\")", "ERROR 1215"},
      {"ValueCount()", "ERROR 1201"},
      {"ValueCount(\"a\";\"b\")", "ERROR 1202"},
      {"FieldNames(Get(FileName))", "ERROR 1201"},
      {"\"open", "ERROR 1206"},
      {"(\"a\"", "ERROR 1207"},
      {"\"a\")", "ERROR 1207"},
      {"ValueCount(\"a\"", "ERROR 1207"},
      {"\"a\" &", "ERROR 1203"},
      {"1 2", "ERROR 1208"},
      {"\"a\" \"b\"", "ERROR 1208"},
      {"/* open", "ERROR 1205"},
      {"Contacts::Nope", "ERROR 102"},
      {"Nope", "ERROR 102"},
      {"Let(x=1;y)", "ERROR 102"},
      {"Let([x=1;x=2];x)", "ERROR 1213"},
      {"& \"a\"", "ERROR 1204"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.calculation), c.expected) << c.calculation;
}

// The host's error texts for its codes: EvaluationError's page gives 1207, "Unbalanced
// parenthesis", for abs(-1 without its closing parenthesis; 1203 is "Unexpected end of
// calculation".
TEST_F(EvaluatorTest, ACalculationThatEndsTooEarlySaysWhy) {
  const struct {
    const char* calculation;
    int code;
    const char* message;
  } cases[] = {
      {"Abs(-1", errors::kUnbalancedParenthesis, "Unbalanced parenthesis."},
      {"(1 + 2", errors::kUnbalancedParenthesis, "Unbalanced parenthesis."},
      {"1 + 2)", errors::kUnbalancedParenthesis, "Unbalanced parenthesis."},
      {"Left(\"abc\"; (1)", errors::kUnbalancedParenthesis, "Unbalanced parenthesis."},
      {"1 +", errors::kUnexpectedEnd, "Unexpected end of calculation."},
      {"Let(x = 1;", errors::kUnexpectedEnd, "Unexpected end of calculation."},
  };
  for (const auto& c : cases) {
    Value v;
    Status s = file->evaluate(c.calculation, &v);
    EXPECT_EQ(s.code, c.code) << c.calculation;
    EXPECT_EQ(s.message, c.message) << c.calculation;
  }
}

TEST_F(EvaluatorTest, HugeCalculationsAreAnsweredWithoutExhaustingTheStack) {
  std::string deep = std::string(100000, '(') + "\"x\"" + std::string(100000, ')');
  EXPECT_EQ(eval(deep), "ERROR 1200");
  std::string deepCalls;
  for (int i = 0; i < 5000; ++i) deepCalls += "ValueCount(";
  deepCalls += "\"a\"" + std::string(5000, ')');
  EXPECT_EQ(eval(deepCalls), "ERROR 1200");
  std::string longChain = "\"a\"";
  for (int i = 0; i < 100000; ++i) longChain += "&\"a\"";
  EXPECT_EQ(eval(longChain), std::string(100001, 'a'));
}

TEST_F(EvaluatorTest, ResultsKeepTheirKind) {
  Value v;
  ASSERT_TRUE(file->evaluate("Get(RecordID)", &v).ok());
  EXPECT_EQ(v, Value::number(std::int64_t{1}));
  ASSERT_TRUE(file->evaluate("ValueCount(TableNames(Get(FileName)))", &v).ok());
  EXPECT_EQ(v, Value::number(std::int64_t{3}));
  ASSERT_TRUE(file->evaluate("7", &v).ok());
  EXPECT_EQ(v.kind(), ValueKind::number);
  ASSERT_TRUE(file->evaluate("7 & \"\"", &v).ok());
  EXPECT_EQ(v, Value::text("7"));
  EXPECT_EQ(file->evaluate("Get(FileName)", nullptr).code, errors::kSqlError);
}

TEST_F(EvaluatorTest, AWindowOfTheCallerTakesThePlaceOfTheFilesWindow) {
  Window other{"Invoice List", 2};
  EvalOptions options;
  options.window = &other;
  EXPECT_EQ(eval("Get(LayoutName) & \"/\" & Get(LayoutTableName) & \"/\" & Get(RecordID)", options), "Invoice List/Invoices/2");
  EXPECT_EQ(eval("FieldType(Get(FileName);\"Amount\")", options), "Standard Number Unindexed 1");
  EXPECT_EQ(eval("Get(LayoutName)"), "Contact Details");
  Window none;
  options.window = &none;
  EXPECT_EQ(eval("Get(LayoutName) & Get(LayoutTableName) & Get(RecordID)", options), "0");
}

// A window whose record was removed shows another of its table, as the host's window moves on:
// the next record, past the last the one before, none in an empty table; its field references
// read the record it shows. A window of the caller moves the same way.
TEST_F(EvaluatorTest, AWindowWhoseRecordWasRemovedShowsTheNextOrThePrevious) {
  const std::string shown = "Get(RecordID) & \"/\" & Contacts::Name";
  const struct {
    const char* removal;
    const char* shown;
  } steps[] = {
      {nullptr, "3/Cleo O'Brien"},
      {R"(DELETE FROM "Contacts" WHERE rowid = 3)", "4/dana dale"},
      {R"(DELETE FROM "Contacts" WHERE rowid = 4)", "2/Bob Baker"},
      {R"(DELETE FROM "Contacts" WHERE rowid = 1)", "2/Bob Baker"},
      {R"(DELETE FROM "Contacts")", "0/"},
  };
  ASSERT_TRUE(file->setWindow({"Contact Details", 3}).ok());
  Window caller{"Contact Details", 3};
  EvalOptions options;
  options.window = &caller;
  for (const auto& step : steps) {
    if (step.removal) {
      ASSERT_TRUE(run(step.removal).ok()) << step.removal;
    }
    EXPECT_EQ(eval(shown), step.shown) << (step.removal ? step.removal : "");
    EXPECT_EQ(eval(shown, options), step.shown) << (step.removal ? step.removal : "");
  }
}

// A plug-in's registrations as the SDK layer would keep them.
class FakePlugin : public ExternalFunctions {
 public:
  explicit FakePlugin(File& file) : file_(file) {}

  std::optional<ExternalFunctionInfo> find(std::string_view name) const override {
    if (name == "RyxTavrel_ExecuteSQL") return ExternalFunctionInfo{1, 3};
    if (name == "RyxTavrel_Fail") return ExternalFunctionInfo{0, -1};
    return std::nullopt;
  }

  int call(std::string_view name, const std::vector<Value>& args, Value& result) override {
    calls.emplace_back(name);
    if (name == "RyxTavrel_Fail") return 1225;
    std::string columnSeparator = args.size() > 1 ? args[1].asText() : ",";
    std::string out;
    // The plug-in's callback runs SQL on the same file while the calculation is running.
    Status s = file_.executeSQLText(args[0].asText(), {}, columnSeparator, "\r", &out);
    result = Value::text(s.ok() ? out : "ERROR: ExecuteSQL: " + s.message);
    return 0;
  }

  std::vector<std::string> calls;

 private:
  File& file_;
};

TEST_F(EvaluatorTest, RegisteredFunctionsRunThroughThePluginsCallback) {
  FakePlugin plugin(*file);
  EvalOptions options;
  options.functions = &plugin;
  EXPECT_EQ(eval("RyxTavrel_ExecuteSQL(\"SELECT \\\"Name\\\", \\\"City\\\" FROM \\\"Clients\\\" WHERE rowid < 3\"; \" - \")", options),
            "Ann Archer - Boston\rBob Baker - Chicago");
  EXPECT_EQ(eval("Let(n=ValueCount(RyxTavrel_ExecuteSQL(\"SELECT rowid FROM \\\"Contacts\\\"\"));\"rows: \" & n)", options), "rows: 4");
  EXPECT_EQ(plugin.calls.size(), 2u);

  EXPECT_EQ(eval("RyxTavrel_ExecuteSQL()", options), "ERROR 1201");
  EXPECT_EQ(eval("RyxTavrel_ExecuteSQL(\"a\";\"b\";\"c\";\"d\")", options), "ERROR 1202");
  EXPECT_EQ(eval("RyxTavrel_Fail()", options), "ERROR 1225");
  // The whole calculation is checked before anything runs.
  EXPECT_EQ(eval("RyxTavrel_ExecuteSQL(\"DELETE FROM \\\"Contacts\\\"\") & NoSuchFunction()", options), "ERROR 1224");
  EXPECT_EQ(plugin.calls.size(), 3u);
  EXPECT_EQ(text(R"(SELECT COUNT(*) FROM "Contacts")"), "4");
  // Without the plug-in's functions the name is unknown.
  EXPECT_EQ(eval("RyxTavrel_ExecuteSQL(\"SELECT 1\")"), "ERROR 1224");
}

}  // namespace
}  // namespace hostdb::testing
