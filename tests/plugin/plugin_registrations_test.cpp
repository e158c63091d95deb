// The plug-in's own registration table as the host receives it: every registration on each
// host generation with help on and off, compared with registrations.golden (written from the
// functions' documented texts, not from this code, so that a slip in either shows); a refusal
// at any row; and the withdrawal of every id.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/PluginConfig.h"
#include "frame/PluginPrefs.h"
#include "plugin/RegistrationTable.h"
#include "plugin_test_paths.h"
#include "sdk/HostControl.h"

namespace {

// Takes its own copy, so the caller's order is untouched. For tests in which a retried function
// may end up out of table order.
std::vector<fmx::int16> sorted(std::vector<fmx::int16> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

using ryxhost::RegistrationCall;

// Every function's id, in registration order.
const std::vector<fmx::int16> kFunctionIds = {10,  20,  30,  40,  50,  55,  60,   70,   71,  72,
                                              73,  75,  80,  90,  100, 105, 106,  110,  120, 130,
                                              140, 144, 145, 146, 150, 160, 170,  180,  190, 200,
                                              210, 215, 216, 220, 230, 240, 1002, 1000, 1003};

// The file-function ids that every unregistration withdraws first, in their order.
const std::vector<fmx::int16> kFileFunctionIds = {2010, 2020, 2030, 2035, 2040, 2050, 2055,
                                                  2065, 2060, 2070, 2075, 2080, 2085, 2090,
                                                  2095, 2100, 2115, 2116, 2110, 2120, 2130};

std::string utf8(const std::u16string& text) { return ryxhost::utf8FromUTF16(text); }

// A value as the golden file writes it.
std::string goldenValue(const std::u16string& text) {
  std::string value;
  for (const char c : utf8(text)) {
    // A return is escaped so that a value stays on one line, and a backslash is doubled so that
    // the two can be told apart: a return becomes \r, while a backslash followed by an r becomes
    // \\r.
    if (c == '\r')
      value += "\\r";
    else if (c == '\\')
      value += "\\\\";
    else
      value += c;
  }
  return value;
}

// The golden file's passes: title ("FileMaker 15 and later, AddHelp on") to its registration
// blocks, each block its "key: value" lines.
std::map<std::string, std::vector<std::string>> readGolden() {
  std::ifstream in(std::string(RYX_PLUGIN_TEST_DATA) + "/registrations.golden",
                   std::ios::binary);
  EXPECT_TRUE(in) << "registrations.golden not found";
  std::map<std::string, std::vector<std::string>> passes;
  // Null until the first title, so lines before it are dropped. The pointer stays good as further
  // passes are added, because a std::map doesn't move its elements.
  std::vector<std::string>* blocks = nullptr;
  std::string block;
  std::string line;
  // An empty block is not stored, so several blank lines in a row separate blocks just as one
  // does.
  const auto endBlock = [&] {
    if (!block.empty() && blocks) blocks->push_back(block);
    block.clear();
  };
  while (std::getline(in, line)) {
    // A comment line is skipped without ending the block it stands in.
    if (line.rfind("#", 0) == 0) continue;
    if (line.rfind("== ", 0) == 0) {
      // The open block is closed before `blocks` moves on, or the last registration of one pass
      // would be stored under the next title.
      endBlock();
      blocks = &passes[line.substr(3)];
    } else if (line.empty()) {
      endBlock();
    } else {
      block += line + "\n";
    }
  }
  // The last block may end with the file and no blank line after it; without this call it would be
  // lost.
  endBlock();
  return passes;
}

// Every registration call the host received, as golden blocks.
std::vector<std::string> registrationBlocks() {
  // Pairs the i-th call with the i-th registered function, which is right only while every call so
  // far was a registration that succeeded. The size check reports it if that fails, and the loop's
  // double bound keeps the indexing in range, since an EXPECT doesn't stop the function.
  const std::vector<RegistrationCall> log = ryxhost::registrationLog();
  const std::vector<ryxhost::RegisteredFunction> registered = ryxhost::registeredFunctions();
  EXPECT_EQ(log.size(), registered.size()) << "every call registered its function";
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i < log.size() && i < registered.size(); ++i) {
    const ryxhost::RegisteredFunction& f = registered[i];
    // The plug-in's id is checked here because the blocks don't contain it.
    EXPECT_EQ(log[i].pluginId, "Ryxt");
    EXPECT_EQ(f.pluginId, "Ryxt");
    char flags[16];
    // At least four hex digits, as in 0x0001. Even eight digits with the prefix and the closing
    // null take 11 of the 16 bytes.
    std::snprintf(flags, sizeof flags, "0x%04X", static_cast<unsigned>(f.flags));
    std::ostringstream block;
    block << "call: "
          << (log[i].kind == RegistrationCall::RegisterEx ? "RegisterEx"
              : log[i].kind == RegistrationCall::Register ? "Register"
                                                          : "Unregister")
          << "\n"
          << "id: " << f.functionId << "\n"
          << "name: " << goldenValue(f.name) << "\n"
          << "min: " << f.minArgs << "\n"
          << "max: " << f.maxArgs << "\n"
          << "flags: " << flags << "\n"
          << "prototype: " << goldenValue(f.prototype) << "\n";
    // A function registered without a description gets no such line, so a missing description and
    // an empty one give different blocks.
    if (f.description) block << "description: " << goldenValue(*f.description) << "\n";
    blocks.push_back(block.str());
  }
  return blocks;
}

// Starts each test on a reset host and notes how many host objects are alive; afterwards the
// plug-in's config and host facts are cleared and the count must be back where it was.
class PluginRegistrationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ryxhost::resetHost();
    liveAtStart_ = ryxhost::liveObjects();
  }
  void TearDown() override {
    // The config and the facts are cleared before the count, so that nothing they keep alive is
    // taken for a leak, and the count is taken before the host is reset.
    setPluginConfig(nullptr);
    setPluginHostFacts(0, 0, ucstring());
    EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_) << "host objects left behind";
    ryxhost::resetHost();
  }

  // A host of `apiVersion` whose plug-in preferences hold "AddHelp" as given.
  void startHost(fmx::int16 apiVersion, bool addHelp) {
    // `apiVersion` decides how functions are registered: the tests expect RegisterEx above 55 and
    // Register up to it.
    setPluginHostFacts(apiVersion, 1, u"Pro 19.6.3"_uc);
    prefs_ = std::make_unique<PluginPrefs>();
    prefs_->setBooleanPref(u"AddHelp"_uc, addHelp);
    auto store = std::make_unique<RyxVariableArray>();
    // The store gets a bare pointer and `prefs_` remains the owner, so the preferences must stay
    // alive while this config is in use.
    store->addPointerVariable(u"PluginPrefs"_uc, prefs_.get(), true);
    setPluginConfig(std::move(store));
  }

  // In the order in which the host lists them, which tests compare directly when no function was
  // retried.
  std::vector<fmx::int16> registeredIds() {
    std::vector<fmx::int16> ids;
    for (const auto& function : ryxhost::registeredFunctions()) ids.push_back(function.functionId);
    return ids;
  }

  // Destroyed with the fixture, after TearDown has taken away the config that points to it.
  std::unique_ptr<PluginPrefs> prefs_;
  long liveAtStart_ = 0;
};

