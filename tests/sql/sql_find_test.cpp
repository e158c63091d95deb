// The SELECT builder and the find against the stand-in host's recording engine: every
// criterion form as its exact WHERE term, the golden statements, the select list and the sort
// order, the failures in their order with what each leaves in the output, the host requests a
// find makes, and the mends: escaped identifiers, a checked rowid, numbers kept as written, and
// a find that runs at once whatever the table is called.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/fileref_fixture.h"
#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"
#include "sql/SQLFind.h"
#include "support/text.h"

namespace {

using ryxhost::HostValue;
using ryxhost::SQLAnswer;

// The exact text the table check sends to the host. It serves both as the key under which tests
// register a table list and as the expected entry in the recorded statements, so a change of even
// one blank in the builder's query must be made here too.
const char16_t kTablesStatement[] = u"SELECT \"TableName\" FROM \"FileMaker_Tables\"";

// Builds a successful answer: only the rows are filled in, while the error and message keep their
// defaults. The rows are taken by value, so they can be moved on without a copy.
SQLAnswer rowsAnswer(std::vector<std::vector<HostValue>> rows) {
  SQLAnswer answer;
  answer.rows = std::move(rows);
  return answer;
}

// Each value becomes a row of its own holding a single text value, so {Contacts, Tasks} gives two
// rows of one column, the shape in which the tests hand over a table list.
SQLAnswer oneColumn(std::initializer_list<const char16_t*> values) {
  SQLAnswer answer;
  for (const char16_t* v : values) answer.rows.push_back({HostValue::fromText(v)});
  return answer;
}

ucstringlist list(std::initializer_list<const char16_t*> items) {
  ucstringlist out;
  for (const char16_t* item : items) out.push_back(uc(item));
  return out;
}

// Criteria as a user writes them for FindRecords: name=value items, one per line or ';'.
RyxVariableArray criteria(const char16_t* text) {
  // parseVariables returns an error text, empty on success. The check is an EXPECT because an
  // ASSERT cannot be used in a function that returns a value; after a parse failure the test
  // therefore goes on with whatever was read.
  RyxVariableArray out;
  EXPECT_EQ(out.parseVariables(uc(text), true, false, true), ucstring()) << show(uc(text));
  return out;
}

// Makes one criterion whose value carries all the given parts, date and time of day alike,
// whichever type it is labelled with. That lets a test see which of the parts the builder writes
// for a field.
RyxVariableArray dateTimeCriterion(const char16_t* name, RyxVariableType type,
                                   const RyxDateTimeComponents& parts) {
  RyxVariableArray out;
  RyxDateTime value;
  value.encodeDateTime(parts);
  out.addDateVariable(uc(name), value, false);
  // The variable is created as a date and relabelled here; the stored value is not cut down to the
  // type. This is why a date criterion can still come out with 09:07:03.250 on a text field.
  out.mutableVariableArray().back().setType(type);
  return out;
}

// The fields of the tests' table, with type texts as the catalog writes them.
const ucstringlist kTypes = list({u"Name=Text", u"Credit=Number", u"Born=Date", u"CallAt=Time",
                                  u"Created=Timestamp", u"Tags=Text", u"Total=Calculation (Number)",
                                  u"Rate=Global Number", u"Sum=Summary", u"Photo=Container",
                                  u"Odd=Unknown", u"Due=Calculation (Timestamp)"});

// The recording engine, the plugin facts and the plugin configuration are shared by the whole
// process, so they are set afresh before each test and put back after it. Otherwise answers and
// recorded statements of one test would show up in the next.
class SQLFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ryxhost::resetHost();
    environment_ = ryxhost::newEnvironment(1);
    // The version text matters to the statements: some 8.0 versions change how the first column is
    // written. A 16.0.1 host gives the ordinary form, and SelectLists overrides it case by case.
    setPluginHostFacts(56, 1, u"ProAdvanced 16.0.1"_uc);
    auto store = std::make_unique<RyxVariableArray>();
    // An empty queue has to exist from the start, since the last find test looks it up and takes
    // its being empty as the sign that nothing was postponed.
    store->addArrayVariable(u"SQLQueue"_uc, RyxVariableArray(), true);
    setPluginConfig(std::move(store));
  }
  // Undoes SetUp with the environment released before the host is reset, the reverse of the order
  // in which the two were set up.
  void TearDown() override {
    setPluginConfig(nullptr);
    setPluginHostFacts(0, 0, u""_uc);
    environment_.reset();
    ryxhost::resetHost();
  }
  static ryxhost::RecordingEngine& engine() { return ryxhost::recordingEngine(); }

  // The statement for the criteria on table "T", all fields, no sort; or the error.
  std::string build(const RyxVariableArray& find, bool caseSensitive = false,
                    bool skipFieldChecks = false, const ucstringlist& types = kTypes) {
    // The table check is switched off in this call, so no table list has to be prepared and table
    // T need not exist. Passing other types replaces the field list that criteria are checked
    // against.
    ucstring sql;
    const ucstring error =
        sqlBuildSelectStatment(*environment_, u""_uc, u"T"_uc, find, &sql, nullptr, &types,
                               nullptr, true, skipFieldChecks, false, caseSensitive, nullptr);
    // Success and failure share one string, so a table of cases can hold either in a single
    // column. The prefix keeps an error text from being mistaken for a statement.
    return error.empty() ? show(sql) : "ERROR " + show(error);
  }
  // Only the condition, when the statement has one.
  std::string where(const RyxVariableArray& find, bool caseSensitive = false,
                    bool skipFieldChecks = false) {
    // The fixed head is cut off only when the statement starts with it. Anything else, an error or
    // a statement without a condition, comes back whole, so a lost WHERE shows up as a mismatch
    // instead of an empty term.
    const std::string statement = build(find, caseSensitive, skipFieldChecks);
    const std::string head = "SELECT * FROM \"T\" WHERE ";
    if (statement.rfind(head, 0) == 0) return statement.substr(head.size());
    return statement;
  }

  ryxhost::Owned<fmx::ExprEnv> environment_;
};

