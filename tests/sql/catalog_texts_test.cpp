// The catalog against the stand-in host's recording engine: the exact statements and
// calculations of every operation on both roads, which road each host version takes, the
// pairing of names with ids, the checks and their messages, the skip flags, the field-type
// mappings, names that must neither end a literal nor change, and the debug trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalog_support.h"
#include "core/log/DebugLog.h"
#include "core/fileref_fixture.h"
#include "sql/SQLCatalog.h"

namespace {

using namespace catalogtest;

// The part of the error that follows an operation's own prefix when the version text leads it to
// SQL but the extension API is 51. No request reaches the engine in that case, so this text is the
// answer without the host having been asked.
const std::string kNoSQLInterface =
    "Error Executing SQL; FileMaker Error: Function referred to is not supported in this "
    "context (1225)";

// Adds nothing to its base but a suite name. Each test therefore starts on kCatalogHost with a
// fresh environment; a test for the older road has to call setHost itself before its first
// operation.
class CatalogTextsTest : public CatalogHostTest {};

// --- Exact texts on both roads -----------------------------------------------------------------

struct TextCase {
  // Used for the failure trace only and not unique: "sqlTableNames" stands once for each road, and
  // the API number added in the trace tells the two apart.
  const char* name;
  // Held by value, but its version text is a bare pointer. The entries point to string literals,
  // which live as long as the program, so copying a case is harmless; a pointer into a temporary
  // string would not be.
  HostFacts host;
  // Runs one operation with output variables of its own. The loop drops the returned text, so an
  // operation that ends in an error still passes as long as it sent the right requests.
  std::function<ucstring(const fmx::ExprEnv&)> run;
  // The whole expected record in the form describe() gives, such as "T SELECT ... @Sales" for a
  // text statement sent with a file name. It is compared as a list, so an additional request fails
  // a case just as a wrong one does.
  std::vector<std::string> requests;
};

// Lets the operations that answer yes or no fit TextCase::run, which has to return a ucstring. The
// call in the argument is made for the request it sends; its answer is thrown away.
ucstring ignoreBool(bool) { return ucstring(); }

// Many names here carry blanks on one side or both, and the expected text carries none: " Sales "
// must arrive as "@Sales". The skip flags are set where an operation has them, because a check
// would put requests of its own in front of the one being compared.
TEST_F(CatalogTextsTest, EachOperationSendsItsExactTexts) {
  const std::vector<TextCase> cases = {
      // Catalog road.
      {"sqlTableNames", kCatalogHost,
       [](const fmx::ExprEnv& e) { ucstringlist l; return sqlTableNames(e, u8(" Sales "), &l); },
       {"T SELECT \"TableName\" FROM \"FileMaker_Tables\" @Sales"}},
      {"sqlTableExists", kCatalogHost,
       [](const fmx::ExprEnv& e) { return ignoreBool(sqlTableExists(e, u8(""), u8("Contacts"))); },
       {"T SELECT \"TableName\" FROM \"FileMaker_Tables\""}},
      {"sqlTableIDs", kCatalogHost,
       [](const fmx::ExprEnv& e) { ucstringlist l; return sqlTableIDs(e, u8(""), &l); },
       {"T SELECT \"TableName\" + '=' +    cast(\"TableID\" AS varchar) FROM \"FileMaker_Tables\""}},
      {"sqlTableID", kCatalogHost,
       [](const fmx::ExprEnv& e) {
         std::uint32_t id = 0;
         // The last argument skips the table check. With false, the statement that lists the
         // tables would be recorded first and this case would see two requests instead of one.
         return sqlTableID(e, u8(""), u8(" Contacts "), &id, true);
       },
       {"T SELECT \"TableID\" FROM \"FileMaker_Tables\" WHERE upper(\"TableName\")=upper('Contacts')"}},
      {"sqlBaseTableNames", kCatalogHost,
       [](const fmx::ExprEnv& e) { ucstringlist l; return sqlBaseTableNames(e, u8(""), &l); },
       {"T SELECT \"TableName\" + '=' + \"BaseTableName\" FROM \"FileMaker_Tables\""}},
      {"sqlBaseTableName", kCatalogHost,
       [](const fmx::ExprEnv& e) {
         ucstring t;
         return sqlBaseTableName(e, u8(""), u8("Clients"), &t, true);
       },
       {"T SELECT \"BaseTableName\" FROM \"FileMaker_Tables\" WHERE upper(\"TableName\")=upper('Clients')"}},
      {"sqlFieldExists", kCatalogHost,
       [](const fmx::ExprEnv& e) {
         // The blank stands before one name and after the other, so both ends are seen to be
         // trimmed. This statement writes blanks around its equals signs, unlike the id and name
         // statements, and the comparison is exact enough to notice.
         return ignoreBool(sqlFieldExists(e, u8(""), u8(" Contacts"), u8("Name "), true));
       },
       {"T SELECT * FROM \"FileMaker_Fields\" WHERE upper(\"TableName\") = upper('Contacts') AND "
        "upper(\"FieldName\") = upper('Name')"}},
      {"sqlFieldNames", kCatalogHost,
       [](const fmx::ExprEnv& e) {
         ucstringlist l;
         return sqlFieldNames(e, u8(""), u8("Contacts"), &l, true);
       },
       {"T SELECT \"FieldName\" FROM \"FileMaker_Fields\" WHERE upper(\"TableName\")=upper('Contacts')"}},
      {"sqlFieldIDs", kCatalogHost,
       [](const fmx::ExprEnv& e) {
         ucstringlist l;
         return sqlFieldIDs(e, u8(""), u8("Contacts"), &l, true);
       },
       {"T SELECT \"FieldName\" + '=' + cast(\"FieldID\" AS varchar) FROM \"FileMaker_Fields\" "
        "WHERE upper(\"TableName\")=upper('Contacts')"}},
      {"sqlFieldID", kCatalogHost,
       [](const fmx::ExprEnv& e) {
         std::uint32_t id = 0;
         // The two flags skip the table check and the field check, in that order. Unskipped, the
         // operation would send three requests: the table list, the field lookup and then this
         // one.
         return sqlFieldID(e, u8(""), u8("Contacts"), u8("Name"), &id, true, true);
       },
       {"T SELECT \"FieldID\" FROM \"FileMaker_Fields\" WHERE upper(\"TableName\")=upper('Contacts') "
        "AND upper(\"FieldName\")=upper('Name')"}},
      {"sqlFieldTypes", kCatalogHost,
       [](const fmx::ExprEnv& e) {
         ucstringlist l;
         // A null wanted list asks for every field of the table. The rows call returns three
         // columns, and the name has to be among them because each item is built as name=type.
         return sqlFieldTypes(e, u8(" Sales"), u8("Contacts"), &l, nullptr, true);
       },
       {"S SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
        "upper(\"TableName\")=upper('Contacts') @Sales"}},
      {"sqlFieldType", kCatalogHost,
       [](const fmx::ExprEnv& e) {
         ucstring t;
         // For one field the caller already knows the name, so the statement asks for type and
         // class alone. The answer's columns therefore sit one place further left than in the list
         // operation, which matters when canned rows are written for it.
         return sqlFieldType(e, u8(""), u8("Contacts"), u8("Name"), &t, true, true);
       },
       {"S SELECT \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
        "upper(\"TableName\")=upper('Contacts') AND upper(\"FieldName\")=upper('Name')"}},
      // Evaluation road: the file name passed in plays no part.
      {"sqlTableNames", kOlderHost,
       [](const fmx::ExprEnv& e) { ucstringlist l; return sqlTableNames(e, u8("Sales"), &l); },
       {"E TableNames(Get(FileName))"}},
      {"sqlTableIDs", kOlderHost,
       [](const fmx::ExprEnv& e) { ucstringlist l; return sqlTableIDs(e, u8("Sales"), &l); },
       {"E Let(TN=TableNames(Get(FileName));ValueCount(TN)&¶&TN&¶&TableIDs(Get(FileName)))"}},
      {"sqlTableID", kOlderHost,
       [](const fmx::ExprEnv& e) {
         std::uint32_t id = 0;
         // The older road has no calculation for a single id. It sends the same Let as sqlTableIDs
         // and picks the id out of the pairs, which is why "Contacts" appears nowhere in the
         // expected request.
         return sqlTableID(e, u8(""), u8("Contacts"), &id, true);
       },
       {"E Let(TN=TableNames(Get(FileName));ValueCount(TN)&¶&TN&¶&TableIDs(Get(FileName)))"}},
      {"sqlFieldNames", kOlderHost,
       [](const fmx::ExprEnv& e) {
         ucstringlist l;
         return sqlFieldNames(e, u8("Sales"), u8(" Contacts "), &l, true);
       },
       {"E FieldNames(Get(FileName);\"Contacts\")"}},
      {"sqlFieldIDs", kOlderHost,
       [](const fmx::ExprEnv& e) {
         ucstringlist l;
         return sqlFieldIDs(e, u8(""), u8("Contacts"), &l, true);
       },
       {"E Let(FN=FieldNames(Get(FileName);\"Contacts\");ValueCount(FN)&¶&FN&¶&FieldIDs(Get(FileName);"
        "\"Contacts\"))"}},
      {"sqlFieldID", kOlderHost,
       [](const fmx::ExprEnv& e) {
         std::uint32_t id = 0;
         // As with the table id, the pairs of the whole table are fetched and searched afterwards:
         // the table's name is in the request, the field's is not.
         return sqlFieldID(e, u8(""), u8("Contacts"), u8("Name"), &id, true, true);
       },
       {"E Let(FN=FieldNames(Get(FileName);\"Contacts\");ValueCount(FN)&¶&FN&¶&FieldIDs(Get(FileName);"
        "\"Contacts\"))"}},
      {"sqlFieldExists probe", {52, u"Pro 8.4v1"},
       [](const fmx::ExprEnv& e) {
         // Neither shared host reaches the probe: API 56 asks the catalog and API 51 sends nothing
         // at all, so this case brings a host with API 52. The probe selects the field from its
         // table directly, and the file name "Sales" leaves no mark on the request.
         return ignoreBool(sqlFieldExists(e, u8("Sales"), u8(" Contacts"), u8(" Name"), true));
       },
       {"S SELECT \"Name\" FROM \"Contacts\" WHERE rowid=1"}},
      {"sqlFieldTypes", kOlderHost,
       [](const fmx::ExprEnv& e) {
         ucstringlist l;
         // Two wanted names become two FieldType calls joined by ¶ in one calculation, so the
         // answer has one line for each name in the same order. Without a wanted list this road
         // would first have to ask for the field names, a second request.
         const ucstringlist wanted = u8list({"Name", "City"});
         return sqlFieldTypes(e, u8(""), u8(" Contacts"), &l, &wanted, true);
       },
       {"E FieldType(Get(FileName);\"Contacts::Name\")&¶&FieldType(Get(FileName);\"Contacts::City\")"}},
      {"sqlFieldType", kOlderHost,
       [](const fmx::ExprEnv& e) {
         ucstring t;
         // Table and field are trimmed separately before they are joined with "::". Trimming the
         // joined name instead would leave the inner blanks of "Contacts ::  Name" in place.
         return sqlFieldType(e, u8(""), u8("Contacts "), u8(" Name"), &t, true, true);
       },
       {"E FieldType(Get(FileName);\"Contacts::Name\")"}},
      // Layouts, the same on every host.
      {"envLayoutNames", kCatalogHost,
       [](const fmx::ExprEnv& e) { ucstringlist l; return envLayoutNames(e, &l); },
       {"E LayoutNames(Get(FileName))"}},
      {"envLayoutExists", kOlderHost,
       [](const fmx::ExprEnv& e) { return ignoreBool(envLayoutExists(e, u8(" Details "))); },
       {"E LayoutNames(Get(FileName))"}},
      {"envLayoutIDs", kCatalogHost,
       [](const fmx::ExprEnv& e) { ucstringlist l; return envLayoutIDs(e, &l); },
       {"E Let(LN=LayoutNames(Get(FileName));ValueCount(LN)&¶&LN&¶&LayoutIDs(Get(FileName)))"}},
      {"envLayoutID", kOlderHost,
       [](const fmx::ExprEnv& e) {
         std::uint32_t id = 0;
         // A layout's id is also read from the full list of pairs. The true skips the existence
         // check, which would send LayoutNames first.
         return envLayoutID(e, u8("Details"), &id, true);
       },
       {"E Let(LN=LayoutNames(Get(FileName));ValueCount(LN)&¶&LN&¶&LayoutIDs(Get(FileName)))"}},
      {"envLayoutFieldNames", kCatalogHost,
       [](const fmx::ExprEnv& e) {
         ucstringlist l;
         // Layout fields come from the same FieldNames calculation as table fields on the older
         // road, with the layout's name as second argument. The blank inside "Contact Details" has
         // to survive while the outer ones go.
         return envLayoutFieldNames(e, u8(" Contact Details "), &l, true);
       },
       {"E FieldNames(Get(FileName);\"Contact Details\")"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on API " + std::to_string(c.host.apiVersion));
    // Empties the record so that the comparison below sees the requests of this case alone. The
    // environment made in SetUp stays in use across these resets, and the host facts are set anew
    // each time because the previous case may have left the other road's.
    ryxhost::resetHost();
    setHost(c.host);
    c.run(env());
    EXPECT_EQ(recordedRequests(), c.requests);
  }
}

// --- Roads by host version --------------------------------------------------------------------

// Which requests reach the host for each operation (checks skipped): "T"/"S" a text or rows
// statement, "E" a calculation; "-" none at all.
TEST_F(CatalogTextsTest, EachHostVersionTakesItsRoad) {
  // Unlike TextCase, this returns nothing: an operation that a host refuses is as welcome as one
  // that succeeds, since only the requests it sent are looked at.
  struct Op {
    const char* name;
    std::function<void(const fmx::ExprEnv&)> run;
  };
  // The position of an operation here is its row in the expected table below. One that is added,
  // removed or moved needs the same change there, or it is compared with another operation's row.
  const std::vector<Op> ops = {
      {"sqlTableNames", [](const fmx::ExprEnv& e) { ucstringlist l; sqlTableNames(e, u8(""), &l); }},
      {"sqlTableIDs", [](const fmx::ExprEnv& e) { ucstringlist l; sqlTableIDs(e, u8(""), &l); }},
      {"sqlTableID", [](const fmx::ExprEnv& e) { std::uint32_t i; sqlTableID(e, u8(""), u8("T"), &i, true); }},
      {"sqlBaseTableNames", [](const fmx::ExprEnv& e) { ucstringlist l; sqlBaseTableNames(e, u8(""), &l); }},
      {"sqlBaseTableName", [](const fmx::ExprEnv& e) { ucstring t; sqlBaseTableName(e, u8(""), u8("T"), &t, true); }},
      {"sqlFieldExists", [](const fmx::ExprEnv& e) { sqlFieldExists(e, u8(""), u8("T"), u8("F"), true); }},
      {"sqlFieldNames", [](const fmx::ExprEnv& e) { ucstringlist l; sqlFieldNames(e, u8(""), u8("T"), &l, true); }},
      {"sqlFieldIDs", [](const fmx::ExprEnv& e) { ucstringlist l; sqlFieldIDs(e, u8(""), u8("T"), &l, true); }},
      {"sqlFieldID", [](const fmx::ExprEnv& e) { std::uint32_t i; sqlFieldID(e, u8(""), u8("T"), u8("F"), &i, true, true); }},
      {"sqlFieldTypes", [](const fmx::ExprEnv& e) {
         ucstringlist l;
         // A wanted name keeps the older road to one calculation. With a null list it would ask
         // for the table's field names before the types, and the cell would no longer describe the
         // type request alone.
         const ucstringlist wanted = u8list({"F"});
         sqlFieldTypes(e, u8(""), u8("T"), &l, &wanted, true);
       }},
      {"sqlFieldType", [](const fmx::ExprEnv& e) { ucstring t; sqlFieldType(e, u8(""), u8("T"), u8("F"), &t, true, true); }},
      {"envLayoutIDs", [](const fmx::ExprEnv& e) { ucstringlist l; envLayoutIDs(e, &l); }},
  };
  // API number and version text vary independently, which shows the fact each operation goes by.
  // sqlTableNames calculates on all three 8.4 hosts; with 8.5 it turns to SQL, and only then does
  // the API decide: 51 sends nothing, 52 the rows call, 56 the text call. sqlTableIDs gives the
  // same three answers for both texts.
  const std::vector<HostFacts> hosts = {{51, u"Pro 8.4v1"}, {52, u"Pro 8.4v1"}, {56, u"Pro 8.4v1"},
                                        {51, u"Pro 8.5v1"}, {52, u"Pro 8.5v1"}, {56, u"Pro 8.5v1"}};
  // One row per operation, one column per host above.
  const std::vector<std::vector<std::string>> expected = {
      {"E", "E", "E", "-", "S", "T"},  // sqlTableNames: version text
      {"E", "S", "T", "E", "S", "T"},  // sqlTableIDs: API
      {"E", "S", "T", "E", "S", "T"},  // sqlTableID: a statement, or the id list
      {"-", "S", "T", "-", "S", "T"},  // sqlBaseTableNames: refused below 52
      {"-", "S", "T", "-", "S", "T"},  // sqlBaseTableName
      {"-", "S", "T", "-", "S", "T"},  // sqlFieldExists: probe or catalog, both statements
      {"E", "E", "E", "-", "S", "T"},  // sqlFieldNames: version text
      {"E", "S", "T", "E", "S", "T"},  // sqlFieldIDs: API
      {"E", "S", "T", "E", "S", "T"},  // sqlFieldID
      {"E", "S", "S", "E", "S", "S"},  // sqlFieldTypes: API, always the rows call
      {"E", "S", "S", "E", "S", "S"},  // sqlFieldType
      {"E", "E", "E", "E", "E", "E"},  // envLayoutIDs: every host
  };
  // Each pair of operation and host starts from a reset engine, because requests left over from
  // the previous pair would lengthen the string of kinds.
  for (std::size_t o = 0; o < ops.size(); ++o) {
    for (std::size_t h = 0; h < hosts.size(); ++h) {
      SCOPED_TRACE(std::string(ops[o].name) + " on API " + std::to_string(hosts[h].apiVersion) +
                   ", " + utf8(std::u16string(hosts[h].versionText)));
      ryxhost::resetHost();
      setHost(hosts[h]);
      ops[o].run(env());
      // Joins the first letter of every recorded request, so two calculations would read "EE" and
      // match no cell. Each cell thus fixes the number of requests as well as their kind; an empty
      // string is shown as "-" to match the table.
      std::string kinds;
      for (const std::string& request : recordedRequests()) kinds += request.substr(0, 1);
      EXPECT_EQ(kinds.empty() ? "-" : kinds, expected[o][h]);
    }
  }
}

// API 51 with version text 8.5 is the combination on which the two facts disagree: the text sends
// name lists to SQL, the API has no SQL call to offer, and the id lists go on using calculations.
TEST_F(CatalogTextsTest, HostsWithoutTheRightFeaturesAnswerWithTheirErrors) {
  setHost({51, u"Pro 8.5v1"});
  // The leftover item shows that a failed call empties the caller's list. Were the list left as it
  // was, a caller who overlooked the error would read old names as an answer.
  ucstringlist list = u8list({"stale"});
  EXPECT_EQ(utf8(sqlTableNames(env(), u8(""), &list)), "Error Getting Table List: " + kNoSQLInterface);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(sqlTableExists(env(), u8(""), u8("Contacts")));
  EXPECT_EQ(utf8(sqlFieldNames(env(), u8(""), u8("Contacts"), &list, true)),
            "Error Getting Field List: " + kNoSQLInterface);
  // With no way to ask, an ordinary field counts as absent. ROWID in the next call is recognised
  // by its trimmed name in whatever case, before a host is needed, so it is found even here.
  EXPECT_FALSE(sqlFieldExists(env(), u8(""), u8("Contacts"), u8("Name"), true));
  EXPECT_TRUE(sqlFieldExists(env(), u8(""), u8("Contacts"), u8(" rowId "), true));
  std::uint32_t id = 7;
  // With the check switched on, the table list cannot be fetched, sqlTableExists turns that
  // failure into false, and the caller is told that the table does not exist. The host's error is
  // not passed on, and the id keeps its 7.
  EXPECT_EQ(utf8(sqlTableID(env(), u8(""), u8("Contacts"), &id, false)),
            "A Table named \"Contacts\" does not exist.");
  EXPECT_EQ(id, 7u);

  list = u8list({"stale"});
  EXPECT_EQ(utf8(sqlBaseTableNames(env(), u8(""), &list)),
            "This function is not available with this version of FileMaker.");
  EXPECT_TRUE(list.empty());
  // Refused before the table check, so even a missing name gets this answer and no request.
  ryxhost::resetHost();
  // The reset just before gives the test a clean record, so the empty one expected below speaks
  // for sqlBaseTableName alone. The version refusal empties the output text, as it empties the
  // list in sqlBaseTableNames.
  ucstring base = u8("stale");
  EXPECT_EQ(utf8(sqlBaseTableName(env(), u8(""), u8("Nope"), &base, false)),
            "This function is not available with this version of FileMaker.");
  EXPECT_TRUE(base.empty());
  EXPECT_TRUE(recordedRequests().empty());

  // The id list still works through the calculation, and so does one id with its check skipped.
  engine().setDefaultEvalAnswer(evalText("2\rContacts\rInvoices\r129\r130"));
  // The answer reads as a count of 2, two names, then two ids. It is set as the default because
  // the next lookup evaluates the same calculation again; there "invoices" matches the second name
  // without regard to case and takes the second id, 130.
  EXPECT_TRUE(sqlTableIDs(env(), u8(""), &list).empty());
  EXPECT_EQ(utf8(list), (std::vector<std::string>{"Contacts=129", "Invoices=130"}));
  EXPECT_TRUE(sqlTableID(env(), u8(""), u8("invoices"), &id, true).empty());
  EXPECT_EQ(id, 130u);
}

// --- Answers and their pairing ----------------------------------------------------------------

TEST_F(CatalogTextsTest, CatalogAnswersFillTheListsInHostOrder) {
  // The third row holds an empty name, which must remain an empty item in its place: rows are
  // neither sorted nor filtered nor skipped. The old item in the list is replaced, not added to.
  engine().answerNextSQL(sqlRows({{"Invoices"}, {"Contacts"}, {""}, {"Clients"}}));
  ucstringlist list = u8list({"stale"});
  EXPECT_TRUE(sqlTableNames(env(), u8(""), &list).empty());
  EXPECT_EQ(utf8(list), (std::vector<std::string>{"Invoices", "Contacts", "", "Clients"}));

  // On the catalog road the statement itself joins name and id, so the rows arrive as finished
  // "name=id" lines and go into the list unchanged. No count and no pairing are involved.
  engine().answerNextSQL(sqlRows({{"Contacts=129"}, {"Clients=131"}}));
  EXPECT_TRUE(sqlTableIDs(env(), u8(""), &list).empty());
  EXPECT_EQ(utf8(list), (std::vector<std::string>{"Contacts=129", "Clients=131"}));

  std::uint32_t id = 0;
  // Two things are tested in one answer: the blank before 131 does not disturb reading the number,
  // and the first row decides, so the 5 in the second is ignored.
  engine().answerNextSQL(sqlRows({{" 131"}, {"5"}}));
  EXPECT_TRUE(sqlTableID(env(), u8(""), u8("Clients"), &id, true).empty());
  EXPECT_EQ(id, 131u);
  // No row, or a value without digits: 0.
  engine().answerNextSQL(sqlRows({}));
  // Having skipped the table check, the caller gets success and an id of 0 for a table that is not
  // there. Code that passes true has to treat 0 as not found, because no error text will say so.
  EXPECT_TRUE(sqlTableID(env(), u8(""), u8("Nope"), &id, true).empty());
  EXPECT_EQ(id, 0u);

  ucstring base = u8("stale");
  // The base name follows the same rule as the id: no row is a success with an empty result, and
  // the previous text is cleared.
  engine().answerNextSQL(sqlRows({}));
  EXPECT_TRUE(sqlBaseTableName(env(), u8(""), u8("Nope"), &base, true).empty());
  EXPECT_TRUE(base.empty());
  engine().answerNextSQL(sqlRows({{"Contacts"}}));
  EXPECT_TRUE(sqlBaseTableName(env(), u8(""), u8("Clients"), &base, true).empty());
  EXPECT_EQ(utf8(base), "Contacts");
}

struct PairingCase {
  const char* name;
  // Lines separated by \r as the calculation returns them: first the count of names, then the
  // names, then the ids.
  std::string answer;
  // Empty means that the operation is expected to succeed.
  std::string error;  // with the operation's own ending after the table/field/layout word
  std::vector<std::string> pairs;
};

// Built on the first call and shared by the three pairing operations. The count alone decides
// where the ids begin. For "3, A, B, 1, 2, 3" the names are A, B and 1, the ids start at 2, and
// A=2, B=3 result; the third name finds no id and is dropped. A count of 65535 takes all the
// remaining lines as names, leaves no ids, and gives an empty list without an error.
const std::vector<PairingCase>& pairingCases() {
  static const std::vector<PairingCase> cases = {
      {"as many ids as names", "2\rA\rB\r1\r2", "", {"A=1", "B=2"}},
      {"fewer ids than names", "3\rA\rB\rC\r7", "", {"A=7"}},
      {"more values than needed", "1\rA\r5\r6\r7", "", {"A=5"}},
      {"fewer names than the count shifts the pairing", "3\rA\rB\r1\r2\r3", "", {"A=2", "B=3"}},
      {"blanks around the count", " 2 \rA\rB\r1\r2", "", {"A=1", "B=2"}},
      {"a count of 65535 ends", "65535\rA\rB\r1\r2", "", {}},
      {"a count of -1 is no count", "-1\rA\r1", "returned nothing.", {}},
      {"a count that is no number", "many\rA\r1", "returned nothing.", {}},
      {"a count of 0", "0\rA\r1", "returned nothing.", {}},
      {"an empty answer", "", "returned nothing.", {}},
  };
  return cases;
}

// Tables, fields and layouts are run through one set of answers, so all three must keep the same
// pairing rules and differ only in the words that open their error.
TEST_F(CatalogTextsTest, OlderHostsPairNamesWithIdsByPosition) {
  setHost(kOlderHost);
  struct Op {
    // Ends in a blank because the rest of the message is appended directly: "FieldNames/IDs " and
    // "returned nothing." form the full text.
    const char* prefix;
    std::function<ucstring(const fmx::ExprEnv&, ucstringlist*)> run;
  };
  const std::vector<Op> ops = {
      {"TableNames/IDs ", [](const fmx::ExprEnv& e, ucstringlist* l) { return sqlTableIDs(e, u8(""), l); }},
      {"FieldNames/IDs ",
       [](const fmx::ExprEnv& e, ucstringlist* l) { return sqlFieldIDs(e, u8(""), u8("T"), l, true); }},
      {"LayoutNames/IDs ", [](const fmx::ExprEnv& e, ucstringlist* l) { return envLayoutIDs(e, l); }},
  };
  for (const Op& op : ops) {
    for (const PairingCase& c : pairingCases()) {
      SCOPED_TRACE(std::string(op.prefix) + c.name);
      // Queues an answer for one evaluation. That is enough because each operation here evaluates
      // once; sqlFieldIDs is called with its table check skipped for this reason, as the check
      // would use up the answer.
      engine().answerNextEvaluation(evalText(c.answer));
      ucstringlist list = u8list({"stale"});
      const ucstring error = op.run(env(), &list);
      // The prefix belongs to the expected text only when there is an error. Adding it
      // unconditionally would make the successful cases expect a bare prefix instead of an empty
      // text.
      EXPECT_EQ(utf8(error), c.error.empty() ? "" : op.prefix + c.error);
      EXPECT_EQ(utf8(list), c.pairs);
    }
  }
}

TEST_F(CatalogTextsTest, CountsBeyond32767ArePairedCompletely) {
  setHost(kOlderHost);
  // Above 32767, the largest value of a signed 16-bit integer, and below 65535, so a count or
  // index kept in such a type would go wrong here. The answer has 80001 lines: the count, 40000
  // names and 40000 ids, with name i carrying id i + 1.
  const std::size_t count = 40000;
  std::string answer = std::to_string(count);
  for (std::size_t i = 0; i < count; ++i) answer += "\rL" + std::to_string(i);
  for (std::size_t i = 0; i < count; ++i) answer += "\r" + std::to_string(i + 1);
  engine().answerNextEvaluation(evalText(answer));
  ucstringlist list;
  EXPECT_TRUE(envLayoutIDs(env(), &list).empty());
  // Asserts instead of expecting, because front() and back() on an empty list would be undefined;
  // a wrong size ends the test here.
  ASSERT_EQ(list.size(), count);
  EXPECT_EQ(utf8(list.front()), "L0=1");
  EXPECT_EQ(utf8(list.back()), "L39999=40000");
}

TEST_F(CatalogTextsTest, OlderHostFieldListsLeaveOutRelatedFields) {
  setHost(kOlderHost);
  // The "::" in a name marks a field of a related table. Such a name is left out because the list
  // is meant to hold the fields of the table itself.
  engine().answerNextEvaluation(evalText("Name\rClients::Name\rCity"));
  ucstringlist list;
  EXPECT_TRUE(sqlFieldNames(env(), u8(""), u8("Contacts"), &list, true).empty());
  EXPECT_EQ(utf8(list), (std::vector<std::string>{"Name", "City"}));

  // A related name keeps its place in the pairing but gives no item.
  engine().answerNextEvaluation(evalText("3\rName\rClients::Name\rCity\r1\r2\r3"));
  // Related names may be dropped only after the pairing. Dropping Clients::Name first would move
  // City up to the second id and report City=2 instead of City=3.
  EXPECT_TRUE(sqlFieldIDs(env(), u8(""), u8("Contacts"), &list, true).empty());
  EXPECT_EQ(utf8(list), (std::vector<std::string>{"Name=1", "City=3"}));

  engine().answerNextEvaluation(evalText("2\rName\rCity\r1\r2"));
  std::uint32_t id = 0;
  EXPECT_TRUE(sqlFieldID(env(), u8(""), u8("Contacts"), u8(" CITY "), &id, true, true).empty());
  EXPECT_EQ(id, 2u);
}

TEST_F(CatalogTextsTest, LayoutIdsTakeTheFirstOfTwoNamesAndReadNamesUpToTheirFirstEqualsSign) {
  std::uint32_t id = 99;
  // Paired, the lines read "List=4", "A=B=5" and "list=6". LIST matches the first and the last
  // without regard to case, and the first one wins. The answer is a default because three lookups
  // read it.
  engine().setDefaultEvalAnswer(evalText("3\rList\rA=B\rlist\r4\r5\r6"));
  EXPECT_TRUE(envLayoutID(env(), u8("LIST"), &id, true).empty());
  EXPECT_EQ(id, 4u);
  EXPECT_TRUE(envLayoutID(env(), u8("A"), &id, true).empty());
  EXPECT_EQ(id, 0u);  // the line "A=B=5" reads as A with the value "B=5"
  EXPECT_TRUE(envLayoutID(env(), u8("Nope"), &id, true).empty());
  EXPECT_EQ(id, 0u);
}

// --- Checks, messages and skip flags ----------------------------------------------------------

TEST_F(CatalogTextsTest, BadArgumentsAreRefusedBeforeTheHostIsAsked) {
  // Starts at a value that no operation here would produce, as the text does, so the checks at the
  // end can tell an untouched output from one that was cleared.
  std::uint32_t id = 5;
  ucstring text = u8("stale");
  ucstringlist list;
  // The calls run while this list is being built, from top to bottom, and the loop only compares
  // their results. The cases with several bad arguments fix the order of the checks: table or
  // layout name first, then field name, then the output pointer. sqlFieldID with two blank names
  // complains about the table; with a good table, a blank field and a null output it complains
  // about the field.
  const std::vector<std::pair<ucstring, std::string>> cases = {
      {sqlTableNames(env(), u8(""), nullptr), "Output List is NULL."},
      {sqlTableIDs(env(), u8(""), nullptr), "Output List is NULL."},
      {sqlTableID(env(), u8(""), u8(" \t"), &id, false), "You must specify a Table Name."},
      {sqlTableID(env(), u8(""), u8("T"), nullptr, false), "Output is NULL."},
      {sqlBaseTableNames(env(), u8(""), nullptr), "Output List is NULL."},
      {sqlBaseTableName(env(), u8(""), u8(""), &text, false), "You must specify a Table Name."},
      {sqlBaseTableName(env(), u8(""), u8("T"), nullptr, false), "Output is NULL."},
      {sqlFieldNames(env(), u8(""), u8(" "), nullptr, false), "You must specify a Table Name."},
      {sqlFieldNames(env(), u8(""), u8("T"), nullptr, false), "Output List is NULL."},
      {sqlFieldIDs(env(), u8(""), u8(""), &list, false), "You must specify a Table Name."},
      {sqlFieldIDs(env(), u8(""), u8("T"), nullptr, false), "Output List is NULL."},
      {sqlFieldID(env(), u8(""), u8(" "), u8(" "), &id, false, false), "You must specify a Table Name."},
      {sqlFieldID(env(), u8(""), u8("T"), u8(" "), nullptr, false, false), "You must specify a Field Name."},
      {sqlFieldID(env(), u8(""), u8("T"), u8("F"), nullptr, false, false), "Output is NULL."},
      {sqlFieldTypes(env(), u8(""), u8(" "), nullptr, nullptr, false), "You must specify a Table Name."},
      {sqlFieldTypes(env(), u8(""), u8("T"), nullptr, nullptr, false), "Output List is NULL."},
      {sqlFieldType(env(), u8(""), u8(""), u8(""), nullptr, false, false), "You must specify a Table Name."},
      {sqlFieldType(env(), u8(""), u8("T"), u8(""), nullptr, false, false), "You must specify a Field Name."},
      {sqlFieldType(env(), u8(""), u8("T"), u8("F"), nullptr, false, false), "Output is NULL."},
      {envLayoutNames(env(), nullptr), "Output List is NULL."},
      {envLayoutIDs(env(), nullptr), "Output List is NULL."},
      {envLayoutID(env(), u8("  "), nullptr, false), "You must specify a Layout Name."},
      {envLayoutID(env(), u8("L"), nullptr, false), "Output is NULL."},
      {envLayoutFieldNames(env(), u8(""), nullptr, false), "You must specify a Layout Name."},
      {envLayoutFieldNames(env(), u8("L"), nullptr, false), "Output List is NULL."},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(utf8(cases[i].first), cases[i].second);
  }
  // The operations that return a bool have no room for a message, so a blank name is simply false.
  // Tabs and line ends count as blank, as spaces do.
  EXPECT_FALSE(sqlTableExists(env(), u8(""), u8(" \r\n")));
  EXPECT_FALSE(sqlFieldExists(env(), u8(""), u8(" "), u8("F"), true));
  EXPECT_FALSE(sqlFieldExists(env(), u8(""), u8("T"), u8(""), true));
  EXPECT_FALSE(envLayoutExists(env(), u8(" ")));
  // Most calls above left their existence checks switched on, so an empty record proves that the
  // arguments are examined before any such check reaches the host.
  EXPECT_TRUE(recordedRequests().empty());
  EXPECT_EQ(id, 5u);
  // A refused argument leaves the output alone. That differs from a table that is looked up and
  // not found, after which sqlBaseTableName has emptied its text.
  EXPECT_EQ(utf8(text), "stale");
}

TEST_F(CatalogTextsTest, NamesAreLookedUpTrimmedAndQuotedAsPassed) {
  // Fixes the answer to this one statement, the table list that the existence check reads.
  // Contacts is therefore the only table that exists throughout the first half of the test.
  engine().answerStatement(u"SELECT \"TableName\" FROM \"FileMaker_Tables\"", sqlRows({{"Contacts"}}));
  std::uint32_t id = 5;
  ucstring text = u8("stale");
  ucstringlist list = u8list({"stale"});
  // The lookup uses "Nope", but the message keeps the blanks, so that the user sees exactly what
  // was passed.
  EXPECT_EQ(utf8(sqlTableID(env(), u8(""), u8(" Nope "), &id, false)), "A Table named \" Nope \" does not exist.");
  EXPECT_EQ(utf8(sqlBaseTableName(env(), u8(""), u8(" Nope"), &text, false)),
            "A Table named \" Nope\" does not exist.");
  // Text and list outputs are emptied when the table is missing, while the id stays at 5. A caller
  // cannot take an unchanged id as a sign of success and has to look at the returned text.
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(utf8(sqlFieldNames(env(), u8(""), u8("Nope "), &list, false)), "A Table named \"Nope \" does not exist.");
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(utf8(sqlFieldIDs(env(), u8(""), u8("\tNope"), &list, false)), "A Table named \"\tNope\" does not exist.");
  EXPECT_EQ(utf8(sqlFieldTypes(env(), u8(""), u8(" Nope"), &list, nullptr, false)),
            "A Table named \" Nope\" does not exist.");
  EXPECT_EQ(utf8(sqlFieldType(env(), u8(""), u8(" Nope"), u8("F"), &text, false, false)),
            "A Table named \" Nope\" does not exist.");
  EXPECT_EQ(id, 5u);

  // The field check: no catalog row for it.
  EXPECT_EQ(utf8(sqlFieldID(env(), u8(""), u8(" contacts "), u8(" Gone "), &id, false, false)),
            "A Field named \" Gone \" does not exist in the Table named \" contacts \".");
  EXPECT_EQ(utf8(sqlFieldType(env(), u8(""), u8(" contacts"), u8("Gone "), &text, false, false)),
            "A Field named \"Gone \" does not exist in the Table named \" contacts\".");
  EXPECT_EQ(id, 5u);

  // Found by its trimmed name: the statement carries it trimmed.
  ryxhost::recordingEngine().reset();
  // The table list is answered anew after the reset. The default on the next line then supplies
  // 129 to the id statement, which has no fixed answer of its own.
  engine().answerStatement(u"SELECT \"TableName\" FROM \"FileMaker_Tables\"", sqlRows({{"Contacts"}}));
  engine().setDefaultSQLAnswer(sqlRows({{"129"}}));
  EXPECT_TRUE(sqlTableID(env(), u8(""), u8(" CONTACTS "), &id, false).empty());
  EXPECT_EQ(id, 129u);
  // Only the last request is compared, since the table list came before it. The name is trimmed
  // but keeps the caller's capitals; making the case agree is left to upper() in the statement.
  EXPECT_EQ(recordedRequests().back(),
            "T SELECT \"TableID\" FROM \"FileMaker_Tables\" WHERE upper(\"TableName\")=upper('CONTACTS')");

  // Layouts: the id's message quotes the name as passed, the field list's trimmed.
  engine().answerCalculation(u"LayoutNames(Get(FileName))", evalText("Details"));
  EXPECT_EQ(utf8(envLayoutID(env(), u8(" Nope "), &id, false)), "A Layout named \" Nope \" does not exist.");
  list = u8list({"stale"});
  EXPECT_EQ(utf8(envLayoutFieldNames(env(), u8(" Nope "), &list, false)), "A Layout named \"Nope\" does not exist.");
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(id, 129u);
}

// Table and field names looked up in a fetched list fold as the host's upper() folds them,
// letters beyond a-z included, on both roads; layout names fold a-z only.
TEST_F(CatalogTextsTest, ListLookupsFoldNamesAsTheHostDoes) {
  // One default list serves all the lookups below. It mixes plain letters, an accented letter, ß,
  // whose capital form is two letters, and a letter with separate small, title and capital forms.
  engine().setDefaultSQLAnswer(sqlRows({{"Contacts"}, {"Café"}, {"Straße"}, {"ǆ"}}));
  engine().setDefaultEvalAnswer(evalText("Café\rDetails"));
  // Names agree when their capital forms do. Straße and STRASSE both become STRASSE although their
  // lengths differ, and ſ becomes S, so ſtraſſe agrees as well. Strase has one S too few, and Cafe
  // lacks the accent, which folding does not remove. Contact and CAFÉS show that sharing a
  // beginning is not enough.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"contacts", true}, {"CONTACTS", true}, {" cOnTaCtS ", true}, {"café", true},
      {"CAFé", true},     {"CAFÉ", true},     {"STRASSE", true},   {"straße", true},
      {"ſtraſſe", true},  {"Ǆ", true},        {"ǅ", true},         {"Contact", false},
      {"Cafe", false},    {"Strase", false},  {"CAFÉS", false},
  };
  for (const auto& [name, found] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sqlTableExists(env(), u8(""), u8(name)), found);
  }
  EXPECT_TRUE(envLayoutExists(env(), u8("DETAILS")));
  // The plain letters may differ in case, but é must be passed as é: its capital lies outside a-z,
  // so the next lookup, CAFÉ, fails for a layout where a table would have been found.
  EXPECT_TRUE(envLayoutExists(env(), u8("cAFé")));
  EXPECT_FALSE(envLayoutExists(env(), u8("CAFÉ")));

  // The id lists of hosts before extension API 52.
  setHost(kOlderHost);
  std::uint32_t id = 0;
  // Here the folding happens after the pairing: "éTÉ" and "Été" both become ÉTÉ, the second name,
  // whose id is 9. The following field lookup does the same with GRÖSSE and Größe.
  engine().answerNextEvaluation(evalText("2\rContacts\rÉté\r7\r9"));
  EXPECT_TRUE(sqlTableID(env(), u8(""), u8("éTÉ"), &id, true).empty());
  EXPECT_EQ(id, 9u);
  engine().answerNextEvaluation(evalText("2\rName\rGröße\r1\r2"));
  EXPECT_TRUE(sqlFieldID(env(), u8(""), u8("Contacts"), u8(" GRÖSSE "), &id, true, true).empty());
  EXPECT_EQ(id, 2u);
  engine().answerNextEvaluation(evalText("1\rName\r1"));
  id = 5;
  // Nam is only the beginning of Name and must not match. The operation succeeds, but it
  // overwrites the 5 with 0, the older road's way of saying not found.
  EXPECT_TRUE(sqlFieldID(env(), u8(""), u8("Contacts"), u8("Nam"), &id, true, true).empty());
  EXPECT_EQ(id, 0u);
}

TEST_F(CatalogTextsTest, SkipFlagsSpareTheirHostRequests) {
  // The table check looks for its name in this list, but the field check is satisfied by a row
  // being there at all: "F" counts as existing although the row says "T".
  engine().setDefaultSQLAnswer(sqlRows({{"T"}}));  // every table and field exists
  // One text serves two calculations. As the answer to LayoutNames it is a list that contains L,
  // so the existence check passes; as the answer to the id calculation it is a count of 1, the
  // name L and the id 1.
  engine().setDefaultEvalAnswer(evalText("1\rL\r1"));
  struct Case {
    const char* name;
    std::function<void(bool, bool)> run;
    // Indexed by the flag sets in the loop below. sqlFieldID goes 3, 2, 1: table check, field
    // check and the id itself, with one check less each time. Operations with a single flag ignore
    // the second, so their last two numbers are equal.
    std::size_t requests[3];  // no skip, the first skipped, both skipped
  };
  const std::vector<Case> cases = {
      {"sqlTableID", [this](bool a, bool) { std::uint32_t i; sqlTableID(env(), u8(""), u8("T"), &i, a); }, {2, 1, 1}},
      {"sqlBaseTableName", [this](bool a, bool) { ucstring t; sqlBaseTableName(env(), u8(""), u8("T"), &t, a); }, {2, 1, 1}},
      {"sqlFieldExists", [this](bool a, bool) { sqlFieldExists(env(), u8(""), u8("T"), u8("F"), a); }, {2, 1, 1}},
      {"sqlFieldNames", [this](bool a, bool) { ucstringlist l; sqlFieldNames(env(), u8(""), u8("T"), &l, a); }, {2, 1, 1}},
      {"sqlFieldIDs", [this](bool a, bool) { ucstringlist l; sqlFieldIDs(env(), u8(""), u8("T"), &l, a); }, {2, 1, 1}},
      {"sqlFieldID", [this](bool a, bool b) { std::uint32_t i; sqlFieldID(env(), u8(""), u8("T"), u8("F"), &i, a, b); }, {3, 2, 1}},
      {"sqlFieldTypes", [this](bool a, bool) { ucstringlist l; sqlFieldTypes(env(), u8(""), u8("T"), &l, nullptr, a); }, {2, 1, 1}},
      {"sqlFieldType", [this](bool a, bool b) { ucstring t; sqlFieldType(env(), u8(""), u8("T"), u8("F"), &t, a, b); }, {3, 2, 1}},
      {"envLayoutID", [this](bool a, bool) { std::uint32_t i; envLayoutID(env(), u8("L"), &i, a); }, {2, 1, 1}},
      {"envLayoutFieldNames", [this](bool a, bool) { ucstringlist l; envLayoutFieldNames(env(), u8("L"), &l, a); }, {2, 1, 1}},
  };
  for (const Case& c : cases) {
    // Each set is passed as the first and second skip flag. The order has to stay in step with the
    // three numbers of a case.
    const bool flags[3][2] = {{false, false}, {true, false}, {true, true}};
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(f));
      // The engine keeps recording over all cases, so the requests of one run are the growth since
      // this point. The defaults set above could not survive a reset between the runs being taken
      // for granted, and none is made.
      const std::size_t before = engine().requests().size();
      c.run(flags[f][0], flags[f][1]);
      EXPECT_EQ(engine().requests().size() - before, c.requests[f]);
    }
  }
  // ROWID needs no request of its own, whatever its case and blanks.
  const std::size_t before = engine().requests().size();
  ucstring type;
  // The field check is switched on here and still sends nothing, and the type, Number, is known
  // without asking. Only the skipped table check would have needed the host.
  EXPECT_TRUE(sqlFieldType(env(), u8(""), u8("T"), u8(" rowID "), &type, true, false).empty());
  EXPECT_EQ(utf8(type), "Number");
  EXPECT_TRUE(sqlFieldExists(env(), u8(""), u8("T"), u8("RowId"), true));
  EXPECT_EQ(engine().requests().size(), before);
  // ...but the table check still comes first.
  engine().setDefaultSQLAnswer(sqlRows({}));
  EXPECT_EQ(utf8(sqlFieldType(env(), u8(""), u8("T"), u8("ROWID"), &type, false, false)),
            "A Table named \"T\" does not exist.");
  EXPECT_FALSE(sqlFieldExists(env(), u8(""), u8("T"), u8("ROWID"), false));
}

