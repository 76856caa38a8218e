#include "model/events.hpp"

#include "model/types.hpp"

namespace qm::model {

namespace {

// The records of the field-carrying events read as they are inside their event: an object
// only, with the variant named in the messages.
template <class R>
WireType::Result payload_document(wire::Reader& r) {
  R out{};
  if (!wire::read_struct_object(r, out)) {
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
  if (!wire::read_struct_object(std::move(v), out, err)) return std::unexpected(err);
  return wire::to_json(out);
}

template <class R>
constexpr WireType payload_type(std::string_view name) {
  return WireType{name, &payload_text<R>, &payload_bytes<R>, &payload_held<R>};
}

}  // namespace

std::span<const WireType> event_wire_types() {
  using E = ServerEvent;
  static constexpr WireType types[] = {
      wire_type<ServerEvent>("ServerEvent"),
      wire_type<ReadyPayload>("ReadyPayload"),
      wire_type<RtcSignal>("RtcSignal"),
      payload_type<E::MessageDelete>("MessageDelete"),
      payload_type<E::ChannelRemove>("ChannelRemove"),
      payload_type<E::RoleRemove>("RoleRemove"),
      payload_type<E::PresenceUpdate>("PresenceUpdate"),
      payload_type<E::PresenceDevices>("PresenceDevices"),
      payload_type<E::TypingStart>("TypingStart"),
      payload_type<E::DmCall>("DmCall"),
      payload_type<E::VoiceLeave>("VoiceLeave"),
      payload_type<E::Signal>("Signal"),
      payload_type<E::ReactionUpdate>("ReactionUpdate"),
      payload_type<E::ChannelMemberAdd>("ChannelMemberAdd"),
      payload_type<E::ChannelMemberRemove>("ChannelMemberRemove"),
      payload_type<E::GroupRemove>("GroupRemove"),
      payload_type<E::Notify>("Notify"),
      payload_type<E::DmReceipt>("DmReceipt"),
      payload_type<E::DmHidden>("DmHidden"),
      payload_type<E::ActivityUpdate>("ActivityUpdate"),
      payload_type<E::ThreadUpdate>("ThreadUpdate"),
      payload_type<E::SavedRemove>("SavedRemove"),
      payload_type<E::ScheduledRemove>("ScheduledRemove"),
      payload_type<E::VoiceMove>("VoiceMove"),
      payload_type<E::TaskRemove>("TaskRemove"),
      payload_type<E::ProjectRemove>("ProjectRemove"),
      payload_type<E::GtdReviewed>("GtdReviewed"),
      payload_type<E::AiSuggestionClosed>("AiSuggestionClosed"),
  };
  return types;
}

}  // namespace qm::model
