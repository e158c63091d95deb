// The id and layout queries through ryx-host on the demo solution: ids of table occurrences,
// fields and layouts, listed and one at a time, agree with each other, and the layout queries
// default to the current layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_paths.h"
#include "plugin_support.h"

namespace {

// Runs a batch of calculations through one ryx-host process and checks the text it prints for
// them. Each test hands its list to the fixture's answers(), which quotes it for the shell,
// redirects the output into the temporary home and cuts it into one string per calculation.
// Listings then pass through pairs(), names() and isPositiveNumber(), and single lookups are
// compared with the ids found in the listing, so the tests hold no fixed id. A calculation's place
// in the list is the index of its answer.
std::string shellQuoted(const std::string& text) {
  std::string result = "'";
  // Nothing can be escaped between single quotes, so an apostrophe closes the text, adds an
  // escaped one and opens it again: it's becomes 'it'\''s'. Double quotes and dollar signs in a
  // calculation pass through unchanged.
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// A path that cannot be opened reads as empty text.
std::string content(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class RyxHostIDsTest : public PluginTest {
 protected:
  // Runs every calculation in one ryx-host run and gives back each one's answer.
  std::vector<std::string> answers(const std::vector<std::string>& calculations) {
    const std::filesystem::path out = home() / "stdout.txt";
    const std::filesystem::path err = home() / "stderr.txt";
    std::string command = "HOME=" + shellQuoted(home().string()) + " " +
                          shellQuoted(RYX_HOST_COMMAND);
    for (const std::string& calculation : calculations) command += " " + shellQuoted(calculation);
    command += " </dev/null >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
    const int status = std::system(command.c_str());
    // std::system gives a wait status, so the exit code counts only after a normal exit. These are
    // EXPECTs because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << content(err);
    EXPECT_EQ(content(err), "");
    const std::string text = content(out);
    std::vector<std::string> results;
    std::size_t from = 0;
    for (const std::string& calculation : calculations) {
      const std::string head = "> " + calculation + "\n";
      // The search starts after the previous echo, so a calculation given twice finds its own
      // answer each time.
      const std::size_t at = text.find(head, from);
      if (at == std::string::npos) {
        ADD_FAILURE() << "no answer to " << calculation << " in:\n" << text;
        // An empty entry keeps the later answers at their own indexes.
        results.emplace_back();
        continue;
      }
      const std::size_t start = at + head.size();
      // A blank line ends an answer, so a listing keeps its single line breaks: "> X", "A=1",
      // "B=2" and a blank line give "A=1\nB=2".
      const std::size_t end = text.find("\n\n", start);
      results.push_back(text.substr(start, end == std::string::npos ? end : end - start));
      from = start;
    }
    return results;
  }
};

// "Name=ID" lines as a map, in a vector to keep their order.
std::vector<std::pair<std::string, std::string>> pairs(const std::string& lines) {
  std::vector<std::pair<std::string, std::string>> result;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    // "Amount=12" gives Amount and 12. A line without "=" becomes a name with an empty id, which
    // isPositiveNumber() then rejects.
    result.emplace_back(line.substr(0, equals),
                        equals == std::string::npos ? "" : line.substr(equals + 1));
  }
  return result;
}

std::vector<std::string> names(const std::vector<std::pair<std::string, std::string>>& list) {
  std::vector<std::string> result;
  for (const auto& [name, id] : list) result.push_back(name);
  return result;
}

// Signs, blanks and error texts fail on the digit test. "0" is refused because it is the answer
// for an occurrence that does not exist.
bool isPositiveNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
         text != "0";
}

}  // namespace

TEST_F(RyxHostIDsTest, TableOccurrenceIDsListedAndOneByOneAgree) {
  const auto a = answers({
      "RyxTavrel_GetTOIDs()",
      R"c(RyxTavrel_GetTOIDs( "Invoices" ))c",
      R"c(RyxTavrel_GetTOIDs( "Sales.clients" ))c",
      R"c(RyxTavrel_GetTOIDs( "Nope" ))c",
      R"c(RyxTavrel_GetTOIDs( "Nope" ; 1 ))c",
      R"c(RyxTavrel_GetTOIDs( "Sales." ))c",
  });
  ASSERT_EQ(a.size(), 6u);
  const auto listed = pairs(a[0]);
  EXPECT_EQ(names(listed), (std::vector<std::string>{"Contacts", "Invoices", "Clients"})) << a[0];
  // Equal names would collapse into one key, so the size check below also shows that the names are
  // distinct.
  std::map<std::string, std::string> ids(listed.begin(), listed.end());
  for (const auto& [name, id] : listed) EXPECT_TRUE(isPositiveNumber(id)) << name << "=" << id;
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_NE(ids["Contacts"], ids["Clients"]) << "two occurrences of one table have two ids";
  EXPECT_EQ(a[1], ids["Invoices"]);
  // The lookup takes a file prefix and ignores letter case.
  EXPECT_EQ(a[2], ids["Clients"]);
  EXPECT_EQ(a[3], "ERROR: GetTOIDs: A Table named \"Nope\" does not exist.");
  EXPECT_EQ(a[4], "0") << "unchecked, an occurrence the file lacks has no id";
  EXPECT_EQ(a[5], a[0]) << "a file name alone lists the file's occurrences";
}