TEST_F(CatalogTextsTest, HostFailuresComeBackBehindEachOperationsPrefix) {
  // When the host supplies a message, that message is quoted and the number 8310 does not appear.
  // Without one, as in the calculation errors below, the text for the code is used with the code
  // in parentheses.
  const std::string hostSays = "Error Executing SQL; FileMaker Error: bad table";
  // Defaults instead of queued answers: every statement and every calculation fails from here on,
  // so each operation meets the error at its first request.
  engine().setDefaultSQLAnswer(sqlFailure(8310, "bad table"));
  engine().setDefaultEvalAnswer(evalFailure(1224));
  const std::string evalSays =
      "Error Evaluating; FileMaker Error: Function referred to does not exist (1224)";
  std::uint32_t id = 5;
  ucstring text = u8("stale");
  ucstringlist list = u8list({"stale"});
  EXPECT_EQ(utf8(sqlTableNames(env(), u8(""), &list)), "Error Getting Table List: " + hostSays);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(utf8(sqlTableIDs(env(), u8(""), &list)), "Error Getting Table ID List: " + hostSays);
  EXPECT_EQ(utf8(sqlTableID(env(), u8(""), u8("T"), &id, true)), "Error Getting Table ID: " + hostSays);
  EXPECT_EQ(utf8(sqlBaseTableNames(env(), u8(""), &list)), "Error Getting Base Table List: " + hostSays);
  EXPECT_EQ(utf8(sqlBaseTableName(env(), u8(""), u8("T"), &text, true)),
            "Error Getting Base Table Name: " + hostSays);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(utf8(sqlFieldNames(env(), u8(""), u8("T"), &list, true)), "Error Getting Field List: " + hostSays);
  EXPECT_EQ(utf8(sqlFieldIDs(env(), u8(""), u8("T"), &list, true)), "Error Getting Field ID List: " + hostSays);
  EXPECT_EQ(utf8(sqlFieldID(env(), u8(""), u8("T"), u8("F"), &id, true, true)),
            "Error Getting Field ID: " + hostSays);
  // A yes-or-no operation cannot report a failure, so a host error looks the same as a missing
  // field.
  EXPECT_FALSE(sqlFieldExists(env(), u8(""), u8("T"), u8("F"), true));
  // The field types call the host themselves: "File SQL", and the code's text without a message.
  list = u8list({"stale"});
  EXPECT_EQ(utf8(sqlFieldTypes(env(), u8(""), u8("T"), &list, nullptr, true)),
            "Error Getting Field Type List: Error Executing File SQL; FileMaker Error: bad table");
  EXPECT_TRUE(list.empty());
  // An empty message switches to the text that belongs to the code, with the number 1225 appended.
  engine().setDefaultSQLAnswer(sqlFailure(1225, ""));
  EXPECT_EQ(utf8(sqlFieldType(env(), u8(""), u8("T"), u8("F"), &text, true, true)),
            "Error Getting Field Type: Error Executing File SQL; FileMaker Error: Function referred "
            "to is not supported in this context (1225)");
  EXPECT_EQ(utf8(envLayoutNames(env(), &list)), "Error Getting Layout List: " + evalSays);
  EXPECT_EQ(utf8(envLayoutIDs(env(), &list)), "Error Getting Layout ID List: " + evalSays);
  // The prefix speaks of the ID list even though one id was asked for, because the id is taken
  // from the list operation and its error is returned as it stands.
  EXPECT_EQ(utf8(envLayoutID(env(), u8("L"), &id, true)), "Error Getting Layout ID List: " + evalSays);
  EXPECT_EQ(utf8(envLayoutFieldNames(env(), u8("L"), &list, true)), "Error Getting Field List: " + evalSays);
  EXPECT_FALSE(envLayoutExists(env(), u8("L")));
  // No failure has written to the id. Success without a match writes 0, so the two outcomes can be
  // told apart by the output as well as by the text.
  EXPECT_EQ(id, 5u);

  setHost(kOlderHost);
  EXPECT_EQ(utf8(sqlTableNames(env(), u8(""), &list)), "Error Getting Table List: " + evalSays);
  EXPECT_EQ(utf8(sqlTableIDs(env(), u8(""), &list)), "Error Getting Table ID List: " + evalSays);
  // The older road of one id hands the list's error on unchanged.
  EXPECT_EQ(utf8(sqlTableID(env(), u8(""), u8("T"), &id, true)), "Error Getting Table ID List: " + evalSays);
  EXPECT_EQ(utf8(sqlFieldNames(env(), u8(""), u8("T"), &list, true)), "Error Getting Field List: " + evalSays);
  EXPECT_EQ(utf8(sqlFieldIDs(env(), u8(""), u8("T"), &list, true)), "Error Getting Field ID List: " + evalSays);
  EXPECT_EQ(utf8(sqlFieldID(env(), u8(""), u8("T"), u8("F"), &id, true, true)),
            "Error Getting Field ID List: " + evalSays);
  // Without wanted names this road fetches the table's fields first and fails there, so the error
  // carries the prefix of the field list and not that of the types.
  EXPECT_EQ(utf8(sqlFieldTypes(env(), u8(""), u8(" T"), &list, nullptr, true)),
            "Error Getting Field List: " + evalSays);
  const ucstringlist wanted = u8list({"F"});
  // Given wanted names, the first request is the type calculation itself. Its error quotes the
  // table with the blank it was passed with, although the calculation gets it trimmed.
  EXPECT_EQ(utf8(sqlFieldTypes(env(), u8(""), u8(" T"), &list, &wanted, true)),
            "Error Getting Field Type List for \" T\": " + evalSays);
  EXPECT_EQ(utf8(sqlFieldType(env(), u8(""), u8("T"), u8(" F"), &text, true, true)),
            "Error Getting Field Type for \" F\": " + evalSays);
  EXPECT_EQ(id, 5u);
}