// ---- Criteria ---------------------------------------------------------------------------------

TEST_F(SQLFindTest, CriterionTerms) {
  const struct {
    const char16_t* criterion;
    // When false, both sides have to be folded to upper case, the column through upper() and the
    // value to match. Folding only one would make Ann miss a field holding Ann, because 'ANN'
    // would be compared with the unfolded text.
    bool caseSensitive;
    const char* term;
  } cases[] = {
      // Equality on text, upper-cased unless case sensitive; quotes doubled.
      {u"Name=O'Brien", false, "upper(\"Name\") = 'O''BRIEN'"},
      {u"Name=O'Brien", true, "\"Name\" = 'O''Brien'"},
      {u"name=Ann", false, "upper(\"name\") = 'ANN'"},
      {u"Name=\"Ann<CR>O'Brien\"", false, "upper(\"Name\") IN ('ANN', 'O''BRIEN')"},
      {u"Name=\"Ann<CR>O'Brien\"", true, "\"Name\" IN ('Ann', 'O''Brien')"},
      // Begins-with, ends-with, contains: P + v + S, the value as it is.
      {u"::BEGINS-WITH::Name=Ann", false, "upper(\"Name\") LIKE 'ANN%'"},
      {u"::begins-with::Name=Ann", true, "\"Name\" LIKE 'Ann%'"},
      {u"::Ends-With::Name=o'b", false, "upper(\"Name\") LIKE '%O''B'"},
      {u"::ENDS-WITH::Name=er", true, "\"Name\" LIKE '%er'"},
      // A value holding % or _ is copied into the pattern unchanged: they are LIKE's wildcards.
      {u"::CONTAINS::Name=50%", false, "upper(\"Name\") LIKE '%50%%'"},
      {u"::CONTAINS::Name=a_b", true, "\"Name\" LIKE '%a_b%'"},
      {u"::BEGINS-WITH::Name=AB_1", false, "upper(\"Name\") LIKE 'AB_1%'"},
      {u"::BEGINS-WITH::Name=B%r", false, "upper(\"Name\") LIKE 'B%R%'"},
      {u"::ENDS-WITH::Name=Wow!_", true, "\"Name\" LIKE '%Wow!_'"},
      {u"::BEGINS-WITH::Name=\"a_<CR>b\"", false,
       "(upper(\"Name\") LIKE 'A_%' or upper(\"Name\") LIKE 'B%')"},
      {u"::CONTAINS-VALUE::Tags=1_0", false,
       "'\\u000D' + upper(\"Tags\") + '\\u000D' LIKE '%\\u000D1_0\\u000D%'"},
      // An empty value gives the statement all the same: it matches every text.
      {u"::BEGINS-WITH::Name=", false, "upper(\"Name\") LIKE '%'"},
      {u"::ENDS-WITH::Name=''", true, "\"Name\" LIKE '%'"},
      {u"::CONTAINS::Name=", false, "upper(\"Name\") LIKE '%%'"},
      {u"::CONTAINS::Name=\"a<CR><CR>b\"", false,
       "(upper(\"Name\") LIKE '%A%' or upper(\"Name\") LIKE '%%' or upper(\"Name\") LIKE "
       "'%B%')"},
      {u"::CONTAINS-VALUE::Tags=", true,
       "'\\u000D' + \"Tags\" + '\\u000D' LIKE '%\\u000D\\u000D%'"},
      // Letters beyond a-z are folded by the host's upper(), as it folds the field.
      {u"Name=Zoë Álvarez", false, "upper(\"Name\") = upper('Zo\\u00EB \\u00C1lvarez')"},
      {u"Name=Zoë Álvarez", true, "\"Name\" = 'Zo\\u00EB \\u00C1lvarez'"},
      {u"Name=\"Ann<CR>Århus\"", false, "upper(\"Name\") IN ('ANN', upper('\\u00C5rhus'))"},
      {u"::BEGINS-WITH::Name=zoë", false, "upper(\"Name\") LIKE upper('zo\\u00EB%')"},
      {u"::CONTAINS::Name=ß_", false, "upper(\"Name\") LIKE upper('%\\u00DF_%')"},
      {u"::CONTAINS-VALUE::Tags=köln", false,
       "'\\u000D' + upper(\"Tags\") + '\\u000D' LIKE upper('%\\u000Dk\\u00F6ln\\u000D%')"},
      {u"::BEGINS-WITH::Name=\"A<CR>b\"", false,
       "(upper(\"Name\") LIKE 'A%' or upper(\"Name\") LIKE 'B%')"},
      {u"::CONTAINS::Name=\"x<CR>y\"", true, "(\"Name\" LIKE '%x%' or \"Name\" LIKE '%y%')"},
      // Contains-value: one whole line of the field.
      {u"::CONTAINS-VALUE::Tags=red", false,
       "'\\u000D' + upper(\"Tags\") + '\\u000D' LIKE '%\\u000DRED\\u000D%'"},
      {u"::contains-value::Tags=red", true,
       "'\\u000D' + \"Tags\" + '\\u000D' LIKE '%\\u000Dred\\u000D%'"},
      {u"::CONTAINS-VALUE::Tags=\"red<CR>it's\"", true,
       "('\\u000D' + \"Tags\" + '\\u000D' LIKE '%\\u000Dred\\u000D%' or '\\u000D' + \"Tags\" + "
       "'\\u000D' LIKE '%\\u000Dit''s\\u000D%')"},
      // Number, date, time and timestamp fields compare through casts, single or listed;
      // numbers keep the text they were written with.
      {u"Credit=40", false, "\"Credit\" = cast('40' AS numeric)"},
      {u"Credit=01234", true, "\"Credit\" = cast('01234' AS numeric)"},
      {u"Credit=1.10", false, "\"Credit\" = cast('1.10' AS numeric)"},
      {u"Credit=\"1<CR>02\"", false,
       "\"Credit\" IN (cast('1' AS numeric), cast('02' AS numeric))"},
      {u"Total=7", false, "\"Total\" = cast('7' AS numeric)"},
      {u"Rate=0.20", false, "\"Rate\" = cast('0.20' AS numeric)"},
      {u"Born=2024-01-10", false, "\"Born\" = cast('2024-01-10' AS date)"},
      {u"Born=\"2024-01-10<CR>1/2/2003\"", false,
       "\"Born\" IN (cast('2024-01-10' AS date), cast('1/2/2003' AS date))"},
      {u"CallAt=09:30:00", false, "\"CallAt\" = cast('09:30:00' AS time)"},
      {u"CallAt=\"9:30<CR>10:00\"", true,
       "\"CallAt\" IN (cast('9:30' AS time), cast('10:00' AS time))"},
      {u"Created=2023-01-05 10:15:00", false,
       "\"Created\" = cast('2023-01-05 10:15:00' AS timestamp)"},
      {u"Due=\"x<CR>y\"", false, "\"Due\" IN (cast('x' AS timestamp), cast('y' AS timestamp))"},
      // Summary, container and unknown types are text.
      {u"Sum=a", false, "upper(\"Sum\") = 'A'"},
      {u"Photo=a", true, "\"Photo\" = 'a'"},
      {u"Odd=a", false, "upper(\"Odd\") = 'A'"},
      // The record id, whatever the letter case and the case sensitivity.
      {u"rowid=17", false, "rowid = 17"},
      {u"RowID=17", true, "rowid = 17"},
      {u"ROWID= 0017 ", false, "rowid = 0017"},
      // Several criteria, in order; an empty one without a name is skipped, one with a value
      // is refused: it would match every record.
      {u"Name=a; ; Credit=2;", false, "upper(\"Name\") = 'A' and \"Credit\" = cast('2' AS numeric)"},
      {u"Name=a; =x; Credit=2", false, "ERROR A find criterion names no field: \"x\"."},
      {u"Name", false, "ERROR A find criterion names no field: \"Name\"."},
  };
  // EXPECT lets the loop run on after a mismatch, so one run reports every wrong term, each named
  // by its criterion and case mode.
  for (const auto& c : cases) {
    EXPECT_EQ(where(criteria(c.criterion), c.caseSensitive), c.term)
        << show(uc(c.criterion)) << (c.caseSensitive ? " (case sensitive)" : "");
  }
}

