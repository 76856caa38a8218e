#include "p2p/cloud_owner.hpp"

#include <chrono>

#include "files/mime.hpp"
#include "files/upload.hpp"
#include "model/message.hpp"
#include "p2p/offers.hpp"
#include "runtime/log.hpp"
#include "wire/random.hpp"

namespace qm::desktop::sharing {

namespace {

constexpr std::string_view kTarget = "qm_desktop_lib::cloud";
constexpr std::string_view kNotSignedIn = "로그인이 필요합니다";
constexpr std::string_view kShareEnded = "공유가 종료되었습니다.";
constexpr std::string_view kOldShare = "이전 버전에서 공유한 파일이라 올릴 수 없습니다. 파일을 다시 공유해 주세요.";
constexpr std::string_view kChanged = "원본 파일이 변경되었습니다. 파일을 다시 공유해 주세요.";
constexpr std::string_view kGoneOrChanged = "공유가 종료되었거나 파일이 변경되었습니다.";
// Requesters hear the upload's progress at most this often, and once at its end.
constexpr std::chrono::seconds kReportEvery{1};

using Failure = std::unexpected<std::string>;

// The registration of an uploaded attachment as the offer's stored copy.
struct CloudCopy {
  Uuid attachment_id;
  static constexpr std::string_view wire_name = "CloudCopy";
  static auto wire_fields() { return std::tuple{wire::field("attachment_id", &CloudCopy::attachment_id)}; }
};

void tell(const gateway::OpSender& ops, const Requester& to, model::RtcSignal signal) {
  ops.send(gateway::ClientOp{gateway::ClientOp::Signal{to.user, to.transfer, std::move(signal)}});
}

// The shared file is as it was when shared: a regular file (not a link) of the shared length,
// last written at the recorded time. Blocks on the file system.
bool unchanged(const model::SharedFile& share) {
  return share.upload && still_there(share) && modified_time(share.path) == share.upload->modified;
}

std::optional<model::SharedFile> find_share(const p2p::P2pHub& hub, const Uuid& offer) {
  for (auto& [id, share] : hub.list_shares())
    if (id == offer) return std::move(share);
  return std::nullopt;
}

// Uploads the share as the transfer `transfer` and registers the copy: the attachment to
// announce, or the failure text.
runtime::Task<std::expected<model::Attachment, std::string>> upload_share(const CloudOwner& owner,
                                                                          const OwnerSession& s, const Uuid& offer,
                                                                          const Uuid& transfer) {
  auto found = find_share(*s.hub, offer);
  if (!found) co_return Failure(std::string(kShareEnded));
  const model::SharedFile& share = *found;
  if (!share.upload) co_return Failure(std::string(kOldShare));
  if (!co_await owner.rt->blocking([&share] { return unchanged(share); })) co_return Failure(std::string(kChanged));

  files::PickedFile file{share.path, share.filename, files::guess_mime_type(share.filename), offer, share.size};
  CloudState& cloud = *owner.cloud;
  // Read only by the upload's reading thread, under the uploads lock.
  auto last_report = cloud.clock.now();
  files::ChunkHook after_chunk = [&](std::uint64_t sent) {
    auto due = [&] {
      auto now = cloud.clock.now();
      if (sent != share.size && now - last_report < kReportEvery) return false;
      last_report = now;
      return true;
    };
    if (auto to = cloud.upload_progress(offer, transfer, sent, due))
      for (const auto& r : *to) tell(s.ops, r, {model::RtcSignal::CloudProgress{sent}});
  };
  auto uploaded = co_await files::upload_file(*owner.rt, *owner.files, *owner.sinks, s.client, share.upload->channel_id,
                                              transfer, file, std::move(after_chunk));
  if (!uploaded) co_return Failure(std::move(uploaded.error()));

  auto still = [&] { return s.hub->has_share(offer) && unchanged(share); };
  if (!co_await owner.rt->blocking(still)) co_return Failure(std::string(kGoneOrChanged));
  std::string path = "/p2p-offers/";
  offer.append_to(path);
  path.append("/cloud");
  auto call = [&] {
    return s.client.call_json<model::Message>(
        api::ApiClient::with_json(s.client.request("POST", path), CloudCopy{uploaded->id}));
  };
  auto registered = co_await owner.rt->blocking(call);
  if (!registered) co_return Failure(registered.error().display());
  for (auto& a : registered->attachments)
    if (a.id == uploaded->id) co_return std::move(a);
  co_return std::move(*uploaded);
}

}  // namespace

runtime::Task<std::expected<void, std::string>> upload_for_requester(CloudOwner owner, Uuid offer,
                                                                     std::optional<Requester> requester) {
  auto s = co_await owner.session();
  if (!s) co_return Failure(std::string(kNotSignedIn));
  const Uuid transfer = wire::new_uuid_v4();
  Joined joined = owner.cloud->join_upload(offer, requester, transfer);
  if (joined.kind == Joined::Busy) co_return Failure(std::string(kAlreadyUploading));
  // A requester hears at once how far the upload is; a later one is answered by the upload
  // already running.
  if (requester) tell(s->ops, *requester, {model::RtcSignal::CloudProgress{joined.bytes}});
  if (joined.kind == Joined::Running) co_return std::expected<void, std::string>{};

  auto announced = co_await upload_share(owner, *s, offer, transfer);
  auto requesters = owner.cloud->finish_upload(offer, transfer);
  if (!announced) {
    for (const auto& r : requesters) tell(s->ops, r, {model::RtcSignal::CloudFailed{announced.error()}});
    co_return Failure(std::move(announced.error()));
  }
  // The stored copy takes the share's place unless somebody is receiving it directly now.
  if (!s->hub->is_sending(offer)) {
    s->hub->remove_share(offer);
    if (owner.data_folder) {
      auto write = [&] { return persist_offers(*owner.data_folder, s->user, *s->hub); };
      (void)co_await owner.rt->blocking(write);
    }
  }
  for (const auto& r : requesters) tell(s->ops, r, {model::RtcSignal::CloudReady{*announced}});
  co_return std::expected<void, std::string>{};
}

runtime::Task<> serve_request(CloudOwner owner, Uuid offer, Uuid from, Uuid transfer) {
  {
    // Like a direct request, one for an offer that is not shared here gets no answer.
    auto s = co_await owner.session();
    if (!s || !s->hub->has_share(offer)) co_return;
  }
  emit_status(*owner.sinks, {CloudTransferStatus::Requested{offer, from}});
  auto done = co_await upload_for_requester(owner, offer, Requester{from, transfer});
  if (!done)
    runtime::log(runtime::LogLevel::Info, kTarget, "cloud upload for a requester failed",
                 {{"offer_id", offer.to_string()}, {"error", done.error()}});
}

bool on_cloud_signal(const CloudOwner& owner, const Uuid& from, const Uuid& transfer, const model::RtcSignal& signal) {
  if (const auto* request = std::get_if<model::RtcSignal::CloudRequest>(&signal.value)) {
    owner.rt->spawn_detached(serve_request(owner, request->offer_id, from, transfer));
    return true;
  }
  if (owner.cloud->route(from, transfer, signal)) return true;
  if (!std::holds_alternative<model::RtcSignal::Cancel>(signal.value)) return false;
  std::optional<Uuid> stop;
  if (!owner.cloud->leave_upload(Requester{from, transfer}, stop)) return false;
  // The last requester gone, an upload nobody asked for by hand stops.
  if (stop) owner.files->transfers.cancel(*stop);
  return true;
}

}  // namespace qm::desktop::sharing
