// A machine (on any test base) for calling data-function callbacks straight, as the host calls them: the
// configuration store with its session table, preferences that never touch a file and the SQL
// queue; a current host (extension API 62, version 19.6.3); the recording engine of the
// stand-in host answering SQL and calculations; every host object given back at the end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/threads/RyxLock.h"
#include "frame/PluginConfig.h"
#include "frame/PluginPrefs.h"
#include "frame/PluginVariables.h"
#include "sdk/HostControl.h"
#include "sdk/HostEngine.h"

template <class Base = ::testing::Test>
class FunctionMachineOn : public Base {
 protected:
  struct Outcome {
    fmx::errcode code = -1;
    ryxhost::HostValue result;
    ryxhost::WriteRecord writes;
    // The result's text form (empty when nothing was written).
    std::string text() const { return ryxhost::utf8FromUTF16(result.asText()); }
  };

  void SetUp() override {
    Base::SetUp();
    ryxhost::resetHost();
    liveAtStart_ = ryxhost::liveObjects();
    setHost(62, u"Pro 19.6.3");
    installStore();
  }

  void TearDown() override {
    for (PluginVariables* record : table_) delete record;
    table_.clear();
    setPluginConfig(nullptr);
    setPluginHostFacts(0, 0, ucstring());
    ryxhost::resetHost();
    EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_) << "every host object is given back";
    Base::TearDown();
  }

  static void setHost(std::int16_t apiVersion, const char16_t* versionText) {
    setPluginHostFacts(apiVersion, 1,
                       ucstring(reinterpret_cast<const unichar*>(versionText)));
  }

  void installStore(bool withPrefs = true) {
    auto store = std::make_unique<RyxVariableArray>();
    store->addPointerVariable(u"PluginVarsCache"_uc, &table_, false);
    if (withPrefs) store->addPointerVariable(u"PluginPrefs"_uc, &prefs_, false);
    store->addArrayVariable(u"SQLQueue"_uc, RyxVariableArray(), true);
    setPluginConfig(std::move(store));
  }

  static ryxhost::RecordingEngine& engine() { return ryxhost::recordingEngine(); }

  // Calls `callback` as a calculation of `session` does.
  static Outcome call(fmx::ExternalFunction callback,
                      const std::vector<ryxhost::HostValue>& parameters,
                      fmx::ptrtype session = 1) {
    auto environment = ryxhost::newEnvironment(session);
    auto values = ryxhost::newDataVect(parameters);
    auto result = ryxhost::newData();
    Outcome outcome;
    outcome.code = callback(0, *environment, *values, *result);
    outcome.result = ryxhost::valueOf(*result);
    outcome.writes = ryxhost::writesOf(*result);
    return outcome;
  }

  static std::vector<ryxhost::HostValue> texts(const std::vector<std::u16string>& units) {
    std::vector<ryxhost::HostValue> values;
    for (const std::u16string& text : units) values.push_back(ryxhost::HostValue::fromText(text));
    return values;
  }

  // The session's record, null when the session never called.
  PluginVariables* record(std::uint64_t session) const {
    for (PluginVariables* entry : table_)
      if (entry && entry->sessionID() == session) return entry;
    return nullptr;
  }

 private:
  // Preferences that never read or write a file.
  class QuietPrefs : public PluginPrefs {
   public:
    bool load(bool) override { return true; }
  };

  QuietPrefs prefs_;
  PluginVariablesList table_;
  long liveAtStart_ = 0;
};

using FunctionMachine = FunctionMachineOn<>;