TEST_F(RyxHostIDsTest, FieldIDsListedAndOneByOneAgreeAndDefaultToTheLayoutsOccurrence) {
  const auto a = answers({
      R"c(RyxTavrel_GetFieldIDs( "Invoices" ))c",
      R"c(RyxTavrel_GetFieldIDs( "Invoices" ; "amount" ))c",
      "RyxTavrel_GetFieldIDs()",
      R"c(RyxTavrel_GetFieldIDs( "" ; "Born" ))c",
      R"c(RyxTavrel_GetFieldIDs( "Invoices" ; "Nope" ))c",
      R"c(RyxTavrel_GetFieldIDs( "Invoices" ; " " ))c",
  });
  ASSERT_EQ(a.size(), 6u);
  const auto invoices = pairs(a[0]);
  EXPECT_EQ(names(invoices),
            (std::vector<std::string>{"Number", "ContactID", "Issued", "Due", "Amount", "Paid",
                                      "Scan", "TaxRate", "Balance"}))
      << a[0];
  std::map<std::string, std::string> invoiceIDs(invoices.begin(), invoices.end());
  for (const auto& [name, id] : invoices) EXPECT_TRUE(isPositiveNumber(id)) << name << "=" << id;
  EXPECT_EQ(invoiceIDs.size(), invoices.size()) << "one id per field";
  EXPECT_EQ(a[1], invoiceIDs["Amount"]);
  // The current layout is Contact Details, on Contacts.
  const auto contacts = pairs(a[2]);
  EXPECT_EQ(names(contacts),
            (std::vector<std::string>{"Name", "City", "Born", "Credit", "CallAt", "Created",
                                      "Photo", "SearchText", "Label"}))
      << a[2];
  std::map<std::string, std::string> contactIDs(contacts.begin(), contacts.end());
  // An empty occurrence name falls back to the current layout's occurrence, as leaving out both
  // parameters does.
  EXPECT_EQ(a[3], contactIDs["Born"]);
  EXPECT_EQ(a[4],
            "ERROR: GetFieldIDs: A Field named \"Nope\" does not exist in the Table named "
            "\"Invoices\".");
  // A blank field name is an error, whereas an omitted one lists the fields.
  EXPECT_EQ(a[5], "ERROR: GetFieldIDs: You must specify a Field Name.");
}

TEST_F(RyxHostIDsTest, LayoutQueries) {
  const auto a = answers({
      "RyxTavrel_GetLayoutIDs()",
      R"c(RyxTavrel_GetLayoutIDs( "invoice list" ))c",
      "RyxTavrel_GetLayoutFieldNames()",
      R"c(RyxTavrel_GetLayoutFieldNames( "Invoice List" ))c",
      R"c(RyxTavrel_GetLayoutFieldNames( "Nope" ))c",
      R"c(RyxTavrel_LayoutExists( " contact details " ) & RyxTavrel_LayoutExists( "Nope" ))c",
      R"c(RyxTavrel_LayoutExists( "" ))c",
  });
  ASSERT_EQ(a.size(), 7u);
  const auto layouts = pairs(a[0]);
  EXPECT_EQ(names(layouts), (std::vector<std::string>{"Contact Details", "Invoice List"})) << a[0];
  std::map<std::string, std::string> ids(layouts.begin(), layouts.end());
  for (const auto& [name, id] : layouts) EXPECT_TRUE(isPositiveNumber(id)) << name << "=" << id;
  EXPECT_NE(ids["Contact Details"], ids["Invoice List"]);
  EXPECT_EQ(a[1], ids["Invoice List"]);
  EXPECT_EQ(a[2], "Name\nCity\nBorn\nCredit\nPhoto\nLabel") << "the current layout's fields";
  // A field from another occurrence is listed with that occurrence's name before it.
  EXPECT_EQ(a[3], "Number\nIssued\nAmount\nBalance\nClients::Name");
  EXPECT_EQ(a[4], "ERROR: GetLayoutFieldNames: A Layout named \"Nope\" does not exist.");
  // Two answers joined by &: 1 for the name found despite its blanks and letter case, then 0 for
  // "Nope".
  EXPECT_EQ(a[5], "10");
  // An empty name is an error, not a 0.
  EXPECT_EQ(a[6],
            "ERROR: LayoutExists: You must specify the name of the layout to search for "
            "('LayoutName' parameter).");
}
