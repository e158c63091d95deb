// The registration pass and its undoing over tables of their own: what the host is told for
// each row by host version and help setting, how a refused row is tried again after the
// others, and what the unregistration withdraws.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "frame/PluginConfig.h"
#include "frame/PluginPrefs.h"
#include "plugin/RegistrationTable.h"
#include "sdk/HostControl.h"

namespace {

using ryxhost::RegistrationCall;

// No test here evaluates a registered function, so this callback only has to exist and fit the
// type of the row's field.
fmx::errcode unusedCallback(short, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data&) {
  return 0;
}

// A row with both variants, an empty older help and the older flags.
const FunctionRegistration kVariantRow = {
    .functionId = 70,
    .name = u"FindRecords",
    .prototype = u"FindRecords( Criteria {; UseRecordData } )",
    .description = u"Finds records.",
    .tagWords = u"Find Records fr",
    .help = u"    Criteria = what to find.\r    UseRecordData = keep the rows.",
    .minArgs = 1,
    .maxArgs = -1,
    .flags = kFunctionFlagsDefault,
    .callback = &unusedCallback,
    .prototypeOld = u"FindRecords( Criteria )",
    .helpOld = u"",
    .flagsOld = 0x0001,
};

// No help and no description: no comment at all.
const FunctionRegistration kBareRow = {
    .functionId = 140,
    .name = u"GetLayoutNames",
    .prototype = u"GetLayoutNames",
    .description = u"",
    .tagWords = u"Get Layout Names gln",
    .help = u"",
    .minArgs = 0,
    .maxArgs = 0,
    .flags = kFunctionFlagsDefault,
    .callback = &unusedCallback,
};

// Help without a description gives a comment that holds the help alone. The fields for older hosts
// are not set here and keep their defaults.
const FunctionRegistration kHelpOnlyRow = {
    .functionId = 40,
    .name = u"EscapeQuotes",
    .prototype = u"EscapeQuotes( Text )",
    .description = u"",
    .tagWords = u"Escape Quotes eq",
    .help = u"    Text = the text.",
    .minArgs = 1,
    .maxArgs = 1,
    .flags = kFunctionFlagsDefault,
    .callback = &unusedCallback,
};

// The ids run 70, 140, 40, so a pass that sorted its rows would fail: the tests index the host's
// list and log by this order.
const FunctionRegistration* const kTable[] = {&kVariantRow, &kBareRow, &kHelpOnlyRow};

class RegistrationTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ryxhost::resetHost();
    // Counted after the reset, so that TearDown compares with what was alive before the test and
    // not with zero.
    liveAtStart_ = ryxhost::liveObjects();
  }
  void TearDown() override {
    // Configuration and host facts outlast a single test, so both are cleared here;
    // WithoutPreferencesTheHelpIsAdded relies on finding no configuration. The store goes while
    // prefs_, whose address it was given, is still alive, and before the objects are counted.
    setPluginConfig(nullptr);
    setPluginHostFacts(0, 0, ucstring());
    EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_) << "host objects left behind";
    ryxhost::resetHost();
  }

  // A configuration store holding preferences with "AddHelp" set as given.
  void storePreferences(bool addHelp) {
    // The fixture keeps ownership and the store gets a plain address, so the preferences must
    // outlive the store. Call this once per test: a second call would destroy the first
    // preferences while the earlier store is still set.
    prefs_ = std::make_unique<PluginPrefs>();
    prefs_->setBooleanPref(u"AddHelp"_uc, addHelp);
    auto store = std::make_unique<RyxVariableArray>();
    store->addPointerVariable(u"PluginPrefs"_uc, prefs_.get(), true);
    setPluginConfig(std::move(store));
  }

  std::unique_ptr<PluginPrefs> prefs_;
  long liveAtStart_ = 0;
};

std::string utf8(const std::u16string& text) { return ryxhost::utf8FromUTF16(text); }

// One host version and what it should be told about kVariantRow. The other two rows have no older
// variant, so their expected prototypes stand in the test itself.
struct HostCase {
  std::int16_t apiVersion;
  bool withDescription;
  std::u16string variantPrototype;  // with help
  std::uint32_t variantFlags;
};

class RegistrationByHostTest : public RegistrationTableTest,
                               public ::testing::WithParamInterface<HostCase> {};

