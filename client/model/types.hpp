#pragma once
// The catalogue of wire types by name, for developer tools and tests that pick a type at
// run time ("User", "Me", "TaskStatus", ...). Each model area lists its own types.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "wire/json.hpp"

namespace qm::model {

struct WireType {
  using Result = std::expected<std::string, wire::Error>;  // the value written back as JSON
  std::string_view name;
  Result (*from_text)(std::string_view);
  Result (*from_bytes)(std::span<const std::uint8_t>);
  Result (*from_held)(wire::Value);
};

namespace detail {
template <class T>
WireType::Result written(std::expected<T, wire::Error> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return wire::to_json(*r);
}
template <class T>
WireType::Result read_text(std::string_view s) {
  return written(wire::from_text<T>(s));
}
template <class T>
WireType::Result read_bytes(std::span<const std::uint8_t> b) {
  return written(wire::from_bytes<T>(b));
}
template <class T>
WireType::Result read_held(wire::Value v) {
  return written(wire::from_held<T>(std::move(v)));
}
}  // namespace detail

template <class T>
constexpr WireType wire_type(std::string_view name) {
  return WireType{name, &detail::read_text<T>, &detail::read_bytes<T>, &detail::read_held<T>};
}

// Every wire type the client reads, across all model areas.
std::span<const WireType> all_wire_types();
const WireType* find_wire_type(std::string_view name);

// The lists of the model areas.
std::span<const WireType> enum_wire_types();
std::span<const WireType> people_wire_types();
std::span<const WireType> members_wire_types();
std::span<const WireType> roles_wire_types();
std::span<const WireType> channels_wire_types();
std::span<const WireType> organisation_wire_types();
std::span<const WireType> voice_wire_types();
std::span<const WireType> commands_wire_types();
std::span<const WireType> webhooks_wire_types();
std::span<const WireType> message_wire_types();
std::span<const WireType> session_wire_types();
std::span<const WireType> work_wire_types();
std::span<const WireType> requests_wire_types();
std::span<const WireType> event_wire_types();

}  // namespace qm::model
