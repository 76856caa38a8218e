#pragma once
// The rich blocks a message shows beside its text. The core keeps every value as it came:
// addresses and the time text are not checked, and the colour has no meaning here.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "wire/codec.hpp"

namespace qm::model {

// One name/value line of an embed.
struct EmbedField {
  std::string name;
  std::string value;
  bool is_inline = false;

  static constexpr std::string_view wire_name = "EmbedField";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("name", &EmbedField::name), field("value", &EmbedField::value),
                      defaulted("inline", &EmbedField::is_inline)};
  }
  bool operator==(const EmbedField&) const = default;
};

// Every field has a default, so an embed is never refused for what it lacks.
struct Embed {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> url;
  std::optional<std::uint32_t> color;
  std::optional<std::string> author_name;
  std::vector<EmbedField> fields;
  std::optional<std::string> footer;
  std::optional<std::string> image_url;
  std::optional<std::string> timestamp;  // text as received, not a parsed time

  static constexpr std::string_view wire_name = "Embed";
  static auto wire_fields() {
    using wire::defaulted;
    return std::tuple{defaulted("title", &Embed::title),
                      defaulted("description", &Embed::description),
                      defaulted("url", &Embed::url),
                      defaulted("color", &Embed::color),
                      defaulted("author_name", &Embed::author_name),
                      defaulted("fields", &Embed::fields),
                      defaulted("footer", &Embed::footer),
                      defaulted("image_url", &Embed::image_url),
                      defaulted("timestamp", &Embed::timestamp)};
  }
  bool operator==(const Embed&) const = default;
};

}  // namespace qm::model
