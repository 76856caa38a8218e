/*
 * Instantiates the generic argument reader for Attachment, passing its error through unchanged.
 */
#include "model/attachment.hpp"

#include "wire/argument.hpp"

namespace qm::model {

std::expected<Attachment, wire::Error> attachment_from_argument(wire::Value v) {
  return wire::from_argument<Attachment>(std::move(v));
}

}  // namespace qm::model
