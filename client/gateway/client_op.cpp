/*
 * Renders an operation as JSON text through the wire writer, then copies those characters
 * unchanged into a byte vector.
 */
#include "gateway/client_op.hpp"

#include <string>

#include "wire/json.hpp"

namespace qm::gateway {

std::vector<std::uint8_t> ClientOp::serialize(const ClientOp& op) {
  std::string text;
  text.reserve(128);
  wire::write(text, op);
  std::vector<std::uint8_t> out;
  out.reserve(std::max<std::size_t>(128, text.size()));
  out.assign(text.begin(), text.end());
  return out;
}

}  // namespace qm::gateway
