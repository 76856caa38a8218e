#pragma once
// The program's own commands, by name, and the bodies that the table names.

#include <span>

#include "commands/context.hpp"
#include "commands/dispatch.hpp"

namespace qm::desktop::commands {

std::span<const CommandEntry> command_table();

// Runs `inv` through the command table; false when no command has its name.
inline bool dispatch(Context& ctx, Invocation inv) { return dispatch(command_table(), ctx, ctx.rt, std::move(inv)); }

// Bodies run as tasks.
runtime::Task<Outcome> delete_channel(Context&, Invocation&);
runtime::Task<Outcome> delete_role(Context&, Invocation&);
runtime::Task<Outcome> delete_webhook(Context&, Invocation&);
runtime::Task<Outcome> set_overwrite(Context&, Invocation&);
runtime::Task<Outcome> delete_overwrite(Context&, Invocation&);
runtime::Task<Outcome> api_call(Context&, Invocation&);
runtime::Task<Outcome> set_tray_unread(Context&, Invocation&);
runtime::Task<Outcome> notification_status(Context&, Invocation&);
runtime::Task<Outcome> test_notification(Context&, Invocation&);
runtime::Task<Outcome> open_notification_settings(Context&, Invocation&);
runtime::Task<Outcome> check_update(Context&, Invocation&);
runtime::Task<Outcome> install_update(Context&, Invocation&);
runtime::Task<Outcome> login(Context&, Invocation&);
runtime::Task<Outcome> qr_start(Context&, Invocation&);
runtime::Task<Outcome> qr_poll(Context&, Invocation&);
runtime::Task<Outcome> logout(Context&, Invocation&);
runtime::Task<Outcome> last_server_url(Context&, Invocation&);
runtime::Task<Outcome> restore_session(Context&, Invocation&);
runtime::Task<Outcome> send_message(Context&, Invocation&);
runtime::Task<Outcome> delete_message(Context&, Invocation&);
runtime::Task<Outcome> send_typing(Context&, Invocation&);
runtime::Task<Outcome> client_config(Context&, Invocation&);
runtime::Task<Outcome> reconnect_now(Context&, Invocation&);
runtime::Task<Outcome> download_attachment(Context&, Invocation&);
runtime::Task<Outcome> cancel_transfer(Context&, Invocation&);
runtime::Task<Outcome> reveal_download(Context&, Invocation&);
runtime::Task<Outcome> open_download(Context&, Invocation&);
runtime::Task<Outcome> pick_files(Context&, Invocation&);
runtime::Task<Outcome> upload_picked(Context&, Invocation&);
runtime::Task<Outcome> forget_files(Context&, Invocation&);
runtime::Task<Outcome> preview_picked(Context&, Invocation&);
runtime::Task<Outcome> preview_document(Context&, Invocation&);
runtime::Task<Outcome> begin_paste(Context&, Invocation&);
runtime::Task<Outcome> append_paste(Context&, Invocation&);
runtime::Task<Outcome> save_org_export(Context&, Invocation&);
runtime::Task<Outcome> send_files(Context&, Invocation&);
runtime::Task<Outcome> p2p_shared(Context&, Invocation&);
runtime::Task<Outcome> p2p_unshare(Context&, Invocation&);
runtime::Task<Outcome> p2p_restart(Context&, Invocation&);
runtime::Task<Outcome> p2p_receive(Context&, Invocation&);
runtime::Task<Outcome> p2p_cloud_receive(Context&, Invocation&);
runtime::Task<Outcome> p2p_upload(Context&, Invocation&);
runtime::Task<Outcome> media_join(Context&, Invocation&);
runtime::Task<Outcome> media_leave(Context&, Invocation&);
runtime::Task<Outcome> media_microphone(Context&, Invocation&);
runtime::Task<Outcome> media_deafen(Context&, Invocation&);
runtime::Task<Outcome> media_volume(Context&, Invocation&);
Outcome media_video(Context&, Invocation&);
runtime::Task<Outcome> media_share(Context&, Invocation&);
runtime::Task<Outcome> media_capture(Context&, Invocation&);
runtime::Task<Outcome> media_devices(Context&, Invocation&);

// Every sign-in ends here: stores or clears the automatic login, starts the session and puts
// it in place of the one held; answers {"server_url","me"}. A failed save undoes the sign-in
// on the server and leaves the held session as it was.
runtime::Task<Outcome> finish_login(Context&, api::ApiClient client, std::string token, model::Me me, bool auto_login);
// Run on the calling thread.
Outcome choose_login_visibility(Context&, Invocation&);
Outcome build_info(Context&, Invocation&);
Outcome p2p_cloud_cancel(Context&, Invocation&);

}  // namespace qm::desktop::commands
