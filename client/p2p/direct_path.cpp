/*
 * Fills in for a WebRTC stack with a factory whose every attempt returns an error text, so its
 * callbacks never run.
 */
#include "p2p/direct_path.hpp"

namespace qm::p2p {

namespace {

class UnavailableFactory final : public PeerFactory {
 public:
  RtcResult<std::shared_ptr<PeerConnection>> make(const PeerSettings&, PeerCallbacks) override {
    return std::unexpected("no WebRTC stack in this build");
  }
};

}  // namespace

std::shared_ptr<PeerFactory> unavailable_peer_factory() { return std::make_shared<UnavailableFactory>(); }

}  // namespace qm::p2p
