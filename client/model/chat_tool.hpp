#pragma once
// The interactive tool a message can carry: a poll or a ladder, tagged by "kind". The core
// gives the fields no meaning: list lengths are not compared with one another.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "wire/codec.hpp"
#include "wire/union.hpp"

namespace qm::model {

using wire::Timestamp;

// The variants are read as struct variants of the union, so their messages name them as
// "struct variant ChatTool::Poll".
struct Poll {
  std::string title;
  std::vector<std::string> options;
  bool multiple = false;
  bool anonymous = false;
  std::optional<Timestamp> deadline;
  bool closed = false;
  std::uint32_t participants = 0;
  std::vector<std::uint32_t> counts;
  std::uint32_t version = 0;

  static constexpr std::string_view wire_name = "variant ChatTool::Poll";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("title", &Poll::title),
                      field("options", &Poll::options),
                      field("multiple", &Poll::multiple),
                      field("anonymous", &Poll::anonymous),
                      field("deadline", &Poll::deadline),
                      field("closed", &Poll::closed),
                      field("participants", &Poll::participants),
                      field("counts", &Poll::counts),
                      field("version", &Poll::version)};
  }
  bool operator==(const Poll&) const = default;
};

struct Ladder {
  std::string title;
  std::vector<std::string> players;
  std::vector<std::vector<std::uint8_t>> rows;

  static constexpr std::string_view wire_name = "variant ChatTool::Ladder";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("title", &Ladder::title), field("players", &Ladder::players), field("rows", &Ladder::rows)};
  }
  bool operator==(const Ladder&) const = default;
};

struct ChatTool {
  std::variant<Poll, Ladder> value;

  static constexpr std::string_view wire_name = "ChatTool";
  static constexpr std::string_view wire_tag = "kind";
  static constexpr std::array<std::string_view, 2> wire_variants{"poll", "ladder"};
  bool operator==(const ChatTool&) const = default;
};

}  // namespace qm::model
