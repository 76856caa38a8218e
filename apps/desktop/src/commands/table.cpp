/*
 * Binds each command name the interface can invoke to the code that carries it out. The dispatch
 * in table.hpp passes this table on together with the invocation, so a body without an entry here
 * cannot be reached by name. Some entries point to handwritten bodies, while others are generated
 * by the rest template straight from an ApiClient method. One small command, the answer to the
 * sign-in's visibility question, is implemented here as well.
 */
#include "commands/table.hpp"

#include "commands/args.hpp"
#include "commands/rest.hpp"

namespace qm::desktop::commands {

// Answers the sign-in's visibility question; null whether or not a question matched.
Outcome choose_login_visibility(Context& ctx, Invocation& inv) {
  // Both arguments are required. The id names the question being answered, so a late answer to an
  // earlier question does not settle the current one.
  auto args = read_args<wire::Uuid, bool>(inv, "id", "invisible");
  if (!args) return rejected_text(args.error());
  auto [id, invisible] = *args;
  ctx.choice.resolve(id, invisible ? api::LoginChoice::Invisible : api::LoginChoice::Online);
  return resolved_null();
}

namespace {

using api::ApiClient;

// The second column holds bodies run as tasks, the third those run on the calling thread; an entry
// fills one and leaves the other null. The names given to rest are the JSON argument keys in the
// order of the method's parameters: edit_message reads channelId, messageId and content, so
// swapping two keys of the same type would compile and send the wrong values. Family::Media keeps
// the voice room commands in the order they were asked, including media_video, which is no task.
constexpr CommandEntry kCommands[] = {
    {"login", &login},
    {"choose_login_visibility", nullptr, &choose_login_visibility},
    {"qr_start", &qr_start},
    {"qr_poll", &qr_poll},
    {"logout", &logout},
    {"last_server_url", &last_server_url},
    {"restore_session", &restore_session},
    {"send_message", &send_message},
    {"delete_message", &delete_message},
    {"send_typing", &send_typing},
    {"edit_message", &rest<&ApiClient::edit_message, "channelId", "messageId", "content">},
    {"list_messages", &rest<&ApiClient::list_messages, "channelId", "before", "after", "around">},
    {"open_dm", &rest<&ApiClient::open_dm, "userId">},
    {"delete_channel", &delete_channel},
    {"delete_role", &delete_role},
    {"delete_webhook", &delete_webhook},
    {"create_channel", &rest<&ApiClient::create_channel, "req">},
    {"update_channel", &rest<&ApiClient::update_channel, "channelId", "req">},
    {"create_role", &rest<&ApiClient::create_role, "req">},
    {"update_role", &rest<&ApiClient::update_role, "roleId", "req">},
    {"set_user_roles", &rest<&ApiClient::set_user_roles, "userId", "roleIds">},
    {"create_user", &rest<&ApiClient::create_user, "req">},
    {"update_user", &rest<&ApiClient::update_user, "userId", "req">},
    {"create_bot", &rest<&ApiClient::create_bot, "req">},
    {"create_webhook", &rest<&ApiClient::create_webhook, "channelId", "name">},
    {"list_webhooks", &rest<&ApiClient::list_webhooks, "channelId">},
    {"voice_join", &rest<&ApiClient::voice_join, "channelId">},
    {"list_overwrites", &rest<&ApiClient::list_overwrites, "channelId">},
    {"set_overwrite", &set_overwrite},
    {"delete_overwrite", &delete_overwrite},
    {"api_call", &api_call},
    {"set_tray_unread", &set_tray_unread},
    {"notification_status", &notification_status},
    {"test_notification", &test_notification},
    {"open_notification_settings", &open_notification_settings},
    {"build_info", nullptr, &build_info},
    {"check_update", &check_update},
    {"install_update", &install_update},
    {"client_config", &client_config},
    {"reconnect_now", &reconnect_now},
    {"download_attachment", &download_attachment},
    {"cancel_transfer", &cancel_transfer},
    {"reveal_download", &reveal_download},
    {"open_download", &open_download},
    {"pick_files", &pick_files},
    {"upload_picked", &upload_picked},
    {"forget_files", &forget_files},
    {"preview_picked", &preview_picked},
    {"preview_document", &preview_document},
    {"begin_paste", &begin_paste},
    {"append_paste", &append_paste},
    {"save_org_export", &save_org_export},
    {"send_files", &send_files},
    {"p2p_shared", &p2p_shared},
    {"p2p_unshare", &p2p_unshare},
    {"p2p_restart", &p2p_restart},
    {"p2p_receive", &p2p_receive},
    {"p2p_cloud_receive", &p2p_cloud_receive},
    {"p2p_cloud_cancel", nullptr, &p2p_cloud_cancel},
    {"p2p_upload", &p2p_upload},
    // what the page asks of its voice room takes effect in the order it asked
    {"media_join", &media_join, nullptr, Family::Media},
    {"media_leave", &media_leave, nullptr, Family::Media},
    {"media_microphone", &media_microphone, nullptr, Family::Media},
    {"media_deafen", &media_deafen, nullptr, Family::Media},
    {"media_volume", &media_volume, nullptr, Family::Media},
    {"media_video", nullptr, &media_video, Family::Media},
    {"media_share", &media_share, nullptr, Family::Media},
    {"media_capture", &media_capture, nullptr, Family::Media},
    {"media_devices", &media_devices},  // a look at the system's devices, in no room's order
};

}  // namespace

// The span refers to a constant array that lasts as long as the program, so callers may keep it.
std::span<const CommandEntry> command_table() { return kCommands; }

}  // namespace qm::desktop::commands
