#pragma once
// Text rules around the peer connection that need no WebRTC stack: which m-line a candidate
// belongs to, whether a remote candidate line is well formed, and how the configured ICE
// servers are written for the stack.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webrtc/peer.hpp"

namespace qm::webrtc {

// The a=mid value of each m-line of an SDP text, in m-line order ("" for an m-line without one).
std::vector<std::string> media_ids(std::string_view sdp);

// The m-line a remote candidate goes to: the one its mid names in `mids`, else its index, else 0.
unsigned candidate_mline(const Candidate& candidate, const std::vector<std::string>& mids);

// The candidate attribute without a leading "a=", checked field by field
// ("candidate:<foundation> <component> udp|tcp <priority> <address> <port> typ <type> ...").
std::expected<std::string, std::string> checked_candidate_line(std::string_view line);

// The ICE servers as the stack takes them: at most one STUN server ("stun://host:port") and each
// TURN URL with the percent-encoded username and credential ("turn://user:pass@host:port?...").
struct StackIceServers {
  std::optional<std::string> stun;
  std::vector<std::string> turn;
  std::size_t dropped_stun = 0;  // further STUN URLs, which the stack cannot take
  std::size_t unusable = 0;      // URLs of a scheme the stack cannot use (stuns:, others)
};
StackIceServers stack_ice_servers(const std::vector<IceServer>& servers);

std::string percent_encode(std::string_view text);

}  // namespace qm::webrtc