// A fault in the host call is different from an error code in its answer: it leaves the operation
// as an exception and does not become a returned text. Callers that only look at the text have to
// be prepared for this.
TEST_F(CatalogTextsTest, HostFaultsPassThrough) {
  ryxhost::failNextCall(fmx::kHostFailure, "FM_ExprEnv_ExecuteFileSQL");
  ucstringlist list;
  EXPECT_THROW(sqlFieldTypes(env(), u8(""), u8("T"), &list, nullptr, true), std::exception);
  // Running out of memory must keep its own type. Expecting std::bad_alloc, where the case before
  // accepts any std::exception, would catch a layer that rewraps it.
  ryxhost::failNextCall(fmx::kOutOfMemory, "FM_ExprEnv_Evaluate");
  EXPECT_THROW(envLayoutNames(env(), &list), std::bad_alloc);
}

// --- Field types ------------------------------------------------------------------------------

TEST_F(CatalogTextsTest, CatalogTypesMapToTheSystemsWords) {
  // Case and outer blanks do not matter, and "global" may stand on either side of the type: "
  // Varchar Global " with " Calculated " gives Global Calculation (Text). A summary drops its type
  // altogether. A class that is not recognised, such as "calculated summary", is treated like a
  // normal field, and a type that is not recognised becomes Unknown.
  const std::vector<std::vector<std::string>> cases = {
      // type, class, text
      {"varchar", "normal", "Text"},
      {"decimal", "NORMAL", "Number"},
      {"date", "normal", "Date"},
      {"timestamp", "normal", "Timestamp"},
      {"time", "normal", "Time"},
      {"binary", "normal", "Container"},
      {"varbinary", "normal", "Container"},
      {"blob", "normal", "Unknown"},
      {"global varchar", "normal", "Global Text"},
      {"varchar", "calculated", "Calculation (Text)"},
      {" Varchar Global ", " Calculated ", "Global Calculation (Text)"},
      {"int", "calculated", "Calculation (Unknown)"},
      {"decimal", "summary", "Summary"},
      {"global decimal", "summary", "Global Summary"},
      {"varchar", "calculated summary", "Text"},
      {"", "", "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0] + " / " + c[1]);
    engine().reset();
    // Three columns for the list operation: name, type and class. The one-field call further down
    // gets rows of two columns, matching its shorter statement.
    engine().setDefaultSQLAnswer(sqlRows({{"F", c[0], c[1]}}));
    ucstringlist list;
    EXPECT_TRUE(sqlFieldTypes(env(), u8(""), u8("T"), &list, nullptr, true).empty());
    EXPECT_EQ(utf8(list), (std::vector<std::string>{"F=" + c[2]}));
    // The second row is there to be ignored: the type comes from the first row even when the host
    // returns more.
    engine().setDefaultSQLAnswer(sqlRows({{c[0], c[1]}, {"varchar", "normal"}}));
    ucstring type;
    EXPECT_TRUE(sqlFieldType(env(), u8(""), u8("T"), u8("F"), &type, true, true).empty());
    EXPECT_EQ(utf8(type), c[2]);
  }
  // No row: an empty type and success, for the one field only.
  engine().setDefaultSQLAnswer(sqlRows({}));
  ucstring type = u8("stale");
  EXPECT_TRUE(sqlFieldType(env(), u8(""), u8("T"), u8("F"), &type, true, true).empty());
  EXPECT_TRUE(type.empty());
}

TEST_F(CatalogTextsTest, CatalogTypesKeepHostNamesAndTheWantedOnes) {
  engine().setDefaultSQLAnswer(sqlRows({{"Name", "varchar", "normal"},
                                        {"Born", "date", "normal"},
                                        {"Total", "decimal", "summary"},
                                        {"Größe", "decimal", "normal"}}));
  ucstringlist list;
  // The wanted names act as a filter and not as an order. Name comes before Total because the host
  // listed it first, and the items keep the host's spelling. "GRÖSSE" still selects Größe by its
  // capital form, and "Missing" disappears without an error.
  const ucstringlist wanted = u8list({"TOTAL", "name", "Missing", "GRÖSSE"});
  EXPECT_TRUE(sqlFieldTypes(env(), u8(""), u8("T"), &list, &wanted, true).empty());
  EXPECT_EQ(utf8(list), (std::vector<std::string>{"Name=Text", "Total=Summary", "Größe=Number"}));
  // An empty list is not the same as a null one: it wants nothing and gets an empty result with
  // success, while null wants every field. The older road answers an empty list with an error
  // instead.
  const ucstringlist none;
  EXPECT_TRUE(sqlFieldTypes(env(), u8(""), u8("T"), &list, &none, true).empty());
  EXPECT_TRUE(list.empty());
}

TEST_F(CatalogTextsTest, EvaluatedTypesMapToTheSystemsWords) {
  setHost(kOlderHost);
  // The first word gives the class and the second the type; the rest is ignored. "StoredCalc date
  // Indexed 1" becomes Calculation (Date) whatever the case of the type, and stored and unstored
  // calculations are not told apart. An answer of "Calculated" alone has no second word, which
  // leaves the parentheses empty and still counts as a result.
  const std::vector<std::vector<std::string>> cases = {
      // answer, text in the list, text of one field ("!" = "Could not get Field Type.")
      {"Standard Text Indexed 1", "Text", "Text"},
      {"Standard Number Unindexed 1", "Number", "Number"},
      {"Standard Date Indexed 1", "Date", "Date"},
      {"Standard Timestamp Indexed 1", "Timestamp", "Timestamp"},
      {"Standard Time Indexed 1", "Time", "Time"},
      {"Standard Container Unindexed 1", "Container", "Container"},
      {"Global Text Unindexed 1", "Global Text", "Global Text"},
      {"Global Number Unindexed 1", "Global Number", "Global Number"},
      {"UnstoredCalc Number Unindexed 1", "Calculation (Number)", "Calculation (Number)"},
      {"StoredCalc date Indexed 1", "Calculation (Date)", "Calculation (Date)"},
      {"Calculated", "Calculation ()", "Calculation ()"},
      {"Summary Number Unindexed 1", "Summary", "Summary"},
      {"Standard Bogus Unindexed 1", "Unknown", "!"},
      {"Global Bogus", "Global Unknown", "!"},
      {"", "Unknown", "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    // A default, because the list call and the one-field call below both evaluate and have to see
    // the same answer.
    engine().setDefaultEvalAnswer(evalText(c[0]));
    ucstringlist list;
    const ucstringlist wanted = u8list({"F"});
    EXPECT_TRUE(sqlFieldTypes(env(), u8(""), u8("T"), &list, &wanted, true).empty());
    EXPECT_EQ(utf8(list), (std::vector<std::string>{"F=" + c[1]}));
    ucstring type = u8("stale");
    const ucstring error = sqlFieldType(env(), u8(""), u8("T"), u8("F"), &type, true, true);
    // The two operations treat an unknown type differently: the list reports it as Unknown so that
    // the other fields are not lost, while the one-field call fails and clears its text. On the
    // catalog road the one-field call returns Unknown as a success.
    if (c[2] == "!") {
      EXPECT_EQ(utf8(error), "Could not get Field Type.");
      EXPECT_TRUE(type.empty());
    } else {
      EXPECT_TRUE(error.empty());
      EXPECT_EQ(utf8(type), c[2]);
    }
  }
}

TEST_F(CatalogTextsTest, EvaluatedTypesNeedOneAnswerPerName) {
  setHost(kOlderHost);
  const ucstringlist wanted = u8list({"Name", "Born"});
  ucstringlist list = u8list({"stale"});
  // One answer line for two wanted names. Types are matched to names by position alone, so with a
  // line missing there is no telling which field it belongs to, and the whole list is refused.
  engine().answerNextEvaluation(evalText("Standard Text Indexed 1"));
  EXPECT_EQ(utf8(sqlFieldTypes(env(), u8(""), u8("T"), &list, &wanted, true)),
            "Count of Types List does not match count of Fields List.");
  EXPECT_TRUE(list.empty());
  const ucstringlist none;
  // With no names there is no calculation to build, so the call ends in this error. No answer is
  // queued for it.
  EXPECT_EQ(utf8(sqlFieldTypes(env(), u8(""), u8("T"), &list, &none, true)),
            "Could not get Field Names or Fields Wanted List was empty.");
  // Wanted names are kept as passed, in their order.
  engine().answerNextEvaluation(evalText("Standard Text Indexed 1\r Standard Date Indexed 1 "));
  // The item reads "name" as the caller wrote it, because this road never learns the host's
  // spelling when names are given. The blanks around the second answer do not disturb its type.
  const ucstringlist asked = u8list({"name", "Born"});
  EXPECT_TRUE(sqlFieldTypes(env(), u8(""), u8("T"), &list, &asked, true).empty());
  EXPECT_EQ(utf8(list), (std::vector<std::string>{"name=Text", "Born=Date"}));
  // Without a wanted list: the table's field names, related ones left out.
  engine().answerNextEvaluation(evalText("Name\rClients::Name\rBorn"));
  // Answers are used up in the order they were queued: the first goes to FieldNames, this one to
  // the types. It has two lines for three names because Clients::Name is dropped before the type
  // calculation is built; keeping it would make the counts differ.
  engine().answerNextEvaluation(evalText("Standard Text Indexed 1\rStandard Date Indexed 1"));
  EXPECT_TRUE(sqlFieldTypes(env(), u8(""), u8("T"), &list, nullptr, true).empty());
  EXPECT_EQ(utf8(list), (std::vector<std::string>{"Name=Text", "Born=Date"}));
  EXPECT_EQ(recordedRequests().back(),
            "E FieldType(Get(FileName);\"T::Name\")&¶&FieldType(Get(FileName);\"T::Born\")");
}

// --- Names that must neither end a literal nor change ------------------------------------------

TEST_F(CatalogTextsTest, NamesInSQLLiteralsAreEscaped) {
  // Holds quotes that would close the literal and carry on as part of the condition. Doubled, they
  // remain characters of the name.
  const ucstring name = u8("O'Brien') OR ('1'='1");
  std::uint32_t id = 0;
  ucstring text;
  ucstringlist list;
  sqlTableID(env(), u8(""), name, &id, true);
  sqlFieldID(env(), u8(""), name, u8("it's"), &id, true, true);
  sqlFieldExists(env(), u8(""), name, u8("it's"), true);
  sqlFieldTypes(env(), u8(""), name, &list, nullptr, true);
  // Every quote of the name is doubled, and the single one before the last parenthesis is the end
  // of the literal. The text is shared by all four statements because each must write the table's
  // name in the same way.
  const std::string literal = "upper('O''Brien'') OR (''1''=''1')";
  // The four statements are compared in the order of the calls above. The field name "it's" checks
  // that the second literal is escaped as well as the first.
  EXPECT_EQ(recordedRequests(),
            (std::vector<std::string>{
                "T SELECT \"TableID\" FROM \"FileMaker_Tables\" WHERE upper(\"TableName\")=" + literal,
                "T SELECT \"FieldID\" FROM \"FileMaker_Fields\" WHERE upper(\"TableName\")=" + literal +
                    " AND upper(\"FieldName\")=upper('it''s')",
                "T SELECT * FROM \"FileMaker_Fields\" WHERE upper(\"TableName\") = " + literal +
                    " AND upper(\"FieldName\") = upper('it''s')",
                "S SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
                "upper(\"TableName\")=" + literal,
            }));
  // The older probe names its field and table as quoted names: a double quote is doubled.
  ryxhost::resetHost();
  setHost({52, u"Pro 8.4v1"});
  // In the probe the names are identifiers and stand between double quotes, so a different
  // character needs doubling. x" FROM "y becomes "x"" FROM ""y", one name instead of a name
  // followed by a FROM clause.
  sqlFieldExists(env(), u8(""), u8("A\"B"), u8("x\" FROM \"y"), true);
  EXPECT_EQ(recordedRequests(),
            (std::vector<std::string>{"S SELECT \"x\"\" FROM \"\"y\" FROM \"A\"\"B\" WHERE rowid=1"}));
}

TEST_F(CatalogTextsTest, NamesInCalculationLiteralsAreEscaped) {
  setHost(kOlderHost);
  ucstringlist list;
  ucstring text;
  // Unescaped, its first quote would end the literal and Get(FilePath) would be evaluated as part
  // of the calculation. With a backslash before each quote, the whole remains one argument of
  // FieldNames.
  const ucstring injected = u8("x\");Get(FilePath);(\"");
  sqlFieldNames(env(), u8(""), injected, &list, true);
  sqlFieldIDs(env(), u8(""), u8("back\\slash"), &list, true);
  // A ¶ in the table's name is written as \¶, so it stays a character of the literal. Table and
  // field are both escaped, and the "::" between them is left as it is.
  sqlFieldType(env(), u8(""), u8("a¶b"), u8("say \"hi\""), &text, true, true);
  envLayoutFieldNames(env(), u8("Tab \"1\""), &list, true);
  EXPECT_EQ(recordedRequests(),
            (std::vector<std::string>{
                "E FieldNames(Get(FileName);\"x\\\");Get(FilePath);(\\\"\")",
                "E Let(FN=FieldNames(Get(FileName);\"back\\\\slash\");ValueCount(FN)&¶&FN&¶&"
                "FieldIDs(Get(FileName);\"back\\\\slash\"))",
                "E FieldType(Get(FileName);\"a\\¶b::say \\\"hi\\\"\")",
                "E FieldNames(Get(FileName);\"Tab \\\"1\\\"\")",
            }));
  // Quote, backslash and ¶ each gain one backslash and the rest passes unchanged. The backslashes
  // added for the other characters must not be doubled in turn, which would happen if backslashes
  // were treated last.
  EXPECT_EQ(utf8(envEscapeCalculationText(u8("\"\\¶<PM>"))), "\\\"\\\\\\¶<PM>");
}

TEST_F(CatalogTextsTest, ANameHoldingThePlaceholderTextIsSentAsItIs) {
  setHost(kOlderHost);
  ucstringlist list;
  // Names that contain <PM> in front and in the middle. If names were put in by replacing that
  // text after another name had been inserted, the second replacement would alter the first name;
  // the expected calculations show each name whole.
  const ucstringlist wanted = u8list({"x<PM>y", "z"});
  sqlFieldIDs(env(), u8(""), u8("T<PM>"), &list, true);
  sqlFieldTypes(env(), u8(""), u8("T<PM>"), &list, &wanted, true);
  EXPECT_EQ(recordedRequests(),
            (std::vector<std::string>{
                "E Let(FN=FieldNames(Get(FileName);\"T<PM>\");ValueCount(FN)&¶&FN&¶&"
                "FieldIDs(Get(FileName);\"T<PM>\"))",
                "E FieldType(Get(FileName);\"T<PM>::x<PM>y\")&¶&FieldType(Get(FileName);\"T<PM>::z\")",
            }));
}

TEST_F(CatalogTextsTest, TheHostFoldsBothSidesOfACatalogComparison) {
  ucstring text;
  std::uint32_t id = 0;
  // The names go out as passed: Straße is not turned into STRASSE, nor café into capitals. Both
  // the column and the literal stand inside upper(), so the host applies one rule to both sides
  // and the two cannot drift apart.
  sqlFieldType(env(), u8(""), u8("Straße"), u8("café"), &text, true, true);
  sqlBaseTableName(env(), u8(""), u8("ÉTÉ"), &text, true);
  EXPECT_EQ(recordedRequests(),
            (std::vector<std::string>{
                "S SELECT \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
                "upper(\"TableName\")=upper('Straße') AND upper(\"FieldName\")=upper('café')",
                "T SELECT \"BaseTableName\" FROM \"FileMaker_Tables\" WHERE upper(\"TableName\")=upper('ÉTÉ')",
            }));
  (void)id;
}

// --- Debug trace ------------------------------------------------------------------------------

class CatalogTraceTest : public FileRefMachine {
 protected:
  // The base comes first because the log paths used below are resolved through it. Debugging is
  // switched on last, when the host, its facts and the environment are in place.
  void SetUp() override {
    FileRefMachine::SetUp();
    ryxhost::resetHost();
    environment_ = ryxhost::newEnvironment(1);
    setHost(kCatalogHost);
    cleanupDebugVarsCache();
    // The first name given here is part of the folder name that newMessages and scopeFiles read,
    // so a change has to be made in all three places.
    setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
  }
  // Switches debugging off before the host is taken down, and releases the environment before the
  // host is reset. The base goes last, in reverse of SetUp.
  void TearDown() override {
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    setPluginHostFacts(0, 0, ucstring());
    environment_.reset();
    ryxhost::resetHost();
    FileRefMachine::TearDown();
  }
  // The messages of the log lines written since the last call.
  std::vector<std::string> newMessages() {
    // Reads the log from the beginning each time and keeps the text after the last tab of each
    // line. A line without a tab is kept whole, since npos + 1 wraps to 0. The lines end in \r,
    // which is why getline is given that character.
    std::vector<std::string> out;
    const std::string folder = host("/Users/user/Desktop/Ryx Tavrel Debug Logs");
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      std::string line;
      while (std::getline(content, line, '\r')) out.push_back(line.substr(line.rfind('\t') + 1));
    }
    // Returns only what lies beyond the lines already handed out: with 4 seen and 13 present, the
    // last 9. The min keeps the start from passing the end if the log has fewer lines than before,
    // which would make an invalid range.
    std::vector<std::string> fresh(out.begin() + static_cast<long>(std::min(seen_, out.size())), out.end());
    seen_ = out.size();
    return fresh;
  }
  // Every scope that wrote lines so far (the message up to its first ':'), with the files its
  // lines name in their File column (the third column from the end).
  std::map<std::string, std::set<std::string>> scopeFiles() {
    // Pays no attention to seen_ and covers the entire log, so lines already handed out by
    // newMessages count here as well.
    std::map<std::string, std::set<std::string>> out;
    const std::string folder = host("/Users/user/Desktop/Ryx Tavrel Debug Logs");
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(file.path(), std::ios::binary);
      std::string line;
      while (std::getline(in, line, '\r')) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) columns.push_back(field);
        // The file is taken from the third column from the end, and the subtraction below would
        // wrap around on a line with fewer than three. Shorter lines are skipped before that can
        // happen.
        if (columns.size() < 4) continue;
        const std::string& message = columns.back();
        const std::size_t colon = message.find(':');
        // rfind with position 0 can match at the start only, so this asks whether the message
        // begins with one of the two prefixes without searching the rest of it.
        const bool ours = message.rfind("sql", 0) == 0 || message.rfind("env", 0) == 0;
        if (colon == std::string::npos || !ours) continue;
        // A set, so repeated lines of one scope count once, while a scope that logged under two
        // file names shows both and fails the comparison.
        out[message.substr(0, colon)].insert(columns[columns.size() - 3]);
      }
    }
    return out;
  }
  // Only the lines of the catalog's own scopes, without the executors' and evaluator's.
  static std::vector<std::string> catalogLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    // Leaves out sqlExecuteSQL by name, since it shares the "sql" prefix with the catalog. On the
    // other side "envLayout" is narrow enough to exclude the evaluator's envEvaluate lines.
    for (const std::string& line : lines)
      if (line.rfind("sql", 0) == 0 && line.rfind("sqlExecuteSQL", 0) != 0) out.push_back(line);
      else if (line.rfind("envLayout", 0) == 0) out.push_back(line);
    return out;
  }
  const fmx::ExprEnv& env() const { return *environment_; }

  ryxhost::Owned<fmx::ExprEnv> environment_;
  // How many log lines newMessages has handed out so far, counted over all files in the folder.
  std::size_t seen_ = 0;
};

