/*
 * Lists the request records, the message page query among them, as wire type entries. The list is
 * kept by hand, so a new record in the header appears in the span only once it is added here.
 */
#include "model/requests.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> requests_wire_types() {
  // Each name repeats the record's own wire_name, so change both together. The span only points at
  // these entries, hence the static storage.
  static constexpr WireType types[] = {
      wire_type<LoginRequest>("LoginRequest"),
      wire_type<SendMessageRequest>("SendMessageRequest"),
      wire_type<EditMessageRequest>("EditMessageRequest"),
      wire_type<RestartTarget>("RestartTarget"),
      wire_type<OpenDmRequest>("OpenDmRequest"),
      wire_type<MessageListQuery>("MessageListQuery"),
      wire_type<CreateChannelRequest>("CreateChannelRequest"),
      wire_type<UpdateChannelRequest>("UpdateChannelRequest"),
      wire_type<CreateRoleRequest>("CreateRoleRequest"),
      wire_type<UpdateRoleRequest>("UpdateRoleRequest"),
      wire_type<CreateUserRequest>("CreateUserRequest"),
      wire_type<UpdateUserRequest>("UpdateUserRequest"),
      wire_type<CreateBotRequest>("CreateBotRequest"),
      wire_type<SetUserRolesRequest>("SetUserRolesRequest"),
      wire_type<CreateWebhookRequest>("CreateWebhookRequest"),
      wire_type<SetOverwriteRequest>("SetOverwriteRequest"),
  };
  return types;
}

}  // namespace qm::model