TEST_F(SQLFindTest, DateTimeValuesAreTypedLiterals) {
  // The parts run from year to millisecond: 5 March 2014, 09:07:03.250. Month, day, hour, minute
  // and second are single digits on purpose, so the terms also prove the zero padding.
  const RyxDateTimeComponents when{2014, 3, 5, 9, 7, 3, 250};
  const struct {
    const char16_t* field;
    // The type of the variable alone does not decide the literal. A date criterion on the text
    // field Name is written as a full timestamp, while the same value on the date field Born is
    // cut to date '2014-03-05'.
    RyxVariableType type;
    const char* term;
  } cases[] = {
      {u"Born", RyxVariableTypeDate, "\"Born\" = date '2014-03-05'"},
      {u"CallAt", RyxVariableTypeTime, "\"CallAt\" = time '09:07:03.250'"},
      {u"Created", RyxVariableTypeTimestamp, "\"Created\" = timestamp '2014-03-05 09:07:03.250'"},
      // A text or number field gets the whole timestamp.
      {u"Name", RyxVariableTypeDate, "\"Name\" = timestamp '2014-03-05 09:07:03.250'"},
      {u"Credit", RyxVariableTypeTime, "\"Credit\" = timestamp '2014-03-05 09:07:03.250'"},
  };
  for (const auto& c : cases) {
    // Both modes must give the same term: no upper() goes around the column here, not even for the
    // text field Name.
    for (bool caseSensitive : {false, true})
      EXPECT_EQ(where(dateTimeCriterion(c.field, c.type, when), caseSensitive), c.term)
          << show(uc(c.field));
  }
}

TEST_F(SQLFindTest, EmptyListsAndNamesThatOnlyLookLikeRowid) {
  RyxVariableArray empty;
  empty.addListVariable(u"::CONTAINS::Name"_uc, ucstringlist(), false);
  empty.addListVariable(u"::CONTAINS-VALUE::Tags"_uc, ucstringlist(), false);
  empty.addListVariable(u"Credit"_uc, ucstringlist(), false);
  EXPECT_EQ(where(empty), "() and () and \"Credit\" IN ()");

  // A blank in front makes an ordinary field name: checked, and compared as text.
  RyxVariableArray blank;
  // The variable is added under a placeholder name and renamed directly, so that the leading blank
  // reaches the builder exactly as set.
  blank.addIntegerVariable(u"x"_uc, 5, false);
  blank.mutableVariableArray().back().mutableName() = u" rowid"_uc;
  EXPECT_EQ(where(blank), "ERROR A Field named \" rowid\" does not exist in \"T\".");
  // With the field checks off the unknown name counts as text, so the integer 5 is written as the
  // quoted '5' and the column is folded. Had the name been taken for the record id, the term would
  // be a bare rowid = 5.
  EXPECT_EQ(where(blank, false, true), "upper(\" rowid\") = '5'");

  // Without field checks an unknown field is a text field.
  EXPECT_EQ(where(criteria(u"::BEGINS-WITH::Other=a"), false, true), "upper(\"Other\") LIKE 'A%'");
}

// ---- Golden statements ---------------------------------------------------------------------