TEST_F(CatalogTraceTest, OperationsTraceTheirChecksAndErrors) {
  // Discards whatever was logged during setup, so the first comparison starts at the first
  // operation. The log folder has to exist by now, because directory_iterator throws when it does
  // not.
  newMessages();
  ryxhost::recordingEngine().setDefaultSQLAnswer(sqlRows({{"Contacts"}}));
  EXPECT_TRUE(sqlTableExists(env(), u8(""), u8(" contacts ")));
  EXPECT_FALSE(sqlTableExists(env(), u8(""), u8(" ")));
  // The blanks after the colon show the depth: sqlTableNames runs inside sqlTableExists, so its
  // lines have one more. The second call, with a blank name, goes straight to No, without a
  // "Checking" line and without fetching the table names.
  EXPECT_EQ(catalogLines(newMessages()),
            (std::vector<std::string>{
                "sqlTableExists: ==>>",
                "sqlTableExists:  Checking for Table \"contacts\"",
                "sqlTableNames:  ==>>",
                "sqlTableNames:  <<==",
                "sqlTableExists:  Yes",
                "sqlTableExists: <<==",
                "sqlTableExists: ==>>",
                "sqlTableExists:  No",
                "sqlTableExists: <<==",
            }));

  ucstringlist list;
  ryxhost::recordingEngine().setDefaultSQLAnswer(sqlFailure(8310, ""));
  sqlFieldTypes(env(), u8(""), u8("Contacts"), &list, nullptr, true);
  // At 112 characters it is longer than the 100 that are logged before the call, so the two lines
  // differ: the first breaks off just before "('Contacts')", and the second, written after the
  // host has returned, holds all of it.
  const std::string statement =
      "SELECT \"FieldName\", \"FieldType\", \"FieldClass\" FROM \"FileMaker_Fields\" WHERE "
      "upper(\"TableName\")=upper('Contacts')";
  EXPECT_EQ(catalogLines(newMessages()),
            (std::vector<std::string>{
                "sqlFieldTypes: ==>>",
                "sqlFieldTypes:  ExecuteFileSQL (first 100 chars): " + statement.substr(0, 100),
                "sqlFieldTypes:  Returned from FileMaker.",
                "sqlFieldTypes:  Complete SQL Statement: " + statement,
                "sqlFieldTypes:  Error Getting Field Type List: Error Executing File SQL; FileMaker "
                "Error: Unknown Error (8310)",
                "sqlFieldTypes: <<==",
            }));

  ryxhost::recordingEngine().setDefaultSQLAnswer(sqlRows({{"1"}}));
  // ROWID is traced like any field, with both names trimmed, but no nested lines appear between
  // the check and the Yes because nothing is asked of the host.
  EXPECT_TRUE(sqlFieldExists(env(), u8(""), u8("Contacts "), u8(" rowid"), true));
  std::uint32_t id = 0;
  ryxhost::recordingEngine().setDefaultEvalAnswer(evalText("Other"));
  // The check is left on to trace three levels: envLayoutID calls envLayoutExists, which calls
  // envLayoutNames, each indented by one more blank. The only layout is "Other", so the operation
  // ends with its message and no id calculation follows.
  envLayoutID(env(), u8("Details"), &id, false);
  EXPECT_EQ(catalogLines(newMessages()),
            (std::vector<std::string>{
                "sqlFieldExists: ==>>",
                "sqlFieldExists:  Checking for Field \"Contacts::rowid\"",
                "sqlFieldExists:  Yes",
                "sqlFieldExists: <<==",
                "envLayoutID: ==>>",
                "envLayoutExists:  ==>>",
                "envLayoutExists:   Checking for Layout \"Details\"",
                "envLayoutNames:   ==>>",
                "envLayoutNames:   <<==",
                "envLayoutExists:   No",
                "envLayoutExists:  <<==",
                "envLayoutID:  A Layout named \"Details\" does not exist.",
                "envLayoutID: <<==",
            }));
}

