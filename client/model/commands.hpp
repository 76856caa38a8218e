#pragma once
// The slash commands that bots announce, with their option trees and offered choices.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/enums.hpp"
#include "wire/codec.hpp"

namespace qm::model {

using wire::Uuid;

// One offered name and value; the value is text whatever the option's type.
struct CommandChoice {
  std::string name;
  std::string value;

  static constexpr std::string_view wire_name = "CommandChoice";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("name", &CommandChoice::name), field("value", &CommandChoice::value)};
  }
  bool operator==(const CommandChoice&) const = default;
};

// An option of a command or of another option. The tree has no depth limit of its own; the
// reader's nesting budget bounds what can be read (two levels per nested option).
struct CommandOption {
  CommandOptionType type = CommandOptionType::String;
  std::string name;
  std::string description;
  bool required = false;
  std::vector<CommandChoice> choices;
  std::vector<CommandOption> options;

  static constexpr std::string_view wire_name = "CommandOption";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("type", &CommandOption::type),
                      field("name", &CommandOption::name),
                      defaulted("description", &CommandOption::description),
                      defaulted("required", &CommandOption::required),
                      defaulted("choices", &CommandOption::choices),
                      defaulted("options", &CommandOption::options)};
  }
  bool operator==(const CommandOption&) const = default;
};

struct SlashCommand {
  std::string command;
  std::string description;
  std::optional<std::string> usage_hint;
  std::optional<Uuid> bot_id;
  std::vector<CommandOption> options;
  std::vector<Uuid> channel_ids;

  static constexpr std::string_view wire_name = "SlashCommand";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{
        field("command", &SlashCommand::command),       field("description", &SlashCommand::description),
        field("usage_hint", &SlashCommand::usage_hint), field("bot_id", &SlashCommand::bot_id),
        defaulted("options", &SlashCommand::options),   defaulted("channel_ids", &SlashCommand::channel_ids)};
  }
  bool operator==(const SlashCommand&) const = default;
};

}  // namespace qm::model
