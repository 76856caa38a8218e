// The commands of file sharing: sending picked files as attachments or as direct shares, the
// user's own shares (list, withdraw, offer again, upload to the server's storage) and
// receiving a shared file.

#include <algorithm>

#include "commands/args.hpp"
#include "commands/table.hpp"
#include "files/upload.hpp"
#include "model/requests.hpp"
#include "p2p/cloud.hpp"
#include "p2p/cloud_owner.hpp"
#include "p2p/offers.hpp"
#include "p2p/receive_file.hpp"
#include "wire/random.hpp"

namespace qm::desktop::commands {

namespace {

namespace fs = std::filesystem;
using api::ApiClient;
using wire::Uuid;

constexpr std::string_view kNothingToSend = "보낼 파일이 없습니다";
constexpr std::string_view kNotRestartable = "내가 공유 중지한 파일만 재시작할 수 있습니다.";
constexpr std::string_view kUnreadable = "파일을 읽을 수 없습니다.";
constexpr std::string_view kNotTheOriginal = "기존 파일과 이름 및 크기가 같은 원본을 선택해 주세요.";

// What a command keeps of the session between its waits. The configuration holder is the
// session's identity: a later session has another one.
struct Held {
  // A copy, so requests can be made after the session lock is released.
  ApiClient client;
  // Sharing ownership keeps the hub alive after its session has ended, so a share added before a
  // wait can still be removed after it.
  std::shared_ptr<p2p::P2pHub> hub;  // none in a session of the client alone
  Uuid user;
  // Holding the pointer also keeps its address from being reused, so comparing it later cannot
  // mistake a new session for this one.
  std::shared_ptr<shell::ConfigHolder> identity;
};

// The lock lasts just for the copying, so the caller can wait on uploads and requests without
// holding up other users of the session. None means signed out. The hub may still be null in the
// result; same_session is what rules that out.
runtime::Task<std::optional<Held>> held_session(shell::AppState& state) {
  auto slot = co_await state.lock_session();
  if (!*slot) co_return std::nullopt;
  const shell::Session& s = **slot;
  co_return Held{s.client, s.hub, s.user_id, s.config};
}

// Compares the holders by address, not by content: signing out and in again as the same user
// counts as another session. The answer holds while the caller keeps the slot locked. A session
// without a hub fails too, because the callers go on to use the hub.
bool same_session(const shell::AppState::Slot& slot, const Held& held) {
  return *slot && (*slot)->hub && (*slot)->config == held.identity;
}

// Rewrites the user's offers file from the hub; failures are logged by the writer.
runtime::Task<> persist(Context& ctx, const std::shared_ptr<p2p::P2pHub>& hub, Uuid user) {
  // Without a storage folder there is nowhere to write, and the offers then live in the hub's
  // memory alone.
  const auto& folder = ctx.state.store().folder();
  if (!folder) co_return;
  // The captures are references into this suspended coroutine and its caller, so persist must be
  // awaited while the caller's hub pointer still exists.
  auto write = [&folder, &hub, user] { return sharing::persist_offers(*folder, user, *hub); };
  (void)co_await ctx.rt.blocking(write);
}

runtime::Task<std::expected<model::Message, api::ClientError>> post_message(Context& ctx, const ApiClient& client,
                                                                            Uuid channel,
                                                                            const model::SendMessageRequest& body) {
  // Client and body are borrowed, not copied, by the blocking call; both must outlive the wait,
  // which they do when the caller awaits this directly.
  auto call = [&client, channel, &body] { return client.send_message(channel, body); };
  co_return co_await ctx.rt.blocking(call);
}

// The attachment ids of `tokens` uploaded to the channel, or the file error to answer.
runtime::Task<std::expected<std::vector<Uuid>, CommandError>> upload_tokens(Context& ctx, const ApiClient& client,
                                                                            Uuid channel,
                                                                            std::vector<files::PickedFile> picked) {
  auto ids = co_await files::upload_picked_files(ctx.rt, ctx.state.files(), ctx.state.sinks(), client, channel,
                                                 std::move(picked));
  // Upload failures become file errors here, while a failed post is turned by the callers into a
  // client error, so the interface can tell the two apart.
  if (!ids) co_return std::unexpected(CommandError::file(std::move(ids.error())));
  co_return std::move(*ids);
}

// The share of a picked file under its resolved path, remembering where it was offered and
// how the file looked then; without that memory when the file cannot be read any more (it is
// then offered as it was picked, and a request for it is refused when it comes).
model::SharedFile share_of(const files::PickedFile& file, const model::SendMessageRequest& body, Uuid channel) {
  std::error_code ec;
  // Resolving links and relative parts fixes the share to one real file: a link picked as
  // /home/u/report.pdf that leads to /data/report.pdf is shared as the latter, and moving the link
  // later changes nothing. The error code form reports a missing file without throwing.
  fs::path path = fs::canonical(file.path, ec);
  if (ec) return {file.path, file.name, file.size, std::nullopt};
  model::SharedFile share{path, file.name, file.size, std::nullopt};
  // If the modification time cannot be read, the upload target stays empty. The file is still
  // shared, but reusable will refuse it and a restart will ask for the original.
  if (auto modified = sharing::modified_time(path))
    share.upload = model::UploadTarget{channel, body.thread_id, body.also_in_channel, *modified};
  return share;
}

}  // namespace

runtime::Task<Outcome> send_files(Context& ctx, Invocation& inv) {
  auto args = read_args<Uuid, std::vector<Uuid>, std::optional<std::vector<Uuid>>, files::SendMode, std::string,
                        std::optional<Uuid>, std::optional<Uuid>, std::optional<bool>>(
      inv, "channelId", "tokens", "imageTokens", "mode", "content", "replyTo", "threadId", "alsoInChannel");
  if (!args) co_return rejected_text(args.error());
  auto& [channel, tokens, image_tokens, mode, content, reply_to, thread_id, also] = *args;
  files::FileHub& files = ctx.state.files();
  // The tokens are looked up before the session, so an unknown token is reported as a file error
  // even when signed out.
  auto picked = files.get_picked(tokens);
  if (!picked) co_return rejected(CommandError::file(std::move(picked.error())));
  if (picked->empty()) co_return rejected(CommandError::file(std::string(kNothingToSend)));
  auto held = co_await held_session(ctx.state);
  if (!held) co_return rejected(CommandError::unauthorized());
  // The fields are set by position and must follow the order of SendMessageRequest. The attachment
  // ids and the offers are filled in below; an absent alsoInChannel counts as false.
  model::SendMessageRequest body{std::move(content), {}, reply_to, {}, {}, thread_id, also.value_or(false), {}};

  if (mode == files::SendMode::Server) {
    // Server mode: the files are uploaded first because the message refers to them by attachment
    // id. The image tokens play no part here. The tokens are forgotten once the message is
    // accepted; each earlier return skips that step.
    auto ids = co_await upload_tokens(ctx, held->client, channel, std::move(*picked));
    if (!ids) co_return rejected(ids.error());
    body.attachment_ids = std::move(*ids);
    auto sent = co_await post_message(ctx, held->client, channel, body);
    if (!sent) co_return rejected(CommandError::from_client_error(sent.error()));
    files.forget_picked(tokens);
    co_return resolved(*sent);
  }

  // Direct mode: the image tokens are still uploaded as attachments and travel in the same message
  // as the offers. This happens before any share is registered, so a failed upload leaves nothing
  // to undo in the hub.
  std::vector<Uuid> images = image_tokens.value_or(std::vector<Uuid>{});
  if (!images.empty()) {
    auto image_files = files.get_picked(images);
    if (!image_files) co_return rejected(CommandError::file(std::move(image_files.error())));
    auto ids = co_await upload_tokens(ctx, held->client, channel, std::move(*image_files));
    if (!ids) co_return rejected(ids.error());
    body.attachment_ids = std::move(*ids);
  }
  {
    // The shares go to the session the command started in, or nowhere.
    auto slot = co_await ctx.state.lock_session();
    // The uploads may have taken long enough for a sign-out or a new sign-in. A session without a
    // hub also ends here, before held->hub is used.
    if (!same_session(slot, *held)) co_return rejected(CommandError::unauthorized());
  }
  std::vector<std::pair<Uuid, model::SharedFile>> shares;
  for (const auto& file : *picked) {
    // One fresh id ties the entry in the message to the share in the hub. The message carries
    // name, type and size; the local path stays in the share.
    Uuid offer = wire::new_uuid_v4();
    body.p2p_files.push_back(model::P2pFile{offer, file.name, file.content_type, file.size, false, std::nullopt});
    shares.emplace_back(offer, share_of(file, body, channel));
  }
  // Registered before the message is posted, so a recipient who asks for the file at once finds
  // the offer in place.
  for (auto& [offer, share] : shares) held->hub->add_share(offer, std::move(share));
  auto sent = co_await post_message(ctx, held->client, channel, body);
  if (!sent) {
    // The message does not exist, so its offers are taken back; otherwise the hub would go on
    // sharing files that nobody was told of.
    for (const auto& f : body.p2p_files) held->hub->remove_share(f.offer_id);
    co_return rejected(CommandError::from_client_error(sent.error()));
  }
  // Written after the post succeeded, so the offers rolled back above are not saved by this
  // command.
  co_await persist(ctx, held->hub, held->user);
  // A shared paste's file stays where the share points.
  files.pastes.release_for_sending(tokens);
  files.forget_picked(images);
  files.forget_picked(tokens);
  co_return resolved(*sent);
}

runtime::Task<Outcome> p2p_shared(Context& ctx, Invocation&) {
  std::vector<std::string> ids;
  {
    // Being signed out, or having no hub, is answered with an empty list and not with an error.
    auto slot = co_await ctx.state.lock_session();
    if (*slot && (*slot)->hub)
      for (const auto& [id, share] : (*slot)->hub->list_shares()) ids.push_back(id.to_string());
  }
  co_return resolved(ids);
}

runtime::Task<Outcome> p2p_unshare(Context& ctx, Invocation& inv) {
  auto offer = Args(inv).required<Uuid>("offerId");
  if (!offer) co_return rejected_text(offer.error());
  std::optional<ApiClient> client;
  {
    // The share leaves the hub before the server is told, so the file stops being offered here
    // even if the request then fails. The lock covers the removal, the memory of it and the saved
    // file, and is released before the network call.
    auto slot = co_await ctx.state.lock_session();
    if (!*slot || !(*slot)->hub) co_return rejected(CommandError::unauthorized());
    shell::Session& s = **slot;
    // An offer the hub does not know is no error: the server is still asked below, so repeating
    // the command after a failed request can finish the withdrawal.
    if (auto share = s.hub->remove_share(*offer)) {
      s.withdrawn_shares.emplace_front(*offer, std::move(*share));
      // The newest withdrawal stands first, so shrinking the list drops the oldest. With a limit
      // of 3, withdrawing A, B, C and then D leaves D, C, B. A dropped share can still be
      // restarted, but through the file dialog.
      if (s.withdrawn_shares.size() > shell::kWithdrawnKept) s.withdrawn_shares.resize(shell::kWithdrawnKept);
    }
    co_await persist(ctx, s.hub, s.user_id);
    client = s.client;
  }
  auto call = [&client, id = *offer] { return client->p2p_offer_call(id); };
  auto deleted = co_await ctx.rt.blocking(call);
  if (!deleted) {
    const auto* api = std::get_if<api::ClientError::Api>(&deleted.error().kind);
    // 404 means that the server no longer has the offer, which is the wanted end. Any other
    // failure is reported, though the share stays withdrawn on this side.
    if (!api || api->status != 404) co_return rejected(CommandError::from_client_error(deleted.error()));
  }
  co_return resolved_null();
}

namespace {

// The remembered share may be offered again as it is: same place, same name and size, and
// the file untouched since it was shared.
bool reusable(const model::SharedFile& share, const model::RestartTarget& t) {
  // No upload target means that share_of could not record how the file looked, so there is nothing
  // to compare with.
  if (!share.upload) return false;
  const auto& up = *share.upload;
  // The remembered target must be the place of the restart: a file shared in a thread is not
  // reused for an offer made directly in the channel.
  if (up.channel_id != t.channel_id || up.thread_id != t.thread_id || up.also_in_channel != t.also_in_channel)
    return false;
  if (share.filename != t.file.filename || share.size != t.file.size) return false;
  // An unreadable modification time yields none, which never equals the recorded time, so a
  // failure here counts as changed.
  return sharing::still_there(share) && sharing::modified_time(share.path) == up.modified;
}

// The user's choice of the original file, checked against the offer: the share to register,
// none when the dialog was closed, or the error to answer.
runtime::Task<std::expected<std::optional<model::SharedFile>, CommandError>> choose_original(
    Context& ctx, const model::RestartTarget& t) {
  // Stays empty without a desktop shell, which the caller then sees just like a closed dialog.
  std::vector<fs::path> chosen;
  if (ctx.file_shell)
    chosen = co_await ctx.rt.lasting([shell = ctx.file_shell, title = "원본 파일 선택 · " + t.file.filename] {
      return shell->pick_files(files::OpenDialog{title, false});
    });
  if (chosen.empty()) co_return std::optional<model::SharedFile>{};
  const fs::path& path = chosen.front();
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec) co_return std::unexpected(CommandError::file(std::string(kUnreadable)));
  // Anything but a regular file gets size 0 and is refused by the next test whatever the offer's
  // size, so an empty original is still accepted as long as it is a real file. A failure of
  // file_size is caught there through ec.
  auto size = fs::is_regular_file(status) ? fs::file_size(path, ec) : 0;
  // Both name and size must match the offer, since the new offer repeats them: for report.pdf of
  // 1200 bytes, a copy named report (1).pdf is refused even at 1200 bytes.
  if (!fs::is_regular_file(status) || ec || size != t.file.size || path.filename().string() != t.file.filename)
    co_return std::unexpected(CommandError::file(std::string(kNotTheOriginal)));
  auto modified = sharing::modified_time(path);
  // Unlike share_of, this insists on the time, so a share from here carries an upload target and
  // can be reused after a later withdrawal.
  if (!modified) co_return std::unexpected(CommandError::file(std::string(kUnreadable)));
  co_return model::SharedFile{path, t.file.filename, t.file.size,
                              model::UploadTarget{t.channel_id, t.thread_id, t.also_in_channel, *modified}};
}

// What the server is told of an offer made again under a new id.
struct RestartNotice {
  Uuid channel_id;
  Uuid message_id;
  // The old id is not a field here; it travels in the request path.
  Uuid new_offer_id;
  std::string filename;
  std::uint64_t size = 0;
  static constexpr std::string_view wire_name = "RestartNotice";
  static auto wire_fields() {
    using wire::field;
    // A field reaches the server under the name given here, so a new member must be listed too.
    return std::tuple{field("channel_id", &RestartNotice::channel_id), field("message_id", &RestartNotice::message_id),
                      field("new_offer_id", &RestartNotice::new_offer_id), field("filename", &RestartNotice::filename),
                      field("size", &RestartNotice::size)};
  }
};

}  // namespace