TEST_F(SQLFindTest, GoldenStatements) {
  // Types are handed in for both statements, so neither has to ask the host for them. That is what
  // allows the closing check to demand exactly one recorded statement.
  const ucstringlist types =
      list({u"LastName=Text", u"Age=Number", u"Joined=Date", u"Tags=Text", u"Status=Text"});
  engine().answerStatement(kTablesStatement, oneColumn({u"Contacts", u"Tasks"}));
  {
    RyxVariableArray find;
    find.addStringVariable(u"::BEGINS-WITH::LastName"_uc, u"O'B"_uc, false);
    // The integer takes the same path as written digits: its text 40 is quoted and cast, because
    // Age is a number field.
    find.addIntegerVariable(u"Age"_uc, 40, false);
    const ucstringlist fields = list({u"LastName", u"Age"});
    const RyxVariableArray sort = criteria(u"Age=desc");
    ucstring sql;
    ASSERT_EQ(sqlBuildSelectStatment(*environment_, u""_uc, u"Contacts"_uc, find, &sql, &fields,
                                     &types, &sort, false, false, false, false, nullptr),
              ucstring());
    EXPECT_EQ(show(sql),
              "SELECT \"LastName\", \"Age\" FROM \"Contacts\" WHERE upper(\"LastName\") LIKE "
              "'O''B%' and \"Age\" = cast('40' AS numeric) ORDER BY \"Age\" DESC");
  }
  {
    RyxVariableArray find;
    find.addIntegerVariable(u"RowID"_uc, 17, false);
    // Two values give two LIKE terms joined by or, and the group needs its parentheses. SQL binds
    // and tighter than or, so without them rowid = 17 would limit only the red half and the Status
    // condition only the blue half.
    find.addListVariable(u"::contains-value::Tags"_uc, list({u"red", u"blue"}), false);
    find.addListVariable(u"Status"_uc, list({u"Open", u"Closed"}), false);
    ucstring sql;
    // The table check is skipped and case sensitivity is on, so columns and values appear without
    // folding, and this statement adds nothing to the engine's record.
    ASSERT_EQ(sqlBuildSelectStatment(*environment_, u""_uc, u"Tasks"_uc, find, &sql, nullptr,
                                     &types, nullptr, true, false, false, true, nullptr),
              ucstring());
    EXPECT_EQ(show(sql),
              "SELECT * FROM \"Tasks\" WHERE rowid = 17 and ('\\u000D' + \"Tags\" + '\\u000D' "
              "LIKE '%\\u000Dred\\u000D%' or '\\u000D' + \"Tags\" + '\\u000D' LIKE "
              "'%\\u000Dblue\\u000D%') and \"Status\" IN ('Open', 'Closed')");
  }
  // The first statement asked the host for the table list, the second (check skipped) nothing.
  EXPECT_EQ(engine().statements(), std::vector<std::u16string>{kTablesStatement});
}

// ---- Select list, sort order, WHERE text ----------------------------------------------------

TEST_F(SQLFindTest, SelectLists) {
  const struct {
    std::vector<const char16_t*> fields;  // empty: a null list
    // Tells a null pointer from a list without items. Both mean all fields and both give the star.
    bool nullList;
    // With named fields rowid simply goes first. With the star, the star has to be qualified by
    // the table name, as in rowid, "T".*, and there a name with a blank or a quote must be quoted
    // as well.
    bool addRowid;
    // Under 8.0v2 and 8.0v3 the first named column gets ''+ in front, and later columns do not.
    // The prefix is absent from 8.0v4, and under 8.0v2 also when rowid comes first or the star is
    // used.
    const char16_t* hostVersion;
    const char* statement;
  } cases[] = {
      {{}, true, false, u"ProAdvanced 16.0.1", "SELECT * FROM \"T \"x\""},
      {{}, false, false, u"ProAdvanced 16.0.1", "SELECT * FROM \"T \"x\""},
      {{}, true, true, u"ProAdvanced 16.0.1", "SELECT rowid, \"T \"x\".* FROM \"T \"x\""},
      {{u"Name", u"RowId", u"", u"Credit"}, false, false, u"ProAdvanced 16.0.1",
       "SELECT \"Name\", rowid, \"Credit\" FROM \"T \"x\""},
      {{u"Name"}, false, true, u"ProAdvanced 16.0.1", "SELECT rowid, \"Name\" FROM \"T \"x\""},
      {{u"", u""}, false, false, u"ProAdvanced 16.0.1", "SELECT  FROM \"T \"x\""},
      {{u"Name", u"City"}, false, false, u"Pro 8.0v2", "SELECT ''+\"Name\", \"City\" FROM \"T \"x\""},
      {{u"Name", u"City"}, false, false, u"Pro 8.0v3", "SELECT ''+\"Name\", \"City\" FROM \"T \"x\""},
      {{u"Name", u"City"}, false, false, u"Pro 8.0v4", "SELECT \"Name\", \"City\" FROM \"T \"x\""},
      {{u"Name"}, false, true, u"Pro 8.0v2", "SELECT rowid, \"Name\" FROM \"T \"x\""},
      {{}, true, false, u"Pro 8.0v2", "SELECT * FROM \"T \"x\""},
  };
  for (const auto& c : cases) {
    // Overrides the version from SetUp for this case only. It must happen before the build, which
    // picks the form of the first column by it.
    setPluginHostFacts(56, 1, uc(c.hostVersion));
    ucstringlist fields;
    for (const char16_t* f : c.fields) fields.push_back(uc(f));
    ucstring sql;
    // The table name " T \"x" is written trimmed, with its double quote doubled.
    const ucstring error = sqlBuildSelectStatment(
        *environment_, u""_uc, u" T \"x "_uc, RyxVariableArray(), &sql,
        c.nullList ? nullptr : &fields, &kTypes, nullptr, true, true, c.addRowid, false, nullptr);
    EXPECT_EQ(error, ucstring());
    // The loop below works on a copy and steps four characters after each replacement, past the
    // three just written. A step of one would land on the second quote, which is again followed by
    // x, and the loop would never end.
    std::string expected = c.statement;
    // Each \"x in the expectations stands for the doubled quote.
    for (std::size_t at = 0; (at = expected.find("\"x", at)) != std::string::npos; at += 4)
      expected.replace(at, 2, "\"\"x");
    EXPECT_EQ(show(sql), expected) << c.fields.size() << " " << show(uc(c.hostVersion));
  }

  // A plain table name stays bare in front of ".*", as before.
  ucstring sql;
  sqlBuildSelectStatment(*environment_, u""_uc, u"Contacts"_uc, RyxVariableArray(), &sql, nullptr,
                         &kTypes, nullptr, true, true, true, false, nullptr);
  EXPECT_EQ(show(sql), "SELECT rowid, Contacts.* FROM \"Contacts\"");
}

