/*
 * Hands out the session records' wire descriptions from one static constexpr table, so the
 * returned span stays valid for the whole run and callers own nothing.
 */
#include "model/session.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> session_wire_types() {
  static constexpr WireType types[] = {
      wire_type<LoginResponse>("LoginResponse"), wire_type<QrLogin>("QrLogin"),
      wire_type<StoredSession>("StoredSession"), wire_type<VoiceJoinResponse>("VoiceJoinResponse"),
      wire_type<ErrorBody>("ErrorBody"),         wire_type<P2pRelayMode>("P2pRelayMode"),
      wire_type<IceServer>("IceServer"),         wire_type<ClientConfig>("ClientConfig"),
  };
  return types;
}

}  // namespace qm::model
