// The fault sweep: for every registered function and every life-cycle message, each host call
// it makes fails in turn, once with error 1 (out of memory) and once with error 2 (a host
// failure). Each time no exception leaves the plug-in, the answer is the function's own or an
// "ERROR: " text, no host object is left behind, no lock stays held (another thread's call
// answers at once), and the preferences file is exactly as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "plugin_support.h"

namespace {

using ryxhost::HostValue;

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Figures {
  int units = 0;        // functions and messages swept
  int failedCalls = 0;  // host calls made to fail
  int answers = 0;      // answers checked
};

class FaultSweepTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    ASSERT_EQ(start(), kInitLoaded);
    // A preferences file to keep an eye on.
    ASSERT_EQ(answer(u"RyxTavrel_Configure", {u"SET", u"Colour", u"red"}), u"Preference set.");
    const auto found = filesNamed("Ryx Tavrel Prefs");
    ASSERT_EQ(found.size(), 1u);
    prefsFile_ = found.front();
    prefsBytes_ = fileBytes(prefsFile_);
  }

  // Another thread's call answers at once: nothing the failed call took is still held.
  void expectNothingHeld() {
    auto other = std::async(std::launch::async, [this] {
      return answer(u"RyxTavrel_Configure", {u"GET", u"Colour"}, 2);
    });
    EXPECT_EQ(other.get(), u"red");
  }

  void expectUnchanged() {
    EXPECT_EQ(fileBytes(prefsFile_), prefsBytes_) << "the preferences file changed";
  }

  std::filesystem::path prefsFile_;
  std::string prefsBytes_;
};

struct Call {
  std::u16string function;
  std::vector<std::u16string> parameters;
};

TEST_F(FaultSweepTest, EveryFunctionUnderEveryHostFault) {
  std::vector<Call> calls = {
      {u"RyxTavrel_Configure", {u"GET", u"Colour"}},
      {u"RyxTavrel_Configure", {u"GET", u"DebugMode"}},
      {u"RyxTavrel_Configure", {u"GET", u"Mail Password"}},
      {u"RyxTavrel_Configure", {u"GET", u"Unknown"}},
      {u"RyxTavrel_Configure", {u"SET", u"Colour", u"red"}},
      {u"RyxTavrel_Configure", {u"About"}},
      {u"RyxTavrel_Version", {}},
      {u"RyxTavrel_Version", {u"GET", u"Colour"}},
      {u"RyxTavrel_Version", {u"Auto Update"}},
  };
  // Every other registered function with as many parameters as it needs at least.
  for (const auto& function : ryxhost::registeredFunctions()) {
    const std::u16string name = function.name;
    if (name == u"RyxTavrel_Configure" || name == u"RyxTavrel_Version") continue;
    calls.push_back({name, std::vector<std::u16string>(static_cast<std::size_t>(function.minArgs),
                                                       u"x")});
  }

  Figures figures;
  const long live = ryxhost::liveObjects();
  for (const Call& c : calls) {
    SCOPED_TRACE(utf8(c.function) + " with " + std::to_string(c.parameters.size()));
    std::vector<HostValue> values;
    for (const std::u16string& parameter : c.parameters) values.push_back(HostValue::fromText(parameter));

    const std::uint64_t before = ryxhost::callCount();
    const ryxhost::FunctionCall normal = call(c.function, values);
    const std::uint64_t made = ryxhost::callCount() - before;
    ASSERT_TRUE(normal.called);
    ++figures.units;

    for (std::uint64_t nth = 1; nth <= made; ++nth) {
      for (const fmx::int32 code : {fmx::kOutOfMemory, fmx::kHostFailure}) {
        SCOPED_TRACE("host call " + std::to_string(nth) + " fails with " + std::to_string(code));
        ryxhost::failCall(nth, code);
        ryxhost::FunctionCall faulty;
        EXPECT_NO_THROW(faulty = call(c.function, values));
        ryxhost::clearFailures();
        ++figures.failedCalls;
        EXPECT_EQ(faulty.error, 0);
        const std::u16string& text = faulty.result.text;
        if (!text.empty() && text != normal.result.text) {
          EXPECT_EQ(utf8(text.substr(0, 7)), "ERROR: ") << utf8(text);
        }
        ++figures.answers;
        EXPECT_EQ(ryxhost::liveObjects(), live) << "host objects left behind";
        expectUnchanged();
      }
    }
    expectNothingHeld();
  }
  std::printf("fault sweep: %d functions and calls, %d host calls failed, %d answers checked\n",
              figures.units, figures.failedCalls, figures.answers);
}