// `pass` picks the expected blocks, while the other two set up the host. Two versions can share
// one pass, as 56 and 62 do.
struct GoldenCase {
  const char* pass;  // the golden file's title
  fmx::int16 apiVersion;
  bool addHelp;
};

// googletest finds this overload by its name and argument type and uses it to describe the case in
// its messages.
void PrintTo(const GoldenCase& c, std::ostream* out) {
  *out << "extension version " << c.apiVersion << ", AddHelp " << (c.addHelp ? "on" : "off");
}

class GoldenRegistrationTest : public PluginRegistrationsTest,
                               public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenRegistrationTest, TheHostReceivesEveryFunctionAsTheGoldenFileHasIt) {
  const GoldenCase& c = GetParam();
  const auto golden = readGolden();
  const auto pass = golden.find(c.pass);
  ASSERT_NE(pass, golden.end()) << "no pass \"" << c.pass << "\" in registrations.golden";
  // Asserted, because the blocks are indexed below. The golden file must have all 39 functions in
  // each pass tested.
  ASSERT_EQ(pass->second.size(), kFunctionIds.size());
  startHost(c.apiVersion, c.addHelp);

  ASSERT_EQ(pluginRegisterFunctions(), 0);

  // Blocks are compared one by one in registration order, so a failure names the row that differs,
  // and functions in the wrong order fail too.
  const std::vector<std::string> actual = registrationBlocks();
  ASSERT_EQ(actual.size(), pass->second.size());
  for (std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_EQ(actual[i], pass->second[i]) << "registration " << i + 1;
}

// Both ends of each generation's range of extension versions.
INSTANTIATE_TEST_SUITE_P(
    Hosts, GoldenRegistrationTest,
    ::testing::Values(GoldenCase{"FileMaker 15 and later, AddHelp on", 62, true},
                      GoldenCase{"FileMaker 15 and later, AddHelp on", 56, true},
                      GoldenCase{"FileMaker 15 and later, AddHelp off", 62, false},
                      GoldenCase{"FileMaker 15 and later, AddHelp off", 56, false},
                      GoldenCase{"FileMaker 11 to 14, AddHelp on", 55, true},
                      GoldenCase{"FileMaker 11 to 14, AddHelp on", 52, true},
                      GoldenCase{"FileMaker 11 to 14, AddHelp off", 55, false},
                      GoldenCase{"FileMaker 11 to 14, AddHelp off", 52, false},
                      GoldenCase{"before FileMaker 11, AddHelp on", 51, true},
                      GoldenCase{"before FileMaker 11, AddHelp on", 50, true},
                      GoldenCase{"before FileMaker 11, AddHelp off", 51, false},
                      GoldenCase{"before FileMaker 11, AddHelp off", 50, false}));

// `startHost` isn't called, so there is no config at all, and the outcome must be the same as with
// "AddHelp" set.
TEST_F(PluginRegistrationsTest, WithoutPreferencesEveryPrototypeCarriesItsHelp) {
  setPluginHostFacts(62, 1, u"Pro 19.6.3"_uc);
  ASSERT_EQ(pluginConfig(), nullptr);
  ASSERT_EQ(pluginRegisterFunctions(), 0);
  // A title missing from the file would give an empty list here, which can't equal the 39 blocks.
  EXPECT_EQ(registrationBlocks(), readGolden()["FileMaker 15 and later, AddHelp on"]);
}

// Duplicates collapse in a set: were two of the 39 rows to share an id, the set would hold 38 and
// the size check would fail.
TEST_F(PluginRegistrationsTest, EveryRowHasItsOwnIdNameAndCallback) {
  std::set<std::int16_t> ids;
  std::set<std::u16string_view> names;
  std::set<fmx::ExternalFunction> callbacks;
  for (const FunctionRegistration* row : pluginFunctionTable()) {
    EXPECT_NE(row->callback, nullptr) << utf8(std::u16string(row->name));
    ids.insert(row->functionId);
    names.insert(row->name);
    callbacks.insert(row->callback);
  }
  EXPECT_EQ(ids.size(), kFunctionIds.size());
  EXPECT_EQ(names.size(), kFunctionIds.size());
  EXPECT_EQ(callbacks.size(), kFunctionIds.size());
}

// ---- A refused row ----

struct RefusalCase {
  // Row 21, for example, is `kFunctionIds[20]`, id 140.
  std::size_t row;  // 1-based
  fmx::int16 apiVersion;
  fmx::errcode error;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << "row " << c.row << " refused with " << c.error << " by extension version "
       << c.apiVersion;
}

class RefusedRowTest : public PluginRegistrationsTest,
                       public ::testing::WithParamInterface<RefusalCase> {};

// A refused row must not stop the run: the other rows are registered, the refused one is withdrawn
// and tried again at the end, and the host's error is returned once that fails too.
TEST_P(RefusedRowTest, EveryOtherRowIsRegisteredAndTheRefusedOneTriedOnceMore) {
  const RefusalCase& c = GetParam();
  startHost(c.apiVersion, true);
  const fmx::int16 refusedId = kFunctionIds[c.row - 1];
  // The refusal applies to the id and not to a single call, so the second try gets the same
  // answer.
  ryxhost::refuseRegistration(refusedId, c.error);

  EXPECT_EQ(pluginRegisterFunctions(), c.error);

  std::vector<fmx::int16> others = kFunctionIds;
  // Erasing keeps the order of the rest, so the comparison also checks that the others were
  // registered in table order.
  others.erase(others.begin() + static_cast<std::ptrdiff_t>(c.row - 1));
  EXPECT_EQ(registeredIds(), others) << "one refusal costs no other function";
  const auto log = ryxhost::registrationLog();
  // 39 first tries, one withdrawal and one second try make 41 calls.
  ASSERT_EQ(log.size(), kFunctionIds.size() + 2);
  // The second try must use the same kind of host call as the first, chosen by version: 62 gives
  // RegisterEx, 55 still gives Register.
  const auto registering =
      c.apiVersion > 55 ? RegistrationCall::RegisterEx : RegistrationCall::Register;
  EXPECT_EQ(log[c.row - 1].functionId, refusedId);
  EXPECT_EQ(log[c.row - 1].answer, c.error);
  // Withdrawn and tried again after the others.
  EXPECT_EQ(log[log.size() - 2].kind, RegistrationCall::Unregister);
  EXPECT_EQ(log[log.size() - 2].functionId, refusedId);
  EXPECT_EQ(log.back().functionId, refusedId);
  EXPECT_EQ(log.back().answer, c.error);
  EXPECT_EQ(log.back().kind, registering);
}

// The first row, one inside, the last data function, Configure (registered before Version
// and VersionAutoUpdate), the last row; on each kind of host call.
INSTANTIATE_TEST_SUITE_P(Rows, RefusedRowTest,
                         ::testing::Values(RefusalCase{1, 62, 1210}, RefusalCase{2, 51, 1},
                                           RefusalCase{21, 62, 8}, RefusalCase{26, 52, 1210},
                                           RefusalCase{36, 55, 100}, RefusalCase{37, 62, 1210},
                                           RefusalCase{39, 51, -1}));

// ---- Unregistration ----

TEST_F(PluginRegistrationsTest, UnregistrationWithdrawsTheFileIdsThenEveryFunctionInOrder) {
  startHost(62, true);
  // The 21 file ids and then the 39 functions, 60 withdrawals in all. The file ids are withdrawn
  // although registration doesn't register them.
  std::vector<fmx::int16> expected = kFileFunctionIds;
  expected.insert(expected.end(), kFunctionIds.begin(), kFunctionIds.end());
  // Before any registration, after one, and again: every id, each time.
  for (const bool registerFirst : {false, true, false}) {
    if (registerFirst) {
      ASSERT_EQ(pluginRegisterFunctions(), 0);
    }
    // The log keeps growing over the three rounds, so only the entries added after this point
    // belong to the withdrawal being checked.
    const auto before = ryxhost::registrationLog().size();
    pluginUnregisterFunctions();
    const auto log = ryxhost::registrationLog();
    std::vector<fmx::int16> withdrawn;
    for (std::size_t i = before; i < log.size(); ++i) {
      EXPECT_EQ(log[i].kind, RegistrationCall::Unregister);
      EXPECT_EQ(log[i].pluginId, "Ryxt");
      withdrawn.push_back(log[i].functionId);
    }
    EXPECT_EQ(withdrawn, expected);
    // Also holds in the first and third rounds, where nothing was registered and the withdrawals
    // are sent all the same.
    EXPECT_TRUE(ryxhost::registeredFunctions().empty());
  }
}

// The exception has to reach the caller, but only after the remaining ids have been withdrawn, so
// one fault leaves at most one function registered.
TEST_F(PluginRegistrationsTest, AHostFaultDuringUnregistrationStillWithdrawsEveryOtherId) {
  for (const fmx::int32 code : {fmx::kOutOfMemory, fmx::kHostFailure}) {
    // The 1st call falls among the file ids, the 27th among the functions, and the 60th is the
    // very last, after which no other withdrawal follows.
    for (const std::uint64_t nth : {1u, 27u, 60u}) {
      SCOPED_TRACE("host call " + std::to_string(nth) + " fails with " + std::to_string(code));
      startHost(62, true);
      // After a round that left a function behind, its id is still registered here, and
      // registering must succeed nevertheless.
      ASSERT_EQ(pluginRegisterFunctions(), 0);
      const auto before = ryxhost::registrationLog().size();
      // The 21 file ids come first, then the table's.
      ryxhost::failCall(nth, code, "FM_ExprEnv_UnRegisterExternalFunction");
      EXPECT_THROW(pluginUnregisterFunctions(), std::exception) << "the fault is still told";
      // The failed call isn't logged, so 59 of the 60 appear.
      EXPECT_EQ(ryxhost::registrationLog().size() - before,
                kFileFunctionIds.size() + kFunctionIds.size() - 1)
          << "every other id was withdrawn";
      std::vector<fmx::int16> left;
      // A failed file id leaves nothing registered. Otherwise the index skips the 21 file ids: the
      // 27th call is `kFunctionIds[5]`, id 55, and the 60th is the last, 1003.
      if (nth > kFileFunctionIds.size()) left.push_back(kFunctionIds[nth - 1 - kFileFunctionIds.size()]);
      EXPECT_EQ(registeredIds(), left);
    }
  }
}

// Unlike a refusal, which meets the second try as well, the fault strikes a single call. The
// second try can therefore succeed, and the result is 0 with no function missing.
TEST_F(PluginRegistrationsTest, AHostFaultDuringRegistrationCostsNoFunction) {
  for (const fmx::int32 code : {fmx::kOutOfMemory, fmx::kHostFailure}) {
    for (const std::uint64_t nth : {1u, 20u, 37u, 39u}) {
      SCOPED_TRACE("registration " + std::to_string(nth) + " fails with " + std::to_string(code));
      startHost(62, true);
      ryxhost::failCall(nth, code, "FM_ExprEnv_RegisterExternalFunctionEx");
      EXPECT_EQ(pluginRegisterFunctions(), 0);
      // A function that needed a second try may come after the others, so the ids are compared
      // without regard to order.
      EXPECT_EQ(sorted(registeredIds()), sorted(kFunctionIds));
    }
  }
}

TEST_F(PluginRegistrationsTest, AnIdLeftRegisteredByAnEarlierRunIsReplaced) {
  startHost(62, true);
  ASSERT_EQ(pluginRegisterFunctions(), 0);
  // The 21 file ids go first, so the 22nd withdrawal is that of the first function, id 10, which
  // stays registered.
  ryxhost::failCall(22, fmx::kHostFailure, "FM_ExprEnv_UnRegisterExternalFunction");
  EXPECT_THROW(pluginUnregisterFunctions(), std::exception);
  ASSERT_EQ(registeredIds(), std::vector<fmx::int16>{kFunctionIds[0]});
  // Registering over the id left behind must return 0 as on a clean host; the ids are then
  // compared sorted, since that function may have changed its place.
  EXPECT_EQ(pluginRegisterFunctions(), 0);
  EXPECT_EQ(sorted(registeredIds()), sorted(kFunctionIds));
}

}  // namespace
