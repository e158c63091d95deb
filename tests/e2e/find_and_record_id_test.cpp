// The find and record functions as a careless or hostile user calls them, on the demo solution:
// record ids that are not whole numbers in range or are 0 and below, letters beyond a-z, % and _
// and empty values in LIKE finds, and a lone quote as a value. After each call the host's own
// SQL, without the plug-in, shows what the table holds.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "plugin_support.h"
#include "sdk/HostEngine.h"
#include "sdk/SqliteEngine.h"

namespace {

using ryxhost::HostValue;

// The demo's four contacts: rowid|Name|City|Credit, records joined by "/".
const std::string kDemoContacts =
    "1|Ann Archer|Boston|1500/2|Bob Baker|Chicago|250.5/3|Cleo O'Brien|Dublin|0/4|dana "
    "dale|Boston|75";

class FindAndRecordIDTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    openSolution();
    ASSERT_EQ(start(), kInitLoaded);
  }
  void TearDown() override {
    PluginTest::TearDown();
    ryxhost::setHostEngine(nullptr);
  }

  // A fresh demo solution; the window shows record 1 (Ann Archer) on a layout of Contacts.
  void openSolution() {
    hostdb::Status status;
    engine_ = ryxhost::openDemoSolution({}, &status);
    ASSERT_TRUE(engine_) << status.message;
    ryxhost::setHostEngine(engine_);
  }

  void hostSQL(const std::string& sql) {
    std::string ignored;
    const hostdb::Status status = engine_->file()->executeSQLText(sql, {}, ",", "\r", &ignored);
    ASSERT_TRUE(status.ok()) << sql << ": " << status.message;
  }

  // Contacts as the host's own SQL reads it.
  std::string contacts() const {
    std::string rows;
    engine_->file()->executeSQLText(
        "SELECT rowid, \"Name\", \"City\", \"Credit\" FROM \"Contacts\" ORDER BY rowid", {}, "|",
        "/", &rows);
    return rows;
  }

  std::u16string answerOf(const std::u16string& name, const std::vector<HostValue>& parameters) {
    return call(u"RyxTavrel_" + name, parameters).result.text;
  }

  std::shared_ptr<ryxhost::SqliteEngine> engine_;
};

// ---- Record ids ---------------------------------------------------------------------------------

