/*
 * Turns a held argument value into a P2pFile through wire's record reader.
 */
#include "model/offer.hpp"

#include "wire/argument.hpp"

namespace qm::model {

std::expected<P2pFile, wire::Error> p2p_file_from_argument(wire::Value v) {
  return wire::from_argument<P2pFile>(std::move(v));
}

}  // namespace qm::model
