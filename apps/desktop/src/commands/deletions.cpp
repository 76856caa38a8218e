// Deleting channels, roles and webhooks, and writing a channel's permission overwrites.
// Each is one sealed call whose reply bytes are dropped; success answers null.

#include "commands/args.hpp"
#include "commands/rest.hpp"
#include "commands/table.hpp"

namespace qm::desktop::commands {

using api::ApiClient;
using wire::Uuid;

namespace {

// Shared body of the three id-only deletions. The id is appended directly, so prefix must end in a
// slash. The coroutine frame copies the views but not their text, so key and prefix must outlive
// the task; the callers pass literals.
runtime::Task<Outcome> delete_resource(Context& ctx, Invocation& inv, std::string_view key, std::string_view prefix) {
  auto args = read_args<Uuid>(inv, key);
  if (!args) co_return rejected_text(args.error());
  std::string path(prefix);
  std::get<0>(*args).append_to(path);
  // path is captured by value, so the closure owns its text wherever rest_call runs it.
  auto call = [path](const ApiClient& c) { return c.call_sealed_raw(path); };
  co_return co_await rest_call(ctx, std::move(call));
}

// "/channels/<channel>/overwrites/<kind>/<target>"
std::string overwrite_path(const Uuid& channel, model::OverwriteKind kind, const Uuid& target) {
  std::string path = "/channels/";
  channel.append_to(path);
  path.append("/overwrites/").append(wire::enum_name(kind)).append("/");
  target.append_to(path);
  return path;
}

}  // namespace

// Not a coroutine itself: it hands back delete_resource's task, so ctx and inv must live until
// that task ends.
runtime::Task<Outcome> delete_channel(Context& ctx, Invocation& inv) {
  return delete_resource(ctx, inv, "channelId", "/channels/");
}

runtime::Task<Outcome> delete_role(Context& ctx, Invocation& inv) {
  return delete_resource(ctx, inv, "roleId", "/roles/");
}

runtime::Task<Outcome> delete_webhook(Context& ctx, Invocation& inv) {
  return delete_resource(ctx, inv, "webhookId", "/webhooks/");
}

runtime::Task<Outcome> set_overwrite(Context& ctx, Invocation& inv) {
  // Types and keys pair up by position. Swapping "channelId" and "targetId" would still compile,
  // since both are Uuid.
  auto args = read_args<Uuid, model::OverwriteKind, Uuid, std::uint64_t, std::uint64_t>(inv, "channelId", "kind",
                                                                                        "targetId", "allow", "deny");
  if (!args) co_return rejected_text(args.error());
  auto [channel, kind, target, allow, deny] = *args;
  std::string path = overwrite_path(channel, kind, target);
  // Filled by position: allow and deny share one type, so a swapped order would compile and grant
  // what should be denied.
  model::SetOverwriteRequest body{allow, deny};
  auto call = [path, body](const ApiClient& c) {
    return c.send_sealed_bytes(ApiClient::with_json(c.request("PUT", path), body));
  };
  co_return co_await rest_call(ctx, std::move(call));
}

runtime::Task<Outcome> delete_overwrite(Context& ctx, Invocation& inv) {
  auto args = read_args<Uuid, model::OverwriteKind, Uuid>(inv, "channelId", "kind", "targetId");
  if (!args) co_return rejected_text(args.error());
  auto [channel, kind, target] = *args;
  // The path is built while the closure is made, so the closure keeps only the finished string.
  auto call = [path = overwrite_path(channel, kind, target)](const ApiClient& c) { return c.call_sealed_raw(path); };
  co_return co_await rest_call(ctx, std::move(call));
}

}  // namespace qm::desktop::commands
