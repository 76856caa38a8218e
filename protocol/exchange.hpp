#pragma once
// The names and contexts of a sealed HTTP exchange, shared by the client and every server
// that speaks it. A request is sealed under
//   "vreq/" id "/" METHOD "/" target
// and its reply under
//   "vresp/" status "/" request-context
// so that a record fits exactly one request, one reply to it, and one status.

#include <string>
#include <string_view>

namespace qm::protocol {

inline constexpr std::string_view kSealHeader = "x-vantrel-seal";
inline constexpr std::string_view kEmptyHeader = "x-vantrel-empty";
inline constexpr std::string_view kSealedContentType = "application/vnd.vantrel.sealed-v1";
inline constexpr std::string_view kRequestContextPrefix = "vreq/";
inline constexpr std::string_view kReplyContextPrefix = "vresp/";

// `target` is the request address from its path on: path and query as sent.
std::string request_context(std::string_view id, std::string_view method, std::string_view target);
std::string reply_context(unsigned status, std::string_view request_context);

}  // namespace qm::protocol
