#pragma once
// A test with a media server of its own, started for each test, and a runtime for the rooms'
// sessions. The fixtures of the room tests build on it.

#include <gtest/gtest.h>

#include <memory>

#include "runtime/runtime.hpp"
#include "testserver/media/media_server.hpp"

namespace qm::media::testing {

class WithMediaServer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testserver::media::MediaServer::start();
    ASSERT_TRUE(started) << started.error();
    server = std::move(*started);
  }

  std::unique_ptr<testserver::media::MediaServer> server;
  runtime::Runtime rt{2, 2};
};

}  // namespace qm::media::testing
