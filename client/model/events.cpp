#include "model/events.hpp"

#include "model/types.hpp"

namespace qm::model {

namespace {

// The records of the field-carrying events read as they are inside their event: an object
// only, with the variant named in the messages.
template <class R>
const std::string& payload_expected() {
  return wire::variant_expected<ServerEvent, R>("struct variant ");
}

template <class R>
WireType::Result payload_document(wire::Reader& r) {
  R out{};
  if (!wire::read_struct_object(r, out, payload_expected<R>())) {
    r.fix_position();
    return std::unexpected(r.take_error());
  }
  if (!r.end()) return std::unexpected(r.take_error());
  return wire::to_json(out);
}

template <class R>
WireType::Result payload_text(std::string_view s) {
  wire::Reader r(s);
  return payload_document<R>(r);
}
template <class R>
WireType::Result payload_bytes(std::span<const std::uint8_t> b) {
  wire::Reader r(b);
  return payload_document<R>(r);
}
template <class R>
WireType::Result payload_held(wire::Value v) {
  R out{};
  wire::Error err;
  if (!wire::read_struct_object(std::move(v), out, payload_expected<R>(), err)) return std::unexpected(err);
  return wire::to_json(out);
}

template <class R>
constexpr WireType payload_type() {
  return WireType{R::wire_name, &payload_text<R>, &payload_bytes<R>, &payload_held<R>};
}

}  // namespace

std::span<const WireType> event_wire_types() {
  using E = ServerEvent;
  static constexpr WireType types[] = {
      wire_type<ServerEvent>("ServerEvent"),
      wire_type<ReadyPayload>("ReadyPayload"),
      wire_type<RtcSignal>("RtcSignal"),
      payload_type<E::MessageDelete>(),
      payload_type<E::ChannelRemove>(),
      payload_type<E::RoleRemove>(),
      payload_type<E::PresenceUpdate>(),
      payload_type<E::PresenceDevices>(),
      payload_type<E::TypingStart>(),
      payload_type<E::DmCall>(),
      payload_type<E::VoiceLeave>(),
      payload_type<E::Signal>(),
      payload_type<E::ReactionUpdate>(),
      payload_type<E::ChannelMemberAdd>(),
      payload_type<E::ChannelMemberRemove>(),
      payload_type<E::GroupRemove>(),
      payload_type<E::Notify>(),
      payload_type<E::DmReceipt>(),
      payload_type<E::DmHidden>(),
      payload_type<E::ActivityUpdate>(),
      payload_type<E::ThreadUpdate>(),
      payload_type<E::SavedRemove>(),
      payload_type<E::ScheduledRemove>(),
      payload_type<E::VoiceMove>(),
      payload_type<E::TaskRemove>(),
      payload_type<E::ProjectRemove>(),
      payload_type<E::GtdReviewed>(),
      payload_type<E::AiSuggestionClosed>(),
  };
  return types;
}

}  // namespace qm::model