TEST_P(RegistrationByHostTest, EachRowGetsItsVariantAndItsComment) {
  const HostCase& c = GetParam();
  // The version text is the same for all cases, so the API number alone decides between the
  // variants.
  setPluginHostFacts(c.apiVersion, 1, u"Pro 19.6.3"_uc);

  ASSERT_EQ(registerFunctionTable(kTable), 0);

  const auto registered = ryxhost::registeredFunctions();
  ASSERT_EQ(registered.size(), 3u);
  // The row says "FindRecords"; the prefix is added during registration, to the name and to the
  // prototype alike.
  EXPECT_EQ(utf8(registered[0].name), "RyxTavrel_FindRecords");
  EXPECT_EQ(utf8(registered[0].prototype), utf8(c.variantPrototype));
  EXPECT_EQ(registered[0].flags, c.variantFlags);
  EXPECT_EQ(utf8(registered[1].prototype), "RyxTavrel_GetLayoutNames");
  // Five blanks follow the opening mark: one from the comment's frame and four that begin the help
  // text itself.
  EXPECT_EQ(utf8(registered[2].prototype),
            "RyxTavrel_EscapeQuotes( Text )\r/*     Text = the text. */");
  EXPECT_EQ(registered[2].minArgs, 1);
  EXPECT_EQ(registered[2].maxArgs, 1);
  if (c.withDescription) {
    ASSERT_TRUE(registered[0].description);
    // The description is built from the row's tag words, the fixed product words, a bar and the
    // row's own description. With an empty description, as in the next check, the text ends at the
    // bar.
    EXPECT_EQ(utf8(*registered[0].description),
              "Find Records fr RyxTavrel Ryx Tavrel|Finds records.");
    EXPECT_EQ(utf8(*registered[1].description), "Get Layout Names gln RyxTavrel Ryx Tavrel|");
  } else {
    EXPECT_FALSE(registered[0].description);
  }
}

// API 52 and 51 lie on either side of the switch between variants, while 56 differs from 52 only
// in getting a description. At 51 the empty older help is used as it stands, with no fall back to
// the newer help, so the comment holds the description alone.
INSTANTIATE_TEST_SUITE_P(
    Hosts, RegistrationByHostTest,
    ::testing::Values(
        HostCase{56, true,
                 u"RyxTavrel_FindRecords( Criteria {; UseRecordData } )\r/* Finds records.\r"
                 u"    Criteria = what to find.\r    UseRecordData = keep the rows. */",
                 0xFF01},
        HostCase{52, false,
                 u"RyxTavrel_FindRecords( Criteria {; UseRecordData } )\r/* Finds records.\r"
                 u"    Criteria = what to find.\r    UseRecordData = keep the rows. */",
                 0xFF01},
        // Before FileMaker 11: the older prototype, the older (empty) help, the older flags.
        HostCase{51, false, u"RyxTavrel_FindRecords( Criteria )\r/* Finds records. */", 0x0001}));

TEST_F(RegistrationTableTest, WithoutPreferencesTheHelpIsAdded) {
  setPluginHostFacts(62, 1, u"Pro 19.6.3"_uc);
  ASSERT_EQ(pluginConfig(), nullptr);
  ASSERT_EQ(registerFunctionTable(kTable), 0);
  EXPECT_NE(ryxhost::registeredFunctions()[0].prototype.find(u"/*"), std::u16string::npos);
}

TEST_F(RegistrationTableTest, AddHelpOffLeavesEveryPrototypeBare) {
  setPluginHostFacts(62, 1, u"Pro 19.6.3"_uc);
  storePreferences(false);
  ASSERT_EQ(registerFunctionTable(kTable), 0);
  for (const auto& function : ryxhost::registeredFunctions()) {
    // Both the separating line break and the comment mark are looked for, so a stray break without
    // a comment would fail too.
    EXPECT_EQ(function.prototype.find(u'\r'), std::u16string::npos) << utf8(function.name);
    EXPECT_EQ(function.prototype.find(u"/*"), std::u16string::npos) << utf8(function.name);
  }
  EXPECT_EQ(utf8(*ryxhost::registeredFunctions()[0].description),
            "Find Records fr RyxTavrel Ryx Tavrel|Finds records.")
      << "the description does not depend on the help setting";
}

