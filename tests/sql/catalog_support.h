// What the catalog's tests share: a host with chosen version facts and the recording engine,
// texts written as UTF-8 on the test's side, and the requests the host received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "frame/PluginConfig.h"
#include "sdk/HostControl.h"

namespace catalogtest {

using ryxhost::EvalAnswer;
using ryxhost::HostValue;
using ryxhost::SQLAnswer;
using RequestKind = ryxhost::RecordingEngine::RequestKind;

inline ucstring u8(const std::string& text) { return ucstringFromUTF8String(text); }
inline std::string utf8(const ucstring& text) { return ucstringToUTF8String(text); }
inline std::string utf8(const std::u16string& text) { return ryxhost::utf8FromUTF16(text); }
inline std::vector<std::string> utf8(const ucstringlist& list) {
  std::vector<std::string> out;
  for (const ucstring& item : list) out.push_back(utf8(item));
  return out;
}
inline ucstringlist u8list(const std::vector<std::string>& items) {
  ucstringlist out;
  for (const std::string& item : items) out.push_back(u8(item));
  return out;
}

// The host version facts of each road.
struct HostFacts {
  std::int16_t apiVersion;
  const char16_t* versionText;
};
inline constexpr HostFacts kCatalogHost{56, u"ProAdvanced 16.0.1"};
inline constexpr HostFacts kOlderHost{51, u"Pro 8.4v1"};

inline void setHost(const HostFacts& facts) {
  const std::u16string text(facts.versionText);
  setPluginHostFacts(facts.apiVersion, 1,
                     ucstring(reinterpret_cast<const unichar*>(text.data()), text.size()));
}

// One request as the host saw it: "E " (calculation), "S " (rows statement) or "T " (text
// statement), then its text; a statement's file name follows after " @" when not empty.
inline std::string describe(const ryxhost::RecordingEngine::Request& request) {
  std::string out;
  switch (request.kind) {
    case RequestKind::Evaluate: out = "E "; break;
    case RequestKind::ExecuteSQL: out = "S "; break;
    case RequestKind::ExecuteSQLTextResult: out = "T "; break;
  }
  out += utf8(request.text);
  if (!request.fileName.empty()) out += " @" + utf8(request.fileName);
  return out;
}

inline std::vector<std::string> recordedRequests() {
  std::vector<std::string> out;
  for (const auto& request : ryxhost::recordingEngine().requests()) out.push_back(describe(request));
  return out;
}

inline SQLAnswer sqlRows(const std::vector<std::vector<std::string>>& rows) {
  SQLAnswer answer;
  for (const auto& row : rows) {
    std::vector<HostValue> values;
    for (const std::string& value : row) values.push_back(HostValue::fromText(ryxhost::utf16FromUTF8(value)));
    answer.rows.push_back(std::move(values));
  }
  return answer;
}
inline SQLAnswer sqlFailure(fmx::errcode error, const std::string& message) {
  SQLAnswer answer;
  answer.error = error;
  answer.message = ryxhost::utf16FromUTF8(message);
  return answer;
}
inline EvalAnswer evalText(const std::string& text) {
  return EvalAnswer{0, HostValue::fromText(ryxhost::utf16FromUTF8(text))};
}
inline EvalAnswer evalFailure(fmx::errcode error) { return EvalAnswer{error, HostValue::fromText(u"")}; }

// The host reset to the recording engine with the catalog road's facts; every host object made
// during a test must be gone at its end.
class CatalogHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ryxhost::resetHost();
    liveAtStart_ = ryxhost::liveObjects();
    environment_ = ryxhost::newEnvironment(1);
    setHost(kCatalogHost);
  }
  void TearDown() override {
    setPluginHostFacts(0, 0, ucstring());
    environment_.reset();
    ryxhost::resetHost();
    EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_);
  }
  static ryxhost::RecordingEngine& engine() { return ryxhost::recordingEngine(); }
  const fmx::ExprEnv& env() const { return *environment_; }

  ryxhost::Owned<fmx::ExprEnv> environment_;
  long liveAtStart_ = 0;
};

}  // namespace catalogtest
