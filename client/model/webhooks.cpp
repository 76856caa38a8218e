/*
 * Offers the webhook and bot-reply records to the catalogue, from a constant table that outlives
 * the call.
 */
#include "model/webhooks.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> webhooks_wire_types() {
  static constexpr WireType types[] = {wire_type<Webhook>("Webhook"),
                                       wire_type<CreateBotResponse>("CreateBotResponse")};
  return types;
}

}  // namespace qm::model