TEST_F(RegistrationTableTest, ARefusedRowIsTriedAgainAndTheOthersAreRegistered) {
  setPluginHostFacts(62, 1, u"Pro 19.6.3"_uc);
  // The refusal of 140 holds for every try, so the second one fails as well and its code becomes
  // the result of the pass.
  ryxhost::refuseRegistration(140, 1210);
  EXPECT_EQ(registerFunctionTable(kTable), 1210);
  const auto log = ryxhost::registrationLog();
  // The five calls are: register 70, register 140 (refused), register 40, an unregistration,
  // register 140 again. The second try comes after the whole table, so one refused row does not
  // hold up the rest.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].answer, 0);
  EXPECT_EQ(log[1].functionId, 140);
  EXPECT_EQ(log[1].answer, 1210);
  EXPECT_EQ(log[2].answer, 0) << "the row after the refused one is registered";
  EXPECT_EQ(log[3].kind, RegistrationCall::Unregister);
  EXPECT_EQ(log[4].functionId, 140);
  EXPECT_EQ(ryxhost::registeredFunctions().size(), 2u);
}

TEST_F(RegistrationTableTest, AHostFaultThatLastsLeavesThePassAsAnExceptionAndFreesItsObjects) {
  setPluginHostFacts(62, 1, u"Pro 19.6.3"_uc);
  // The second row's registration fails, and so does its second try (the fifth call).
  ryxhost::failCall(2, fmx::kHostFailure, "FM_ExprEnv_RegisterExternalFunctionEx");
  // The number counts calls of the named function only. Rows one to three make calls 1, 2 and 3,
  // and the second try makes call 4; the unregistration before it is not counted.
  ryxhost::failCall(4, fmx::kHostFailure, "FM_ExprEnv_RegisterExternalFunctionEx");
  // The exception leaves only after the other two rows are registered, as the next check shows.
  // TearDown's count then proves that unwinding released the host objects.
  EXPECT_THROW(registerFunctionTable(kTable), std::exception);
  EXPECT_EQ(ryxhost::registeredFunctions().size(), 2u);
}

TEST_F(RegistrationTableTest, APassingHostFaultCostsNoRow) {
  setPluginHostFacts(62, 1, u"Pro 19.6.3"_uc);
  // Only the first try of the second row fails. Its second try succeeds, so the pass answers 0 and
  // the earlier failure is not reported.
  ryxhost::failCall(2, fmx::kHostFailure, "FM_ExprEnv_RegisterExternalFunctionEx");
  EXPECT_EQ(registerFunctionTable(kTable), 0);
  EXPECT_EQ(ryxhost::registeredFunctions().size(), 3u);
}

TEST_F(RegistrationTableTest, UnregistrationWithdrawsTheFileIdsThenTheTableTwiceOver) {
  setPluginHostFacts(62, 1, u"Pro 19.6.3"_uc);
  ASSERT_EQ(registerFunctionTable(kTable), 0);
  // The first 21 ids are fixed ones that are not in kTable; the last three are the table's rows in
  // table order. The order is compared exactly, and it is not ascending: 2065 comes before 2060,
  // and 2110 after 2116.
  const std::vector<fmx::int16> expected = {2010, 2020, 2030, 2035, 2040, 2050, 2055, 2065,
                                            2060, 2070, 2075, 2080, 2085, 2090, 2095, 2100,
                                            2115, 2116, 2110, 2120, 2130, 70,   140,  40};
  // The second pass finds nothing registered and must still send the same 24 calls, so the
  // unregistration may not depend on what was registered before.
  for (int pass = 0; pass < 2; ++pass) {
    // The log keeps growing, so each pass reads only from here on and skips the registrations and
    // the pass before it.
    const auto before = ryxhost::registrationLog().size();
    unregisterFunctionTable(kTable);
    const auto log = ryxhost::registrationLog();
    std::vector<fmx::int16> withdrawn;
    for (std::size_t i = before; i < log.size(); ++i) {
      EXPECT_EQ(log[i].kind, RegistrationCall::Unregister);
      EXPECT_EQ(log[i].pluginId, "Ryxt");
      withdrawn.push_back(log[i].functionId);
    }
    EXPECT_EQ(withdrawn, expected) << "pass " << pass;
    EXPECT_TRUE(ryxhost::registeredFunctions().empty());
  }
}

}  // namespace
