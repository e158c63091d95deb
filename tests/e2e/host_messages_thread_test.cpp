// The host's messages and calculation threads at once: the entry replaces the call structure
// it keeps while calculations read it (the debug log's session column does, on every line).
// Under ThreadSanitizer a plain pointer there is a reported race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "plugin_support.h"

namespace {

TEST_F(PluginTest, HostMessagesAndCalculationsShareTheCallStructure) {
  ASSERT_EQ(start(), kInitLoaded);
  ASSERT_EQ(utf8(answer(u"RyxTavrel_Configure", {u"SET", u"DebugMode", u"yes"}).substr(0, 20)),
            "Debugging turned on;");
  constexpr int kMessages = 200;
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int i = 0; i < kMessages; ++i) plugin().idle(0, 1);
    done = true;
  });
  int calls = 0;
  while (!done.load() || calls < 20) {
    EXPECT_EQ(answer(u"RyxTavrel_Configure", {u"GET", u"DebugMode"}), u"Debugging is on.");
    ++calls;
  }
  host.join();
  EXPECT_EQ(utf8(answer(u"RyxTavrel_Configure", {u"SET", u"DebugMode", u""}).substr(0, 21)),
            "Debugging turned off;");
}

}  // namespace
