#pragma once
// Webhooks of a channel and the reply to creating a bot. A webhook's address and a bot's
// token are held as Secret; these records have no stream output.

#include <optional>
#include <string>
#include <tuple>

#include "model/people.hpp"
#include "model/secret.hpp"
#include "wire/codec.hpp"

namespace qm::model {

using wire::Timestamp;

struct Webhook {
  Uuid id;
  Uuid channel_id;
  std::string name;
  std::optional<std::string> avatar_url;
  std::optional<Uuid> created_by;
  Timestamp created_at;
  std::optional<Secret> url;
  bool pending_url = false;

  static constexpr std::string_view wire_name = "Webhook";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("id", &Webhook::id),
                      field("channel_id", &Webhook::channel_id),
                      field("name", &Webhook::name),
                      field("avatar_url", &Webhook::avatar_url),
                      field("created_by", &Webhook::created_by),
                      field("created_at", &Webhook::created_at),
                      field("url", &Webhook::url),
                      defaulted("pending_url", &Webhook::pending_url)};
  }
  bool operator==(const Webhook&) const = default;
};

struct CreateBotResponse {
  User user;
  Secret token;

  static constexpr std::string_view wire_name = "CreateBotResponse";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("user", &CreateBotResponse::user), field("token", &CreateBotResponse::token)};
  }
  bool operator==(const CreateBotResponse&) const = default;
};

}  // namespace qm::model
