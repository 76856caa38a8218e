/*
 * Builds the slash-separated contexts that bind a sealed record to its request, a reply's context
 * wrapping that of its request.
 */
#include "protocol/exchange.hpp"

namespace qm::protocol {

static_assert(kRequestContextPrefix.size() == 5 && kRequestContextPrefix.ends_with('/'));
static_assert(kReplyContextPrefix.size() == 6 && kReplyContextPrefix.ends_with('/'));
static_assert(kSealedContentType.size() == 33);

std::string request_context(std::string_view id, std::string_view method, std::string_view target) {
  std::string out;
  // The 2 counts the slashes around the method.
  out.reserve(kRequestContextPrefix.size() + id.size() + method.size() + target.size() + 2);
  out.append(kRequestContextPrefix).append(id).append(1, '/').append(method).append(1, '/').append(target);
  return out;
}

// Status 200 for `vreq/7/GET//a` gives `vresp/200/vreq/7/GET//a`.
std::string reply_context(unsigned status, std::string_view request_context) {
  std::string out(kReplyContextPrefix);
  out.append(std::to_string(status)).append(1, '/').append(request_context);
  return out;
}

}  // namespace qm::protocol
