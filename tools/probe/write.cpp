// qm-probe write <Type>: reads one request record from standard input as the interface sends
// it and prints the body (or, for a query, the query string) exactly as it goes to the server.

#include <cstdio>
#include <expected>
#include <string>
#include <string_view>

#include "command.hpp"
#include "model/requests.hpp"
#include "wire/argument.hpp"
#include "wire/json.hpp"
#include "wire/query.hpp"

namespace qm::probe {

namespace {

using Written = std::expected<std::string, qm::wire::Error>;

// The record read from the parsed input, written as its body or, for a query, as the query.
template <class T, bool AsQuery = false>
Written body(qm::wire::Value input) {
  auto record = qm::wire::from_argument<T>(std::move(input));
  if (!record) return std::unexpected(std::move(record.error()));
  if constexpr (AsQuery)
    return qm::wire::query_string(*record);
  else
    return qm::wire::to_json(*record);
}

struct Writable {
  std::string_view name;
  Written (*write)(qm::wire::Value);
};

constexpr Writable kWritable[] = {
    {"LoginRequest", &body<qm::model::LoginRequest>},
    {"SendMessageRequest", &body<qm::model::SendMessageRequest>},
    {"EditMessageRequest", &body<qm::model::EditMessageRequest>},
    {"OpenDmRequest", &body<qm::model::OpenDmRequest>},
    {"MessageListQuery", &body<qm::model::MessageListQuery, true>},
    {"CreateChannelRequest", &body<qm::model::CreateChannelRequest>},
    {"UpdateChannelRequest", &body<qm::model::UpdateChannelRequest>},
    {"CreateRoleRequest", &body<qm::model::CreateRoleRequest>},
    {"UpdateRoleRequest", &body<qm::model::UpdateRoleRequest>},
    {"CreateUserRequest", &body<qm::model::CreateUserRequest>},
    {"UpdateUserRequest", &body<qm::model::UpdateUserRequest>},
    {"CreateBotRequest", &body<qm::model::CreateBotRequest>},
    {"SetUserRolesRequest", &body<qm::model::SetUserRolesRequest>},
    {"CreateWebhookRequest", &body<qm::model::CreateWebhookRequest>},
    {"SetOverwriteRequest", &body<qm::model::SetOverwriteRequest>},
};

}  // namespace

int write_command(std::span<char*> args) {
  if (args.size() != 1) return usage_error("write");
  std::string_view name = args[0];
  const Writable* type = nullptr;
  for (const auto& w : kWritable)
    if (w.name == name) type = &w;
  if (!type) {
    std::fprintf(stderr, "qm-probe: no request record named `%.*s`\n", static_cast<int>(name.size()), name.data());
    return 2;
  }
  std::string input = read_stdin();
  auto parsed = qm::wire::parse_value(input);
  Written out = parsed ? type->write(std::move(*parsed)) : Written(std::unexpected(parsed.error()));
  if (!out) {
    std::printf("ERR %s\n", out.error().text().c_str());
    return 1;
  }
  std::printf("%s\n", out->c_str());
  return 0;
}

}  // namespace qm::probe
