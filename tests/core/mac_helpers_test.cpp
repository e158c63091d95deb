/*
 * Exercises the Mac helpers for version text, Core Foundation version comparison, key state and
 * sending URLs to the browser. Tests put the system into a chosen state through the ForTesting
 * functions, call a helper, then compare its result or the Apple events recorded on the way. That
 * state is held outside the test objects, so the fixture puts it back after each test. A test that
 * sets nothing therefore sees the default system, and one test relies on this.
 */
#include "core/system/MacHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mac/SystemInfo.h"

namespace {

class MacHelpersTest : public ::testing::Test {
 protected:
  // GoogleTest also runs this after a failed ASSERT, so an aborted test does not pass its keys,
  // events or forced errors on to the next.
  void TearDown() override {
    resetSystemVersionForTesting();
    releaseAllKeysForTesting();
    clearSentAppleEventsForTesting();
    setAppleEventErrorsForTesting(0, 0);
  }
};

TEST_F(MacHelpersTest, VersionTextAndNumbers) {
  // The value holds one digit per hex position: the upper byte gives the major number as tens and
  // units, then come minor and patch. So 0x1945 is 1 * 10 + 9 = 19, 4, 5. A position may exceed 9:
  // 0x10F0 has minor 15, and 0x0F12 has major 0 * 10 + 15 = 15.
  struct Case {
    SInt32 value;
    const char* text;
    std::uint16_t major, minor, patch;
  } cases[] = {
      {0x1068, "Mac OS X 10.6.8 (Intel, 64-bit)", 10, 6, 8},
      {0x1099, "Mac OS X 10.9.9 (Intel, 64-bit)", 10, 9, 9},
      {0x10F0, "Mac OS X 10.15.0 (Intel, 64-bit)", 10, 15, 0},
      {0x1945, "Mac OS X 19.4.5 (Intel, 64-bit)", 19, 4, 5},
      {0x0904, "Mac OS 9.0.4 (Intel, 64-bit)", 9, 0, 4},
      {0x0F12, "Mac OS X 15.1.2 (Intel, 64-bit)", 15, 1, 2},
  };
  for (const Case& c : cases) {
    setSystemVersionForTesting(c.value);
    // No row expects 99, so an output that is left unwritten fails the checks.
    std::uint16_t major = 99, minor = 99, patch = 99;
    EXPECT_EQ(macOSVersion(&major, &minor, &patch), c.text);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(patch, c.patch);
    EXPECT_EQ(macOSVersion(), c.text);  // every number is optional
  }
}

TEST_F(MacHelpersTest, TheStandInRunsOnTheSystemOfItsTime) {
  std::uint16_t major = 0;
  EXPECT_EQ(macOSVersion(&major), "Mac OS X 10.6.8 (Intel, 64-bit)");
  EXPECT_EQ(major, 10);
  EXPECT_TRUE(macOSVersionE(550));
  EXPECT_FALSE(macOSVersionLT(550));
}

TEST_F(MacHelpersTest, AnUnreadableVersionGivesNoTextAndZeros) {
  // The value stays a readable 10.6.8 and just the error code differs, so the empty text and zeros
  // must come from checking the error.
  setSystemVersionForTesting(0x1068, gestaltUndefSelectorErr);
  std::uint16_t major = 99, minor = 99, patch = 99;
  EXPECT_EQ(macOSVersion(&major, &minor, &patch), "");
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(patch, 0);
}

TEST_F(MacHelpersTest, CoreFoundationVersionTests) {
  // A fraction in the running version does not spoil equality with a whole number: 550.43 equals
  // 550, yet it is below 550.5. Where both results are false, the running version is the later
  // one, as with 551 against 550.
  struct Case {
    double running, asked;
    bool equal, below;
  } cases[] = {
      {550.0, 550, true, false},  {550.43, 550, true, false}, {550.43, 550.43, true, false},
      {549.9, 550, false, true},  {551.0, 550, false, false}, {1153.18, 550, false, false},
      {550.43, 551, false, true}, {550.43, 550.5, false, true},
  };
  for (const Case& c : cases) {
    setCoreFoundationVersionForTesting(c.running);
    EXPECT_EQ(macOSVersionE(c.asked), c.equal) << c.running << " = " << c.asked;
    EXPECT_EQ(macOSVersionLT(c.asked), c.below) << c.running << " < " << c.asked;
  }
}

TEST_F(MacHelpersTest, KeyBitsAreReadInMemoryOrder) {
  KeyMap keys{};
  // Key code c is bit c % 8 of byte c / 8, whatever the byte order of the map's integers. Shift
  // and Control share byte 7 with bits 0 and 3, which makes them codes 56 and 59.
  auto* bytes = reinterpret_cast<unsigned char*>(keys);
  bytes[7] = 0x08;
  EXPECT_TRUE(isKeyDown(keys, ModifierKeyControl));
  EXPECT_FALSE(isKeyDown(keys, ModifierKeyShift));
  bytes[7] = 0x01;
  EXPECT_TRUE(isKeyDown(keys, ModifierKeyShift));
  EXPECT_FALSE(isKeyDown(keys, ModifierKeyControl));

  for (unsigned code = 0; code < 128; ++code) {
    // Removes the key of the previous round, so exactly one bit is set while all 128 codes are
    // asked.
    std::memset(keys, 0, sizeof keys);
    bytes[code / 8] = static_cast<unsigned char>(1u << (code % 8));
    for (unsigned other = 0; other < 128; ++other)
      ASSERT_EQ(isKeyDown(keys, static_cast<ModifierKey>(other)), other == code)
          << code << ", " << other;
  }
}

TEST_F(MacHelpersTest, KeysOutsideTheMapAreNeverDown) {
  KeyMap keys;
  // With every bit set, a lookup inside the map would answer true, so false can only come from the
  // range check. Code 128 would be in byte 16, the first one past the map.
  std::memset(keys, 0xFF, sizeof keys);
  EXPECT_FALSE(isKeyDown(keys, static_cast<ModifierKey>(128)));
  EXPECT_FALSE(isKeyDown(keys, static_cast<ModifierKey>(255)));
  EXPECT_FALSE(isKeyDown(nullptr, ModifierKeyShift));
}

TEST_F(MacHelpersTest, GetKeysShowsTheKeysHeldDown) {
  KeyMap keys;
  GetKeys(keys);
  EXPECT_FALSE(isKeyDown(keys, ModifierKeyShift));
  setKeyDownForTesting(ModifierKeyShift, true);
  setKeyDownForTesting(ModifierKeyControl, true);
  // The map is a snapshot, so it has to be fetched again after each change of the keys.
  GetKeys(keys);
  EXPECT_TRUE(isKeyDown(keys, ModifierKeyShift));
  EXPECT_TRUE(isKeyDown(keys, ModifierKeyControl));
  setKeyDownForTesting(ModifierKeyShift, false);
  GetKeys(keys);
  EXPECT_FALSE(isKeyDown(keys, ModifierKeyShift));
  EXPECT_TRUE(isKeyDown(keys, ModifierKeyControl));
}

TEST_F(MacHelpersTest, URLsGoToTheFinderAsOpenURLEvents) {
  for (const ucstring& url : {u"https://example.com/a?b=c"_uc, u"http://ex\u00e4mple.com/\u20ac"_uc,
                              ucstring()}) {
    clearSentAppleEventsForTesting();
    ASSERT_TRUE(sendURLToBrowser(url));
    const std::vector<SentAppleEvent> sent = sentAppleEventsForTesting();
    // Must be an ASSERT, because sent[0] below needs an element.
    ASSERT_EQ(sent.size(), 1u);
    const SentAppleEvent& event = sent[0];
    EXPECT_EQ(event.eventClass, fourCharCode("GURL"));
    EXPECT_EQ(event.eventID, fourCharCode("GURL"));
    EXPECT_EQ(event.addressType, typeApplSignature);
    const OSType finder = fourCharCode("MACS");
    // The address is the four bytes of the OSType as they lie in memory, so the expected text is
    // taken from a variable and not spelled out.
    EXPECT_EQ(event.address, std::string(reinterpret_cast<const char*>(&finder), 4));
    EXPECT_EQ(event.returnID, kAutoGenerateReturnID);
    EXPECT_EQ(event.transactionID, kAnyTransactionID);
    EXPECT_EQ(event.sendMode, kAENoReply);
    EXPECT_EQ(event.priority, kAENormalPriority);
    EXPECT_EQ(event.timeOutInTicks, kAEDefaultTimeout);
    ASSERT_EQ(event.parameters.size(), 1u);
    EXPECT_EQ(event.parameters[0].keyword, keyDirectObject);
    EXPECT_EQ(event.parameters[0].type, fourCharCode("TEXT"));
    // The parameter is UTF-8 without a terminating zero, and an empty URL still gives one
    // parameter with no data.
    EXPECT_EQ(event.parameters[0].data, ucstringToUTF8String(url));
  }
}

TEST_F(MacHelpersTest, AURLThatCannotBeSentIsReported) {
  setAppleEventErrorsForTesting(aeBuildSyntaxBadToken, 0);
  EXPECT_FALSE(sendURLToBrowser(u"https://example.com"_uc));
  // The first argument makes building the event fail and the second makes sending it fail. Setting
  // the first back to 0 lets this call get as far as sending.
  setAppleEventErrorsForTesting(0, -609);  // connectionInvalid
  EXPECT_FALSE(sendURLToBrowser(u"https://example.com"_uc));
  EXPECT_TRUE(sentAppleEventsForTesting().empty());
}

}  // namespace
