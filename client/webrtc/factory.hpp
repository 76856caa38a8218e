#pragma once
// The transfer tasks' direct path on this library's peer connection: the factory that the hub
// is made with in builds that have the WebRTC stack.
//
//   auto hub = P2pHub::create(..., qm::webrtc::make_peer_factory(rt));
//
// Completions and channel handlers run on the runtime's threads; the stack's own threads only
// post to them.

#include <memory>

#include "p2p/direct_path.hpp"
#include "runtime/runtime.hpp"

namespace qm::webrtc {

std::shared_ptr<p2p::PeerFactory> make_peer_factory(runtime::Runtime& rt);

}  // namespace qm::webrtc