runtime::Task<Outcome> p2p_restart(Context& ctx, Invocation& inv) {
  auto target = Args(inv).required<model::RestartTarget>("target");
  if (!target) co_return rejected_text(target.error());
  const model::RestartTarget& t = *target;
  const Uuid old_id = t.file.offer_id;
  std::optional<Held> held;
  std::optional<model::SharedFile> remembered;
  {
    auto slot = co_await ctx.state.lock_session();
    if (!*slot || !(*slot)->hub) co_return rejected(CommandError::unauthorized());
    const shell::Session& s = **slot;
    // Three conditions must hold: the offer is marked withdrawn, it belongs to this user, and the
    // hub is not still sharing it. The last keeps one offer from running under two ids.
    if (!t.file.withdrawn || t.owner_id != s.user_id || s.hub->has_share(old_id))
      co_return rejected(CommandError::file(std::string(kNotRestartable)));
    auto it = std::ranges::find(s.withdrawn_shares, old_id, &shell::WithdrawnShares::value_type::first);
    // Copied, not moved out: the entry must survive a closed dialog or a failed request so that
    // the restart can be tried again.
    if (it != s.withdrawn_shares.end()) remembered = it->second;
    held = Held{s.client, s.hub, s.user_id, s.config};
  }
  std::optional<model::SharedFile> share;
  // An unchanged file is offered again without a question; in any other case the user picks the
  // original.
  if (remembered && reusable(*remembered, t)) {
    share = std::move(remembered);
  } else {
    auto chosen = co_await choose_original(ctx, t);
    if (!chosen) co_return rejected(chosen.error());
    // Closing the dialog is a choice, not a failure: the answer is null and nothing has changed.
    if (!*chosen) co_return resolved_null();
    share = std::move(**chosen);
  }
  // The server's configuration decides how the restart is announced. It is fetched before the
  // share is registered, so a failure here needs no rollback.
  auto config_call = [&client = held->client] { return client.client_config(); };
  auto config = co_await ctx.rt.blocking(config_call);
  if (!config) co_return rejected(CommandError::from_client_error(config.error()));
  const Uuid new_id = wire::new_uuid_v4();
  {
    auto slot = co_await ctx.state.lock_session();
    // The dialog can stay open for any length of time, so the session is checked again before the
    // share goes into its hub. As in send_files, the share is registered before anyone learns the
    // new id.
    if (!same_session(slot, *held)) co_return rejected(CommandError::unauthorized());
    held->hub->add_share(new_id, std::move(*share));
  }
  // Starts out as success; each branch below has to store an error for the rollback to run.
  std::expected<void, api::ClientError> told;
  if (config->p2p_restart) {
    // Gives /p2p-offers/<old id>/restart, with the new id in the body.
    std::string path = "/p2p-offers/";
    old_id.append_to(path);
    path.append("/restart");
    RestartNotice notice{t.channel_id, t.message_id, new_id, t.file.filename, t.file.size};
    auto call = [&client = held->client, &path, &notice]() -> std::expected<void, api::ClientError> {
      auto reply = client.send_sealed_bytes(ApiClient::with_json(client.request("POST", path), notice));
      if (!reply) return std::unexpected(std::move(reply.error()));
      return {};
    };
    told = co_await ctx.rt.blocking(call);
  } else {
    // Without restart support on the server, the file is offered in a new message in the same
    // channel and thread, under the new id.
    model::SendMessageRequest body;
    body.thread_id = t.thread_id;
    body.also_in_channel = t.also_in_channel;
    body.p2p_files.push_back(model::P2pFile{new_id, t.file.filename, t.file.content_type, t.file.size, false, {}});
    auto sent = co_await post_message(ctx, held->client, t.channel_id, body);
    if (!sent) told = std::unexpected(std::move(sent.error()));
  }
  if (!told) {
    held->hub->remove_share(new_id);
    co_return rejected(CommandError::from_client_error(told.error()));
  }
  {
    auto slot = co_await ctx.state.lock_session();
    if (!same_session(slot, *held)) co_return rejected(CommandError::unauthorized());
    // The old entry goes once the server has accepted the new offer. When the original came from
    // the dialog there may be no entry, and then nothing is erased.
    std::erase_if((*slot)->withdrawn_shares, [&](const auto& w) { return w.first == old_id; });
    co_await persist(ctx, held->hub, held->user);
  }
  co_return resolved(new_id.to_string());
}