// Each operation's lines name the file the operation is written in, so that a line in the log
// leads to its code.
TEST_F(CatalogTraceTest, EachOperationsLinesNameItsOwnFile) {
  // The calls below are chosen to touch the table, field, type and layout operations. Operations
  // they use on the way, such as sqlTableNames under sqlTableExists, write lines too and so appear
  // in the expected map.
  ryxhost::recordingEngine().setDefaultSQLAnswer(sqlRows({{"Contacts"}}));
  sqlTableExists(env(), u8(""), u8("Contacts"));
  ucstringlist list;
  sqlFieldTypes(env(), u8(""), u8("Contacts"), &list, nullptr, true);
  sqlFieldNames(env(), u8(""), u8("Contacts"), &list, true);
  ryxhost::recordingEngine().setDefaultEvalAnswer(evalText("Other"));
  std::uint32_t id = 0;
  envLayoutID(env(), u8("Details"), &id, false);
  using Files = std::set<std::string>;
  // The entire map is compared, so a new scope or a second file for a known one fails the test.
  // Moving an operation to another source file means changing its entry here.
  EXPECT_EQ(scopeFiles(), (std::map<std::string, Files>{
                              {"envEvaluate (RyxVariable result)", Files{"EnvEvaluate.cpp"}},
                              {"envEvaluate (ucstringlist result)", Files{"EnvEvaluate.cpp"}},
                              {"envLayoutExists", Files{"EnvLayouts.cpp"}},
                              {"envLayoutID", Files{"EnvLayouts.cpp"}},
                              {"envLayoutNames", Files{"EnvLayouts.cpp"}},
                              {"sqlExecuteSQL (ucstring result)", Files{"SQLExecute.cpp"}},
                              {"sqlExecuteSQL (ucstringlist result)", Files{"SQLExecute.cpp"}},
                              {"sqlFieldNames", Files{"SQLFieldCatalog.cpp"}},
                              {"sqlFieldTypes", Files{"SQLFieldTypes.cpp"}},
                              {"sqlTableExists", Files{"SQLTableCatalog.cpp"}},
                              {"sqlTableNames", Files{"SQLTableCatalog.cpp"}},
                          }));
}

}  // namespace