struct Message {
  const char* name;
  std::function<void(LoadedPlugin&)> send;
};

TEST_F(FaultSweepTest, EveryLifeCycleMessageUnderEveryHostFault) {
  const Message messages[] = {
      {"idle", [](LoadedPlugin& p) { p.idle(0, 1); }},
      {"idle while the user is idle", [](LoadedPlugin& p) { p.idle(2, 1); }},
      {"get string",
       [](LoadedPlugin& p) {
         fmx::unichar16 buffer[256] = {};
         p.getString(kCurrentAPIVersion, 1, 256, buffer);
       }},
      {"application preferences", [](LoadedPlugin& p) { p.appPrefs(); }},
      {"session shutdown", [](LoadedPlugin& p) { p.sessionShutdown(7); }},
      {"file shutdown", [](LoadedPlugin& p) { p.fileShutdown(1, 2); }},
  };
  Figures figures;
  const long live = ryxhost::liveObjects();
  for (const Message& message : messages) {
    SCOPED_TRACE(message.name);
    const std::uint64_t before = ryxhost::callCount();
    message.send(plugin());
    const std::uint64_t made = ryxhost::callCount() - before;
    ++figures.units;
    for (std::uint64_t nth = 1; nth <= made; ++nth) {
      for (const fmx::int32 code : {fmx::kOutOfMemory, fmx::kHostFailure}) {
        SCOPED_TRACE("host call " + std::to_string(nth) + " fails with " + std::to_string(code));
        ryxhost::failCall(nth, code);
        EXPECT_NO_THROW(message.send(plugin()));
        ryxhost::clearFailures();
        ++figures.failedCalls;
        EXPECT_EQ(ryxhost::liveObjects(), live);
        expectUnchanged();
      }
    }
    expectNothingHeld();
    EXPECT_EQ(answer(u"RyxTavrel_Version"), u"Ryx Tavrel v.2.1.0 (Ryx Core v.5.4.4.1)");
    ++figures.answers;
  }

  // Init and shutdown: each host call of a start, then of a stop, fails in turn; the plug-in
  // always starts again afterwards with every function.
  stop();
  const auto expectStartsCleanly = [&] {
    ASSERT_EQ(start(), kInitLoaded);
    EXPECT_EQ(ryxhost::registeredFunctions().size(), 39u);
    EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"Colour"}), u"red");
    ++figures.answers;
  };
  std::uint64_t before = ryxhost::callCount();
  expectStartsCleanly();
  const std::uint64_t initCalls = ryxhost::callCount() - before;
  before = ryxhost::callCount();
  stop();
  const std::uint64_t shutdownCalls = ryxhost::callCount() - before;
  figures.units += 2;
  for (const fmx::int32 code : {fmx::kOutOfMemory, fmx::kHostFailure}) {
    for (std::uint64_t nth = 1; nth <= initCalls; ++nth) {
      SCOPED_TRACE("init: host call " + std::to_string(nth) + " fails with " + std::to_string(code));
      ryxhost::failCall(nth, code);
      std::int64_t result = 0;
      EXPECT_NO_THROW(result = start());
      ryxhost::clearFailures();
      ++figures.failedCalls;
      EXPECT_TRUE(result == kInitLoaded || result == -2) << result;
      stop();
      expectStartsCleanly();
      stop();
      expectUnchanged();
    }
    for (std::uint64_t nth = 1; nth <= shutdownCalls; ++nth) {
      SCOPED_TRACE("shutdown: host call " + std::to_string(nth) + " fails with " +
                   std::to_string(code));
      ASSERT_EQ(start(), kInitLoaded);
      ryxhost::failCall(nth, code);
      EXPECT_NO_THROW(stop());
      ryxhost::clearFailures();
      ++figures.failedCalls;
      expectStartsCleanly();
      stop();
      expectUnchanged();
    }
  }
  ASSERT_EQ(start(), kInitLoaded);
  std::printf("fault sweep: %d life-cycle messages, %d host calls failed, %d answers checked\n",
              figures.units, figures.failedCalls, figures.answers);
}

}  // namespace