runtime::Task<Outcome> p2p_receive(Context& ctx, Invocation& inv) {
  auto args = read_args<Uuid, model::P2pFile>(inv, "ownerId", "file");
  if (!args) co_return rejected_text(args.error());
  auto& [owner, offer] = *args;
  std::shared_ptr<p2p::P2pHub> hub;
  {
    // The lock is held just long enough to copy the hub pointer; the download is prepared without
    // it.
    auto slot = co_await ctx.state.lock_session();
    if (!*slot || !(*slot)->hub) co_return rejected(CommandError::unauthorized());
    hub = (*slot)->hub;
  }
  auto id = sharing::prepare_download_file(ctx.state.files(), *hub, owner, offer);
  if (!id) co_return rejected(CommandError::file(std::move(id.error())));
  co_return resolved(id->to_string());
}

runtime::Task<Outcome> p2p_cloud_receive(Context& ctx, Invocation& inv) {
  auto args = read_args<Uuid, model::P2pFile>(inv, "ownerId", "file");
  if (!args) co_return rejected_text(args.error());
  auto& [owner, offer] = *args;
  std::optional<ApiClient> client;
  std::optional<gateway::OpSender> ops;
  {
    auto slot = co_await ctx.state.lock_session();
    // This way needs the gateway and not the hub, because the owner is asked by a signal to upload
    // the file to the server's storage.
    if (!*slot || !(*slot)->gateway) co_return rejected(CommandError::file("로그인이 필요합니다"));
    client = (*slot)->client;
    ops = (*slot)->gateway->sender();
  }
  if (offer.withdrawn) co_return rejected(CommandError::file("공유가 중지된 파일입니다."));
  const Uuid transfer = wire::new_uuid_v4();
  sharing::CloudState& cloud = ctx.state.cloud();
  // The waiter is registered before the signal leaves, so a quick reply from the owner finds
  // someone listening. A refusal ends the command with nothing sent.
  auto messages = cloud.add_waiter(transfer, owner, offer.offer_id);
  if (!messages) co_return rejected(CommandError::file(std::move(messages.error())));
  sharing::emit_status(ctx.state.sinks(), {sharing::CloudTransferStatus::Waiting{offer.offer_id}});
  ops->send(
      gateway::ClientOp{gateway::ClientOp::Signal{owner, transfer, {model::RtcSignal::CloudRequest{offer.offer_id}}}});
  // The command answers null as soon as the request is out; the detached task follows the upload.
  // It outlives this coroutine, so the client, the sender and the message source are moved into
  // it.
  ctx.rt.spawn_detached(sharing::await_cloud_upload(ctx.rt, cloud, ctx.state.files(), ctx.state.sinks(),
                                                    {std::move(*client), std::move(*ops), owner, offer, transfer},
                                                    std::move(*messages)));
  co_return resolved_null();
}

runtime::Task<Outcome> p2p_upload(Context& ctx, Invocation& inv) {
  auto offer = Args(inv).required<Uuid>("offerId");
  if (!offer) co_return rejected_text(offer.error());
  // Waits for the upload to end before answering, unlike p2p_cloud_receive. The last argument is
  // none because the user started this upload and no request did.
  auto done = co_await sharing::upload_for_requester(shell::cloud_owner(ctx.rt, ctx.state), *offer, std::nullopt);
  if (!done) co_return rejected(CommandError::file(std::move(done.error())));
  co_return resolved_null();
}

Outcome p2p_cloud_cancel(Context& ctx, Invocation& inv) {
  auto offer = Args(inv).required<Uuid>("offerId");
  if (!offer) return rejected_text(offer.error());
  // Cancels by offer id, not by the transfer id that p2p_cloud_receive creates, and passes on the
  // result as a boolean. It has no waits, so it runs as a plain function.
  return resolved(ctx.state.cloud().cancel(*offer));
}

}  // namespace qm::desktop::commands