// Every function that takes a record id, given as text and as a host number: a whole number
// from 1 to 2147483647 (blanks around it allowed) names a record; one of 0 or below, or an
// empty text, counts as absent: UpdateRecordByID and RemoveRecordByID ask for it, and
// GetFieldValueByID and SetFieldValueByID take the current record (Ann Archer's, on the
// layout's own Contacts). Any other value is refused as given and changes nothing: it is
// never read as another record's id.
TEST_F(FindAndRecordIDTest, RecordIDsAreWholeNumbersInRange) {
  enum class Outcome { Record7, Invalid, Absent };
  const struct {
    const char16_t* text;
    double number;  // the same id as a host number; 0.5: none
    Outcome outcome;
  } ids[] = {
      {u"2.9", 2.9, Outcome::Invalid},
      {u"2.5", 2.5, Outcome::Invalid},
      {u"2 or 1=1", 0.5, Outcome::Invalid},
      {u"-1", -1, Outcome::Absent},
      {u"0", 0, Outcome::Absent},
      {u"", 0.5, Outcome::Absent},
      {u"-99999999999", -99999999999.0, Outcome::Absent},
      {u"2147483648", 2147483648.0, Outcome::Invalid},
      {u"4294967298", 4294967298.0, Outcome::Invalid},
      {u" 7 ", 0.5, Outcome::Record7},
      {u"7", 7, Outcome::Record7},
  };
  const std::string withSeven = kDemoContacts + "/5|Eve|Rome|/6|Fay|Oslo|/7|Gus|Lima|";
  const auto openWithSeven = [this] {
    openSolution();
    hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Eve', 'Rome')");
    hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Fay', 'Oslo')");
    hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('Gus', 'Lima')");
  };
  const struct {
    const char16_t* name;
    std::vector<std::u16string> before;  // parameters before the id; TOName "" is the layout's
    std::vector<std::u16string> after;   // and after it
    std::u16string absent;               // the answer for an absent id
    std::string first;                   // record 1 afterwards
    std::u16string onSeven;              // the answer for record 7
    std::string seven;                   // record 7 afterwards; empty: removed
  } functions[] = {
      {u"RemoveRecordByID", {u"Contacts"}, {},
       u"ERROR: RemoveRecordByID: You must specify the FileMaker Internal Record ID of the record "
       u"to remove ('FMRecID' parameter).",
       "1|Ann Archer|Boston|1500",
       u"The record with the FM Record ID 7 was removed from \"Contacts\".", ""},
      {u"UpdateRecordByID", {u"Contacts"}, {u"City=Nowhere"},
       u"ERROR: UpdateRecordByID: You must specify the FileMaker Internal Record ID of the record "
       u"to update ('FMRecID' parameter).",
       "1|Ann Archer|Boston|1500",
       u"The record with the FM Record ID 7 was updated in \"Contacts\".", "/7|Gus|Nowhere|"},
      {u"GetFieldValueByID", {u"", u"City"}, {}, u"Boston", "1|Ann Archer|Boston|1500", u"Lima",
       "/7|Gus|Lima|"},
      {u"SetFieldValueByID", {u"", u"City", u"Nowhere"}, {}, u"Field updated.",
       "1|Ann Archer|Nowhere|1500", u"Field updated.", "/7|Gus|Nowhere|"},
  };
  for (const auto& function : functions) {
    for (const auto& id : ids) {
      for (const bool asNumber : {false, true}) {
        if (asNumber && id.number == 0.5) continue;
        SCOPED_TRACE(utf8(function.name) + " " + utf8(id.text) + (asNumber ? " (number)" : ""));
        openWithSeven();
        std::vector<HostValue> parameters;
        for (const auto& text : function.before) parameters.push_back(HostValue::fromText(text));
        parameters.push_back(asNumber ? HostValue::fromNumber(id.number)
                                      : HostValue::fromText(id.text));
        for (const auto& text : function.after) parameters.push_back(HostValue::fromText(text));
        const std::u16string answer = answerOf(function.name, parameters);
        switch (id.outcome) {
          case Outcome::Record7:
            EXPECT_EQ(answer, function.onSeven);
            EXPECT_EQ(contacts(), kDemoContacts + "/5|Eve|Rome|/6|Fay|Oslo|" + function.seven);
            break;
          case Outcome::Invalid:
            EXPECT_EQ(answer, u"ERROR: " + std::u16string(function.name) +
                                  u": Invalid Record ID: \"" + id.text + u"\".");
            EXPECT_EQ(contacts(), withSeven);
            break;
          case Outcome::Absent:
            EXPECT_EQ(answer, function.absent);
            EXPECT_EQ(contacts(), function.first + withSeven.substr(withSeven.find('/')));
            break;
        }
      }
    }
  }
  // The record id as a find criterion: a whole number written as given, so one of 0 or below
  // finds nothing; an empty one names none, and is refused with any other value.
  openWithSeven();
  for (const auto& id : ids) {
    SCOPED_TRACE(utf8(id.text));
    const std::u16string criterion = u"rowid=" + std::u16string(id.text);
    const bool empty = std::u16string(id.text).empty();
    if (id.outcome == Outcome::Record7) {
      EXPECT_EQ(answerOf(u"FindRecords", {HostValue::fromText(u"Contacts"),
                                           HostValue::fromText(criterion),
                                           HostValue::fromText(u"City")}),
                u"Lima");
    } else if (id.outcome == Outcome::Absent && !empty) {
      EXPECT_EQ(answerOf(u"FindRecords", {HostValue::fromText(u"Contacts"),
                                           HostValue::fromText(criterion),
                                           HostValue::fromText(u"City")}),
                u"");
      EXPECT_EQ(answerOf(u"RemoveRecordByFind", {HostValue::fromText(u"Contacts"),
                                                  HostValue::fromText(criterion),
                                                  HostValue::fromText(u"1")}),
                u"ERROR: RemoveRecordByFind: No Records Found to Remove");
    } else {
      for (const char16_t* name : {u"FindRecords", u"RemoveRecordByFind"}) {
        EXPECT_EQ(answerOf(name, {HostValue::fromText(u"Contacts"),
                                  HostValue::fromText(criterion), HostValue::fromText(u"1")}),
                  u"ERROR: " + std::u16string(name) + u": Invalid Record ID: \"" + id.text +
                      u"\".");
      }
    }
  }
  EXPECT_EQ(contacts(), withSeven);
}