TEST_F(SQLFindTest, SortOrders) {
  const struct {
    // The value gives the direction. desc in any letter case descends, but only as the whole
    // value: "DESC " with its blank ascends, like asc, x or 1. An empty value or 0 drops the
    // field, and when no field is left the ORDER BY is missing altogether.
    const char16_t* sort;
    const char* orderBy;
  } cases[] = {
      {u"Name=desc", " ORDER BY \"Name\" DESC"},
      {u"Name=DESC; Credit=asc", " ORDER BY \"Name\" DESC, \"Credit\" ASC"},
      {u"Name=Descending", " ORDER BY \"Name\" ASC"},
      {u"Name=\"DESC \"", " ORDER BY \"Name\" ASC"},
      {u"Name=x; Credit=", " ORDER BY \"Name\" ASC"},
      {u"Name=0; Credit=1", " ORDER BY \"Credit\" ASC"},
      {u"Name=", ""},
      {u"", ""},
      // Sort names are not checked against the fields, but stay one identifier.
      {u"Nope=desc", " ORDER BY \"Nope\" DESC"},
  };
  for (const auto& c : cases) {
    const RyxVariableArray sort = criteria(c.sort);
    ucstring sql;
    // Field checks are on in this call, which is what gives the Nope case its meaning: the unknown
    // name passes although criteria and returned fields with such a name would be refused.
    ASSERT_EQ(sqlBuildSelectStatment(*environment_, u""_uc, u"T"_uc, RyxVariableArray(), &sql,
                                     nullptr, &kTypes, &sort, true, false, false, false, nullptr),
              ucstring());
    EXPECT_EQ(show(sql), std::string("SELECT * FROM \"T\"") + c.orderBy) << show(uc(c.sort));
  }
  RyxVariableArray injected;
  injected.addStringVariable(u"x"_uc, u"desc"_uc, false);
  // The quote after a is doubled in the output, so everything up to the final quote stays part of
  // one column name. Left single, it would end the name there, and DESC and the rest would be read
  // as SQL.
  injected.mutableVariableArray().back().mutableName() = u"a\" DESC, (SELECT 1) --"_uc;
  ucstring sql;
  sqlBuildSelectStatment(*environment_, u""_uc, u"T"_uc, RyxVariableArray(), &sql, nullptr, &kTypes,
                         &injected, true, false, false, false, nullptr);
  EXPECT_EQ(show(sql), "SELECT * FROM \"T\" ORDER BY \"a\"\" DESC, (SELECT 1) --\" DESC");
}

TEST_F(SQLFindTest, WhereTextReplacesTheCriteria) {
  const ucstring whereText = u"\"Credit\" > 10"_uc;
  const ucstring emptyText;
  // Missing is not among the types, so these criteria cannot be built. The first call succeeds
  // only because the given WHERE text keeps them from being looked at.
  const RyxVariableArray find = criteria(u"Missing=1");
  ucstring sql;
  EXPECT_EQ(sqlBuildSelectStatment(*environment_, u""_uc, u"T"_uc, find, &sql, nullptr, &kTypes,
                                   nullptr, true, false, false, false, &whereText),
            ucstring());
  EXPECT_EQ(show(sql), "SELECT * FROM \"T\" WHERE \"Credit\" > 10");
  // A pointer to an empty text counts as no text given: the builder goes back to the criteria and
  // fails on Missing.
  EXPECT_EQ(show(sqlBuildSelectStatment(*environment_, u""_uc, u"T"_uc, find, &sql, nullptr,
                                        &kTypes, nullptr, true, false, false, false, &emptyText)),
            "A Field named \"Missing\" does not exist in \"T\".");
}

// ---- Failures in order ------------------------------------------------------------------------

