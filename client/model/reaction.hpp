#pragma once
// What a message carries besides its text: reactions, buttons and the command invocation
// that produced it. No rule ties a count to its list or a button's action to its value.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/enums.hpp"
#include "wire/codec.hpp"

namespace qm::model {

using wire::Uuid;

struct Reaction {
  std::string emoji;
  std::uint32_t count = 0;
  std::vector<Uuid> user_ids;

  static constexpr std::string_view wire_name = "Reaction";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("emoji", &Reaction::emoji), field("count", &Reaction::count),
                      field("user_ids", &Reaction::user_ids)};
  }
  bool operator==(const Reaction&) const = default;
};

struct Button {
  std::string action_id;
  std::string label;
  ButtonStyle style = ButtonStyle::Default;
  std::optional<std::string> value;
  std::optional<std::string> url;
  std::optional<std::string> confirm;  // a confirmation text, not a flag

  static constexpr std::string_view wire_name = "Button";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{defaulted("action_id", &Button::action_id),
                      field("label", &Button::label),
                      defaulted("style", &Button::style),
                      defaulted("value", &Button::value),
                      defaulted("url", &Button::url),
                      defaulted("confirm", &Button::confirm)};
  }
  bool operator==(const Button&) const = default;
};

struct CommandInvocation {
  Uuid user_id;
  std::string text;

  static constexpr std::string_view wire_name = "CommandInvocation";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("user_id", &CommandInvocation::user_id), field("text", &CommandInvocation::text)};
  }
  bool operator==(const CommandInvocation&) const = default;
};

}  // namespace qm::model