// Without an id, GetFieldValueByID and SetFieldValueByID take the current record only for the
// layout's own occurrence in the front file ("Sales"), not for one of that name in another.
TEST_F(FindAndRecordIDTest, OnlyTheFrontFilesOccurrenceMeansTheCurrentRecord) {
  EXPECT_EQ(answerOf(u"GetFieldValueByID", {HostValue::fromText(u"Sales.Contacts"),
                                            HostValue::fromText(u"City")}),
            u"Boston");
  EXPECT_EQ(answerOf(u"SetFieldValueByID",
                     {HostValue::fromText(u"Other.Contacts"), HostValue::fromText(u"City"),
                      HostValue::fromText(u"X")}),
            u"ERROR: SetFieldValueByID: You must specify the FileMaker Internal Record ID of the "
            u"record that contains the field to update ('FMRecID' parameter).");
  EXPECT_EQ(answerOf(u"GetFieldValueByID",
                     {HostValue::fromText(u"Other.Contacts"), HostValue::fromText(u"City")}),
            u"ERROR: GetFieldValueByID: You must specify the FileMaker Internal Record ID of the "
            u"record that contains the field to get ('FMRecID' parameter).");
  EXPECT_EQ(contacts(), kDemoContacts);
  EXPECT_EQ(answerOf(u"SetFieldValueByID",
                     {HostValue::fromText(u"sales.Contacts"), HostValue::fromText(u"City"),
                      HostValue::fromText(u"Cambridge"), HostValue::fromText(u"")}),
            u"Field updated.");
  EXPECT_EQ(contacts(), "1|Ann Archer|Cambridge|1500" + kDemoContacts.substr(24));
}

// ---- Letters beyond a-z ---------------------------------------------------------------------