TEST_F(SQLFindTest, BuilderFailuresInOrder) {
  // Every case asks for these fields, and Gone is not in the types. A case whose criteria are in
  // order thus still fails, at the later check of the fields to return.
  const ucstringlist fields = list({u"Name", u"Gone"});
  const ucstringlist emptyTypes;
  const struct {
    const char* what;
    const char16_t* table;
    // Most criteria carry a second mistake to show which one is reported. Gone=1 before
    // ::BEGINS-WITH::Credit=1 reports the missing field, and the reverse order reports the
    // begins-with error, so criteria are checked from left to right. In the table cases the bad
    // criterion must stay unmentioned.
    const char16_t* find;
    bool nullOut;
    bool skipTableCheck;
    // An empty list describes a table without fields, so even Name is refused.
    const ucstringlist* types;
    const char* error;
    // old means the builder left the output alone, as it does when the table is refused; an empty
    // text means it had already cleared it when the criteria or fields failed. In the null output
    // case the variable is never passed, so it keeps old in any event.
    const char* sqlAfter;  // what the output holds afterwards
  } cases[] = {
      {"blank table", u"  ", u"Gone=1", false, false, &kTypes,
       "You must specify the Name of the Table to Find Records in.", "old"},
      {"missing table", u" Nope ", u"Gone=1", false, false, &kTypes,
       "A Table named \" Nope \" does not exist.", "old"},
      {"null output", u"T", u"Gone=1", true, true, &kTypes, "The Output is NULL.", "old"},
      {"missing criterion field", u" T ", u"Name=a; Gone=1; ::BEGINS-WITH::Credit=1", false,
       true, &kTypes, "A Field named \"Gone\" does not exist in \" T \".", ""},
      {"begins-with on a number", u"T", u"::BEGINS-WITH::Credit=1; Gone=1", false, true,
       &kTypes, "You can only use Begins-With, Ends-With, and Contains with Text fields.", ""},
      {"ends-with on a date", u"T", u"::ENDS-WITH::Born=1", false, true, &kTypes,
       "You can only use Begins-With, Ends-With, and Contains with Text fields.", ""},
      {"contains on a calculation", u"T", u"::CONTAINS::Total=1", false, true, &kTypes,
       "You can only use Begins-With, Ends-With, and Contains with Text fields.", ""},
      {"contains-value on a time", u"T", u"::CONTAINS-VALUE::CallAt=1", false, true, &kTypes,
       "You can only use Contains-Value with Text fields.", ""},
      {"rowid not a number", u"T", u"rowid=0 or 1=1", false, true, &kTypes,
       "Invalid Record ID: \"0 or 1=1\".", ""},
      {"missing field to return", u"T", u"Name=a", false, true, &kTypes,
       "A Field named \"Gone\" does not exist in \"T\".", ""},
      {"empty type list", u"T", u"Name=a", false, true, &emptyTypes,
       "A Field named \"Name\" does not exist in \"T\".", ""},
  };
  for (const auto& c : cases) {
    // Clears the answers and the record of the case before. T is then the only table the host
    // reports, so " Nope " is missing, and its message quotes the name with its blanks as the
    // caller gave it.
    engine().reset();
    engine().answerStatement(kTablesStatement, oneColumn({u"T"}));
    ucstring sql = u"old"_uc;
    const ucstring error = sqlBuildSelectStatment(
        *environment_, u""_uc, uc(c.table), criteria(c.find), c.nullOut ? nullptr : &sql,
        &fields, c.types, nullptr, c.skipTableCheck, false, false, false, nullptr);
    EXPECT_EQ(show(error), c.error) << c.what;
    EXPECT_EQ(show(sql), c.sqlAfter) << c.what;
  }
}

// The value is written bare, so only a whole number may reach the statement; one below 1 names
// no record and finds nothing.
TEST_F(SQLFindTest, RowidAcceptsOnlyAWholeNumber) {
  const struct {
    const char16_t* value;
    const char* result;
  } cases[] = {
      {u"17", "rowid = 17"},
      {u" 42 ", "rowid = 42"},
      {u"007", "rowid = 007"},
      {u"0 or 1=1", "ERROR Invalid Record ID: \"0 or 1=1\"."},
      {u"-1", "rowid = -1"},
      {u"0", "rowid = 0"},
      {u" -0 ", "rowid = -0"},
      {u"-2147483649", "rowid = -2147483649"},
      {u"-", "ERROR Invalid Record ID: \"-\"."},
      {u"--1", "ERROR Invalid Record ID: \"--1\"."},
      {u"- 1", "ERROR Invalid Record ID: \"- 1\"."},
      {u"-1 or 1=1", "ERROR Invalid Record ID: \"-1 or 1=1\"."},
      {u"2.5", "ERROR Invalid Record ID: \"2.5\"."},
      {u"2147483647", "rowid = 2147483647"},
      {u"2147483648", "ERROR Invalid Record ID: \"2147483648\"."},
      {u"4294967298", "ERROR Invalid Record ID: \"4294967298\"."},
      {u"2.9", "ERROR Invalid Record ID: \"2.9\"."},
      {u"1.5", "ERROR Invalid Record ID: \"1.5\"."},
      {u"+3", "ERROR Invalid Record ID: \"+3\"."},
      {u"1 2", "ERROR Invalid Record ID: \"1 2\"."},
      {u"", "ERROR Invalid Record ID: \"\"."},
      {u"1;DROP", "ERROR Invalid Record ID: \"1;DROP\"."},
      {u"\u0661", "ERROR Invalid Record ID: \"\\u0661\"."},
  };
  for (const auto& c : cases) {
    // Set as the text itself, so the reader's own rules play no part.
    RyxVariableArray find;
    find.addStringVariable(u"rowid"_uc, uc(c.value), false);
    EXPECT_EQ(where(find), c.result) << show(uc(c.value));
  }
  // A record id handed over as a host number (a float) keeps all its digits.
  RyxVariableArray hostNumber;
  hostNumber.addIntegerVariable(u"rowid"_uc, 0, false);
  hostNumber.mutableVariableArray().back().setType(RyxVariableTypeFloat);
  // Seven digits are the point: formatting with the usual six significant digits would give
  // 1.23457e+06, which is no whole number in writing and would name the wrong record.
  hostNumber.mutableVariableArray().back()._setFloatValue(1234567.0);
  EXPECT_EQ(where(hostNumber), "rowid = 1234567");
  // The fraction must lead to an error. Cutting it to 2 would silently find a different record.
  hostNumber.mutableVariableArray().back()._setFloatValue(2.5);
  EXPECT_EQ(where(hostNumber), "ERROR Invalid Record ID: \"2.5\".");
  // A list of ids is no id either.
  RyxVariableArray listed;
  // The list reaches the check as one text joined by a line break, which is no whole number, so it
  // fails like any other malformed id and no IN list is written.
  listed.addListVariable(u"rowid"_uc, list({u"1", u"2"}), false);
  EXPECT_EQ(build(listed), "ERROR Invalid Record ID: \"1\\u000D2\".");
}

