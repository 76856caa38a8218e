// A hand-made run of gateway frames, and the interface's own examples of "gateway://event".

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/events.hpp"
#include "tests/support/canonical_json.hpp"
#include "wire/json.hpp"

namespace qm::model {
namespace {

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/" + path);
  // Thrown, so that a missing fixture fails the test instead of giving it nothing to check.
  if (!in) throw std::runtime_error("fixture missing: " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RecordedSequence, EveryFrameIsWrittenBackAsTheInterfaceReceivesIt) {
  auto frames = lines_of("tests/fixtures/handmade-gateway-frames/recorded-frames.jsonl");
  auto written = lines_of("tests/fixtures/handmade-gateway-frames/recorded-written.jsonl");
  ASSERT_EQ(frames.size(), written.size());
  ASSERT_GE(frames.size(), 6u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    auto event = wire::from_text<ServerEvent>(frames[i]);
    ASSERT_TRUE(event) << "frame " << i + 1 << ": " << event.error().text();
    EXPECT_EQ(wire::to_json(*event), written[i]) << "frame " << i + 1;
    // What the interface receives reads back to the same event.
    EXPECT_EQ(wire::from_text<ServerEvent>(written[i]), *event) << "frame " << i + 1;
  }
}

using qm::testing::canonical;

TEST(InterfaceExamples, ServerEventsWriteWhatTheInterfaceExpects) {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/events/gateway-event.json");
  std::stringstream text;
  text << in.rdbuf();
  auto doc = wire::parse_value(text.str());
  ASSERT_TRUE(doc) << doc.error().text();
  std::size_t checked = 0;
  for (auto& member : doc->as<wire::Value::Object>()) {
    if (member.first != "payloads") continue;
    for (const auto& payload : member.second.as<wire::Value::Array>()) {
      std::string tag = payload.as<wire::Value::Object>()[0].second.as<std::string>();
      std::string frame;
      wire::write_value(frame, payload);
      auto event = wire::from_text<ServerEvent>(frame);
      ASSERT_TRUE(event) << tag << ": " << event.error().text();
      EXPECT_EQ(canonical(*wire::parse_value(wire::to_json(*event))), canonical(payload)) << tag;
      ++checked;
    }
  }
  EXPECT_GT(checked, 30u);  // the examples were found and read
}

}  // namespace
}  // namespace qm::model