// A value typed in any case finds its record through every find-based function and match kind;
// a case-sensitive find needs the case as stored.
TEST_F(FindAndRecordIDTest, LettersBeyondAZAreFoundByEveryFindFunction) {
  const auto text = [](const std::vector<std::u16string>& texts) {
    std::vector<HostValue> values;
    for (const auto& t : texts) values.push_back(HostValue::fromText(t));
    return values;
  };
  EXPECT_EQ(answerOf(u"AddRecord", text({u"Contacts", u"Name=Zoë Álvarez\rCity=Köln"})),
            u"A record was added to \"Contacts\".");
  EXPECT_EQ(answerOf(u"AddRecord", text({u"Contacts", u"Name=Straße\rCity=ß"})),
            u"A record was added to \"Contacts\".");
  const struct {
    const char16_t* function;
    std::vector<std::u16string> parameters;
    std::u16string answer;
    std::string after;  // records 5 and 6 afterwards
  } steps[] = {
      {u"FindRecords", {u"Contacts", u"Name=zoë álvarez", u"City"}, u"Köln",
       "/5|Zoë Álvarez|Köln|/6|Straße|ß|"},
      {u"FindRecords", {u"Contacts", u"Name=ZOË ÁLVAREZ", u"City", u"", u"", u"", u"", u"", u"1"},
       u"", "/5|Zoë Álvarez|Köln|/6|Straße|ß|"},
      {u"FindRecords", {u"Contacts", u"Name=Zoë Álvarez", u"City", u"", u"", u"", u"", u"", u"1"},
       u"Köln", "/5|Zoë Álvarez|Köln|/6|Straße|ß|"},
      {u"FindRecords", {u"Contacts", u"::ENDS-WITH::Name=STRASSE", u"City"}, u"ß",
       "/5|Zoë Álvarez|Köln|/6|Straße|ß|"},
      {u"GetFieldValueByFind", {u"Contacts", u"City", u"::BEGINS-WITH::Name=ZOË"}, u"Köln",
       "/5|Zoë Álvarez|Köln|/6|Straße|ß|"},
      {u"GetFieldValueByFind", {u"Contacts", u"Name", u"City=\"KÖLN<CR>Århus\""},
       u"Zoë Álvarez", "/5|Zoë Álvarez|Köln|/6|Straße|ß|"},
      {u"SetFieldValueByFind", {u"Contacts", u"City", u"Århus\rMalmö", u"::CONTAINS::Name=Ë Á"},
       u"Field updated.", "/5|Zoë Álvarez|Århus\rMalmö|/6|Straße|ß|"},
      {u"UpdateRecordByFind",
       {u"Contacts", u"::CONTAINS-VALUE::City=MALMÖ", u"Credit=5", u"1"},
       u"One or more records were updated in \"Contacts\".",
       "/5|Zoë Álvarez|Århus\rMalmö|5/6|Straße|ß|"},
      {u"SetFieldValueByFind",
       {u"Contacts", u"City", u"x", u"Name=zoë álvarez", u"", u"", u"1"},
       u"ERROR: SetFieldValueByFind: No Records Found to Update",
       "/5|Zoë Álvarez|Århus\rMalmö|5/6|Straße|ß|"},
      {u"RemoveRecordByFind", {u"Contacts", u"Name=SS", u"1"},
       u"ERROR: RemoveRecordByFind: No Records Found to Remove",
       "/5|Zoë Álvarez|Århus\rMalmö|5/6|Straße|ß|"},
      {u"RemoveRecordByFind", {u"Contacts", u"City=SS", u"1"},
       u"One or more records were removed from \"Contacts\".", "/5|Zoë Álvarez|Århus\rMalmö|5"},
      {u"RemoveRecordByFind", {u"Contacts", u"Name=ZOË ÁLVAREZ", u"1"},
       u"One or more records were removed from \"Contacts\".", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(utf8(step.function) + " " + utf8(step.parameters[1]));
    EXPECT_EQ(answerOf(step.function, text(step.parameters)), step.answer);
    EXPECT_EQ(contacts(), kDemoContacts + step.after);
  }
}

// ---- % and _, and empty values ----------------------------------------------------------------

// % and _ in a begins-with, ends-with, contains or contains-value value are LIKE's wildcards, and
// an empty value of the first three matches every record, through every find-based function.
TEST_F(FindAndRecordIDTest, WildcardsAndEmptyValuesAreAppliedAsWritten) {
  hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('AB-1 kit', 'a_b')");
  hostSQL("INSERT INTO \"Contacts\" (\"Name\", \"City\") VALUES ('ABC1 kit', 'axb')");
  const std::string start = kDemoContacts + "/5|AB-1 kit|a_b|/6|ABC1 kit|axb|";
  const struct {
    const char16_t* function;
    std::vector<std::u16string> parameters;
    std::u16string answer;
    std::string after;
  } steps[] = {
      {u"FindRecords", {u"Contacts", u"::BEGINS-WITH::Name=B%r", u"Name"}, u"Bob Baker", start},
      {u"FindRecords", {u"Contacts", u"::BEGINS-WITH::Name=AB_1", u"Name"},
       u"AB-1 kit\rABC1 kit", start},
      {u"FindRecords", {u"Contacts", u"::CONTAINS::Name=o_b", u"Name"}, u"Cleo O'Brien", start},
      {u"FindRecords", {u"Contacts", u"::BEGINS-WITH::Name=", u"Name"},
       u"Ann Archer\rBob Baker\rCleo O'Brien\rdana dale\rAB-1 kit\rABC1 kit", start},
      {u"FindRecords", {u"Contacts", u"City=Boston; ::ENDS-WITH::Name=", u"Name"},
       u"Ann Archer\rdana dale", start},
      {u"GetFieldValueByFind", {u"Contacts", u"Name", u"::CONTAINS-VALUE::City=A_B"},
       u"AB-1 kit\rABC1 kit", start},
      {u"GetFieldValueByFind", {u"Contacts", u"City", u"::CONTAINS::Name="},
       u"Boston\rChicago\rDublin\rBoston\ra_b\raxb", start},
      {u"SetFieldValueByFind", {u"Contacts", u"City", u"Z", u"::ENDS-WITH::Name=%1 kit"},
       u"Field updated.", kDemoContacts + "/5|AB-1 kit|Z|/6|ABC1 kit|axb|"},
      {u"UpdateRecordByFind", {u"Contacts", u"::BEGINS-WITH::Name=", u"Credit=9", u"1"},
       u"One or more records were updated in \"Contacts\".",
       "1|Ann Archer|Boston|9/2|Bob Baker|Chicago|9/3|Cleo O'Brien|Dublin|9/4|dana "
       "dale|Boston|9/5|AB-1 kit|Z|9/6|ABC1 kit|axb|9"},
      {u"RemoveRecordByFind", {u"Contacts", u"::BEGINS-WITH::Name=AB_1", u"1"},
       u"One or more records were removed from \"Contacts\".",
       "1|Ann Archer|Boston|9/2|Bob Baker|Chicago|9/3|Cleo O'Brien|Dublin|9/4|dana "
       "dale|Boston|9"},
      {u"RemoveRecordByFind", {u"Contacts", u"::CONTAINS::Name=", u"1"},
       u"One or more records were removed from \"Contacts\".", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(utf8(step.function) + " " + utf8(step.parameters[1]));
    std::vector<HostValue> values;
    for (const auto& t : step.parameters) values.push_back(HostValue::fromText(t));
    EXPECT_EQ(answerOf(step.function, values), step.answer);
    EXPECT_EQ(contacts(), step.after);
  }
}

// ---- A lone quote ---------------------------------------------------------------------------

// "MarkA", "MarkB", ...: one preference per case.
std::u16string markName(std::size_t i) {
  return u"Mark" + std::u16string(1, static_cast<char16_t>(u'A' + i));
}

// A value of one quote, or of two different quotes around it, is stored as typed; one pair of
// matching quotes is still dropped.
TEST_F(FindAndRecordIDTest, ALoneQuoteIsStoredAsTyped) {
  const struct {
    std::u16string value;
    std::string stored;
  } cases[] = {
      {u"'", "'"}, {u"\"", "\""}, {u"'x\"", "'x\""}, {u"\"x'", "\"x'"}, {u"'x'", "x"},
      {u"\"x\"", "x"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(utf8(c.value));
    EXPECT_EQ(answerOf(u"SetFieldValueByID",
                       {HostValue::fromText(u"Contacts"), HostValue::fromText(u"City"),
                        HostValue::fromText(c.value), HostValue::fromText(u"2")}),
              u"Field updated.");
    EXPECT_EQ(answerOf(u"SetFieldValueByFind",
                       {HostValue::fromText(u"Contacts"), HostValue::fromText(u"City"),
                        HostValue::fromText(c.value), HostValue::fromText(u"Name=Cleo O'Brien")}),
              u"Field updated.");
    EXPECT_EQ(contacts(), "1|Ann Archer|Boston|1500/2|Bob Baker|" + c.stored +
                              "|250.5/3|Cleo O'Brien|" + c.stored + "|0/4|dana dale|Boston|75");
    EXPECT_EQ(answerOf(u"Configure", {HostValue::fromText(u"SET"), HostValue::fromText(markName(i)),
                                      HostValue::fromText(c.value)}),
              u"Preference set.");
  }
  // Read back from the preferences file by a fresh start of the plug-in.
  stop();
  ASSERT_EQ(start(), kInitLoaded);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(utf8(answerOf(u"Configure",
                            {HostValue::fromText(u"GET"), HostValue::fromText(markName(i))})),
              cases[i].stored)
        << utf8(cases[i].value);
  }
}

}  // namespace