TEST_F(SQLFindTest, IdentifiersStayOneName) {
  // The types hold the names with their single quotes, because fields are looked up by the name
  // itself; doubling happens only when a name is written into the statement.
  ucstringlist types = kTypes;
  types.push_back(u"a\"b=Text"_uc);
  types.push_back(u"N\"=Number"_uc);
  RyxVariableArray find;
  find.addStringVariable(u"x"_uc, u"v"_uc, false);
  // The prefix is taken off first, then a"b is looked up and written as "a""b". The quote in the
  // name must not disturb the recognition of the prefix.
  find.mutableVariableArray().back().mutableName() = u"::BEGINS-WITH::a\"b"_uc;
  find.addIntegerVariable(u"x"_uc, 1, false);
  // A quote at the very end is the tightest case: N" becomes "N""", the opening quote, the N, the
  // doubled quote and the closing one.
  find.mutableVariableArray().back().mutableName() = u"N\""_uc;
  const ucstringlist fields = list({u"a\"b"});
  ucstring sql;
  ASSERT_EQ(sqlBuildSelectStatment(*environment_, u""_uc, u"T\" WHERE 1=1 --"_uc, find, &sql,
                                   &fields, &types, nullptr, true, false, false, false, nullptr),
            ucstring());
  EXPECT_EQ(show(sql),
            "SELECT \"a\"\"b\" FROM \"T\"\" WHERE 1=1 --\" WHERE upper(\"a\"\"b\") LIKE 'V%' and "
            "\"N\"\"\" = cast('1' AS numeric)");
}

// ---- The find ---------------------------------------------------------------------------------

TEST_F(SQLFindTest, FindReturnsTheRowsWithTheCallersSeparators) {
  // The host lists contacts in lower case while the caller asks for Contacts with blanks around
  // it. The check must ignore both differences, yet the statement keeps the caller's letter case,
  // without the blanks.
  engine().answerStatement(kTablesStatement, oneColumn({u"Other", u"contacts"}));
  // The answer is tied to the exact statement text, so the rows checked below arrive only if the
  // builder wrote precisely this.
  engine().answerStatement(u"SELECT \"Name\", \"Credit\" FROM \"Contacts\" WHERE upper(\"Name\") "
                           u"LIKE 'A%'",
                           rowsAnswer({{HostValue::fromText(u"Ann"), HostValue::fromNumber(40)},
                                       {HostValue::fromText(u"Al\rx"), HostValue::fromNumber(38)}}));
  const ucstringlist fields = list({u"Name", u"Credit"});
  // The old item must be gone afterwards: a find replaces the contents of the list and does not
  // append to it.
  ucstringlist rows{u"old"_uc};
  // A file name of one blank counts as none, as the request's empty file name shows. The row
  // separator is also what the result is split at: Ann|40, a break, Al, a break, x|38 gives three
  // items for two rows.
  ASSERT_EQ(sqlFindRecords(*environment_, u" "_uc, u" Contacts "_uc,
                           criteria(u"::BEGINS-WITH::Name=a"), &rows, &fields, &kTypes, nullptr,
                           '|', '\r', false, false, false, nullptr),
            ucstring());
  // A value with a line break spans two items.
  EXPECT_EQ(show(rows), "[Ann|40][Al][x|38]");
  const auto requests = engine().requests();
  // An ASSERT, because the lines below index the second request. The first is the table list, the
  // second the find itself.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].columnSeparator, u'|');
  EXPECT_EQ(requests[1].rowSeparator, u'\r');
  EXPECT_TRUE(requests[1].fileName.empty());
}

TEST_F(SQLFindTest, FindChecksTheTableExactlyOnce) {
  // Without types the find has to fetch them from the host, which adds one statement between the
  // table list and the find. The table must still be checked just once in both variants.
  for (bool typesGiven : {true, false}) {
    engine().reset();
    engine().answerStatement(kTablesStatement, oneColumn({u"T"}));
    ucstringlist rows;
    // With rowid as the only criterion and no field list, no field has to be known. The case
    // without types can therefore succeed although no answer for them is prepared.
    ASSERT_EQ(sqlFindRecords(*environment_, u""_uc, u"T"_uc, criteria(u"rowid=1"), &rows, nullptr,
                             typesGiven ? &kTypes : nullptr, nullptr, ',', '\r', false, false,
                             false, nullptr),
              ucstring());
    // Counted by the name of the catalog table instead of the full statement, so a second check
    // would be noticed even if it were worded differently. The find and the builder it calls can
    // both check, and a repeat would make this 2.
    int tableChecks = 0;
    for (const std::u16string& s : engine().statements())
      if (s.find(u"FileMaker_Tables") != std::u16string::npos) ++tableChecks;
    EXPECT_EQ(tableChecks, 1) << typesGiven;
    // The table list, (the field types,) the find.
    EXPECT_EQ(engine().statements().size(), typesGiven ? 2u : 3u);
    EXPECT_EQ(engine().statements().back(), u"SELECT * FROM \"T\" WHERE rowid = 1");
  }
  // Skipped: not even once.
  engine().reset();
  // No table list is prepared after the reset: with the check skipped, the find must succeed
  // without one.
  ucstringlist rows;
  ASSERT_EQ(sqlFindRecords(*environment_, u""_uc, u"T"_uc, criteria(u"rowid=1"), &rows, nullptr,
                           &kTypes, nullptr, ',', '\r', true, false, false, nullptr),
            ucstring());
  EXPECT_EQ(engine().statements(), std::vector<std::u16string>{u"SELECT * FROM \"T\" WHERE rowid = 1"});
}

