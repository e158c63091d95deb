// Shared by the host tests: a fixture that starts every test on a fresh host, and readable
// failure output for host values.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "sdk/HostControl.h"

namespace ryxhost {

inline void PrintTo(const HostValue& v, std::ostream* os) {
  *os << "HostValue{type " << v.type << (v.empty ? ", empty" : "") << ", text \""
      << utf8FromUTF16(v.asText()) << "\"}";
}

}  // namespace ryxhost

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ryxhost::resetHost();
    liveAtStart_ = ryxhost::liveObjects();
  }
  void TearDown() override {
    ryxhost::resetHost();
    // Whatever a test made through the FM_ calls went back to the host.
    EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_);
  }

 private:
  long liveAtStart_ = 0;
};
