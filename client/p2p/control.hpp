/*
 * Models the messages as one variant of small structs. Control gives the codec the tag key and the
 * tag texts, and each struct lists the fields of its own message. Tag and alternative are joined
 * by position alone, so both lists must keep the same order.
 */
#pragma once
// The control messages the two sides of a transfer exchange beside the file's bytes: compact
// JSON tagged by "type", the tag first.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "wire/codec.hpp"
#include "wire/error.hpp"
#include "wire/union.hpp"
#include "wire/variants.hpp"

namespace qm::p2p {

namespace control {

struct Header {
  std::string filename;
  std::uint64_t size = 0;
  bool progress = false;  // the receiver reports its progress back
  // Names the type, not the tag: the tag text "header" comes from Control::wire_variants.
  static constexpr std::string_view wire_name = "struct variant Control::Header";
  static auto wire_fields() {
    return std::tuple{wire::field("filename", &Header::filename), wire::field("size", &Header::size),
                      wire::defaulted("progress", &Header::progress)};
  }
  bool operator==(const Header&) const = default;
};

struct Progress {
  // The same unsigned 64-bit type as Header::size, so the two compare without conversion.
  std::uint64_t bytes = 0;
  static constexpr std::string_view wire_name = "struct variant Control::Progress";
  static auto wire_fields() { return std::tuple{wire::field("bytes", &Progress::bytes)}; }
  bool operator==(const Progress&) const = default;
};

struct Done {
  std::string sha256;  // 64 lower-case hexadecimal digits
  static constexpr std::string_view wire_name = "struct variant Control::Done";
  static auto wire_fields() { return std::tuple{wire::field("sha256", &Done::sha256)}; }
  bool operator==(const Done&) const = default;
};

struct Error {
  std::string message;
  static constexpr std::string_view wire_name = "struct variant Control::Error";
  static auto wire_fields() { return std::tuple{wire::field("message", &Error::message)}; }
  bool operator==(const Error&) const = default;
};

}  // namespace control

struct Control {
  using Header = control::Header;
  using Progress = control::Progress;
  using Done = control::Done;
  using Ok = wire::Unit<"unit variant Control::Ok">;
  using Error = control::Error;

  // A default-made Control holds the first alternative, a Header with an empty filename and size
  // 0.
  std::variant<Header, Progress, Done, Ok, Error> value;

  static constexpr std::string_view wire_name = "Control";
  static constexpr std::string_view wire_tag = "type";
  // Entry i is the tag of alternative i: "done" is at index 2, as Done is in the variant, so
  // variant_from_str("done") gives 2. A new message goes in at the same place in both lists, and
  // the array size grows with it.
  static constexpr std::array<std::string_view, 5> wire_variants{"header", "progress", "done", "ok", "error"};
  bool operator==(const Control&) const = default;

  std::string serialize() const;
  // A failed read comes back as the wire::Error, so test the result before using the Control.
  static std::expected<Control, wire::Error> deserialize_json_bytes(std::span<const std::uint8_t> bytes);
  // The variant's position for a tag text, or -1.
  static int variant_from_str(std::string_view tag);
};

}  // namespace qm::p2p