TEST_F(SQLFindTest, FindFailuresInOrder) {
  // The host's message ends up in the returned text after the find's own wording, while the error
  // number does not appear there.
  SQLAnswer refused;
  refused.error = 8310;
  refused.message = u"Syntax error";
  const struct {
    const char* what;
    const char16_t* table;
    // Null in the first three cases, so a refused table is seen to win over the missing output
    // list. Their rows stay at old simply because they are not passed; the clearing of the list is
    // proved by the cases that do pass it.
    bool nullRows;
    const char16_t* find;
    // Set in every case but the last, so that an earlier failure has to be reported even though
    // the host would refuse the statement too.
    bool hostRefuses;
    const char* error;
    const char* rowsAfter;
  } cases[] = {
      {"blank table", u" ", true, u"Gone=1", true,
       "You must specify the Name of the Table to Find Records in.", "[old]"},
      {"missing table", u"Nope ", true, u"Gone=1", true, "A Table named \"Nope \" does not exist.",
       "[old]"},
      {"null rows", u"T", true, u"Gone=1", true, "Output List is NULL.", "[old]"},
      {"builder", u"T", false, u"Gone=1", true, "A Field named \"Gone\" does not exist in \"T\".",
       "(none)"},
      {"host", u"T", false, u"Name=1", true,
       "Error Finding Records: Error Executing SQL; FileMaker Error: Syntax error", "(none)"},
      {"nothing found", u"T", false, u"Name=1", false, "", "(none)"},
  };
  for (const auto& c : cases) {
    engine().reset();
    engine().answerStatement(kTablesStatement, oneColumn({u"T"}));
    // Only criteria of Name=1 lead to this statement; the cases with Gone=1 fail before anything
    // of the kind is sent.
    if (c.hostRefuses) engine().answerStatement(u"SELECT * FROM \"T\" WHERE upper(\"Name\") = '1'", refused);
    ucstringlist rows{u"old"_uc};
    const ucstring error =
        sqlFindRecords(*environment_, u""_uc, uc(c.table), criteria(c.find),
                       c.nullRows ? nullptr : &rows, nullptr, &kTypes, nullptr, ',', '\r', false,
                       false, false, nullptr);
    EXPECT_EQ(show(error), c.error) << c.what;
    EXPECT_EQ(show(rows), c.rowsAfter) << c.what;
  }
}

// A table whose name reads like a schema change is still found at once, never queued.
TEST_F(SQLFindTest, FindRunsAtOnceWhateverTheTableIsCalled) {
  // Each name holds words that begin a schema change, in differing letter case. They stand inside
  // the quoted table name of a SELECT, so they must not make the statement count as one.
  for (const char16_t* table : {u"Drop Table", u"Create Table x", u"alter table"}) {
    engine().reset();
    const std::u16string statement = u"SELECT * FROM \"" + std::u16string(table) + u"\"";
    engine().answerStatement(statement, oneColumn({u"a", u"b"}));
    ucstringlist rows;
    // With the table check skipped and the types given, the find is the only statement due, which
    // lets the record be compared whole. The rows have to be there when the call returns.
    ASSERT_EQ(sqlFindRecords(*environment_, u""_uc, uc(table), RyxVariableArray(), &rows, nullptr,
                             &kTypes, nullptr, ',', '\r', true, false, false, nullptr),
              ucstring());
    EXPECT_EQ(show(rows), "[a][b]") << show(uc(table));
    EXPECT_EQ(engine().statements(), std::vector<std::u16string>{statement});
  }
  RyxVariableList::const_iterator queue;
  // An ASSERT, since the iterator may be dereferenced only if the queue was found.
  ASSERT_TRUE(pluginConfig()->variableWithName(u"SQLQueue"_uc, queue));
  EXPECT_TRUE(queue->arrayValue().variableArray().empty());
}

// ---- Trace lines ------------------------------------------------------------------------------

class SQLFindTraceTest : public FileRefMachine {
 protected:
  // The base class goes first, as the log is written to and read from the folders it provides.
  // Debug mode comes last, once the host facts are set and the cached debug variables are cleared.
  void SetUp() override {
    FileRefMachine::SetUp();
    ryxhost::resetHost();
    environment_ = ryxhost::newEnvironment(1);
    setPluginHostFacts(56, 1, u"ProAdvanced 16.0.1"_uc);
    cleanupDebugVarsCache();
    setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"2.1.0"_uc, u"5.4.4.1"_uc);
  }
  // Logging is switched off before the host and the base class are torn down, so nothing of the
  // teardown is traced. The folder name and the cached variables are cleared as well, because they
  // would outlast this test.
  void TearDown() override {
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    setPluginHostFacts(0, 0, u""_uc);
    environment_.reset();
    ryxhost::resetHost();
    FileRefMachine::TearDown();
  }

  // The messages of every log line written so far.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    const std::string folder = host("/Users/user/Desktop/Ryx Tavrel Debug Logs");
    // The iterator throws if the folder does not exist, so logging must have started before this
    // is called. Files come in no set order, which means the messages are in written order only
    // while there is a single log file.
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      // Binary mode keeps the carriage returns that end the log lines as they are.
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      // A message is what follows the last tab of its line. For a line without a tab, rfind gives
      // npos, adding 1 wraps to 0, and the whole line is kept. A tab inside a message would cut
      // off its beginning.
      std::string line;
      while (std::getline(content, line, '\r')) out.push_back(line.substr(line.rfind('\t') + 1));
    }
    return out;
  }

  ryxhost::Owned<fmx::ExprEnv> environment_;
};

TEST_F(SQLFindTraceTest, AFailureIsWrittenByTheBuilderAndTheFind) {
  // Lines already in the log before the find are counted here and dropped later, so the test does
  // not depend on what switching the log on writes.
  const std::size_t header = messages().size();
  RyxVariableArray find;
  find.parseVariables(u"Gone=1"_uc, true, false, true);
  ucstringlist rows;
  sqlFindRecords(*environment_, u""_uc, u"T"_uc, find, &rows, nullptr, &kTypes, nullptr, ',',
                 '\r', true, false, false, nullptr);
  std::vector<std::string> written = messages();
  // Works because new lines are added after the old ones: the first header entries are the same in
  // both readings.
  written.erase(written.begin(), written.begin() + static_cast<long>(header));
  // The builder's lines lie inside the find's, since the find calls it. The same error appears
  // twice, once from each, and both write their closing line even though they failed.
  const std::vector<std::string> expected = {
      "sqlFindRecords (ucstringlist result): ==>>",
      "sqlBuildSelectStatment:  ==>>",
      "sqlBuildSelectStatment:   A Field named \"Gone\" does not exist in \"T\".",
      "sqlBuildSelectStatment:  <<==",
      "sqlFindRecords (ucstringlist result):  A Field named \"Gone\" does not exist in \"T\".",
      "sqlFindRecords (ucstringlist result): <<==",
  };
  EXPECT_EQ(written, expected);
}

}  // namespace
