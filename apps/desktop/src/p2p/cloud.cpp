/*
 * Runs the asking side of a cloud transfer and keeps the state of both sides. A request waits in
 * CloudState under its transfer id; route and the cancel methods feed its queue, and
 * await_cloud_upload drains that queue until the request ends, then starts the download or tells
 * the page why there is none. On the sending side, requesters of one offer share a single upload
 * entry. Waiters and uploads have a mutex each, and no method here holds both at once. add_waiter
 * comes first, since await_cloud_upload consumes the receiver it returns and removes the waiter
 * itself.
 */
#include "p2p/cloud.hpp"

#include <algorithm>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "files/download.hpp"

namespace qm::desktop::sharing {

using namespace boost::asio::experimental::awaitable_operators;

namespace {

constexpr std::string_view kNoAnswer =
    "보낸 사람의 앱이 응답하지 않습니다. 상대 앱이 켜져 있고 최신 버전인지 확인해 주세요.";
constexpr std::string_view kStalled = "보낸 사람의 업로드가 멈췄습니다. 잠시 후 다시 시도하세요.";
constexpr std::string_view kOwnerFailed = "보낸 사람이 클라우드에 올리지 못했습니다. ";
constexpr std::string_view kOwnerCancelled = "보낸 사람이 업로드를 취소했습니다.";
// Counted in characters, not bytes: 300 Hangul syllables take 900 bytes of UTF-8.
constexpr std::size_t kOwnerTextLimit = 300;

std::string_view reject_text(model::RejectReason reason) {
  switch (reason) {
    case model::RejectReason::Offline:
      return "보낸 사람이 오프라인입니다. 상대가 접속해 있을 때 다시 시도하세요.";
    case model::RejectReason::Unavailable:
      return "보낸 사람이 더 이상 이 파일을 공유하지 않습니다.";
    case model::RejectReason::Forbidden:
      return "이 파일을 받을 권한이 없습니다.";
    case model::RejectReason::Busy:
    case model::RejectReason::NoConnection:
      return "보낸 사람이 지금은 올릴 수 없습니다. 잠시 후 다시 시도하세요.";
  }
  // Covers a value that matches no case; without it the function would run off its end.
  return "보낸 사람이 지금은 올릴 수 없습니다. 잠시 후 다시 시도하세요.";
}

// How a request ended.
struct Ended {
  // Only Failed and TimedOut carry text, and only Ready carries an attachment. Cancelled also
  // stands for a queue that closed without a final answer.
  enum Kind { Ready, Failed, TimedOut, Cancelled } kind = Failed;
  std::string text;
  model::Attachment attachment;
};

void tell_owner(const CloudRequestJob& job, model::RtcSignal signal) {
  job.ops.send(gateway::ClientOp{gateway::ClientOp::Signal{job.owner, job.transfer, std::move(signal)}});
}

}  // namespace

// Cuts UTF-8 text without splitting a character. With limit 2, "a한b" has characters starting at
// bytes 0, 1 and 4; the third finds count at 2, so the cut falls at byte 4 and "a한" is returned.
// Text within the limit comes back whole.
std::string first_characters(std::string_view text, std::size_t limit) {
  std::size_t count = 0, end = 0;
  for (; end < text.size(); ++end) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && count++ == limit) break;
  }
  return std::string(text.substr(0, end));
}

std::expected<runtime::QueueReceiver<CloudWaitMsg>, std::string> CloudState::add_waiter(const Uuid& transfer,
                                                                                        const Uuid& owner,
                                                                                        const Uuid& offer) {
  std::lock_guard lock(mutex_);
  // The map is keyed by transfer, so one request per offer has to be checked by a scan. Scan and
  // insert share one lock, or two simultaneous requests for an offer could both pass.
  for (const auto& [id, w] : waiting_)
    if (w.offer_id == offer) return std::unexpected(std::string(kAlreadyRequested));
  auto [tx, rx] = runtime::make_queue<CloudWaitMsg>();
  waiting_.insert_or_assign(transfer, Waiter{std::move(tx), owner, offer});
  return std::move(rx);
}

void CloudState::remove_waiter(const Uuid& transfer) {
  std::lock_guard lock(mutex_);
  waiting_.erase(transfer);
}

bool CloudState::route(const Uuid& from, const Uuid& transfer, const model::RtcSignal& signal) {
  std::lock_guard lock(mutex_);
  auto it = waiting_.find(transfer);
  // A signal counts only if it comes from the user this request was sent to, even when the
  // transfer id matches.
  if (it == waiting_.end() || it->second.owner != from) return false;
  it->second.tx.send(CloudWaitMsg{signal});
  return true;
}

// Only queues the cancel. The waiter stays, and the offer stays taken, until await_cloud_upload
// reads the message and removes it.
bool CloudState::cancel(const Uuid& offer) {
  std::lock_guard lock(mutex_);
  for (auto& [id, w] : waiting_) {
    if (w.offer_id != offer) continue;
    if (!w.tx.open()) return false;
    w.tx.send(CloudWaitMsg{CloudWaitMsg::Cancel{}});
    return true;
  }
  return false;
}

// Waiters get a message and are removed by their own coroutines, while uploads are dropped at
// once, so later progress or finish calls for them find nothing.
void CloudState::cancel_all() {
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, w] : waiting_) w.tx.send(CloudWaitMsg{CloudWaitMsg::Cancel{}});
  }
  std::lock_guard lock(uploads_mutex_);
  uploads_.clear();
}

// The first caller's transfer id names the upload. If A joins with T1 it is Started; B joining
// with T2 gets Running and the bytes so far, and the entry keeps T1. A manual start, one without a
// requester, is Busy if the offer is already uploading.
Joined CloudState::join_upload(const Uuid& offer, const std::optional<Requester>& requester, const Uuid& transfer) {
  std::lock_guard lock(uploads_mutex_);
  auto it = uploads_.find(offer);
  if (it == uploads_.end()) {
    Upload fresh{{}, 0, transfer, !requester};
    if (requester) fresh.requesters.push_back(*requester);
    uploads_.emplace(offer, std::move(fresh));
    return {Joined::Started, 0};
  }
  if (!requester) return {Joined::Busy, 0};
  it->second.requesters.push_back(*requester);
  return {Joined::Running, it->second.bytes};
}

std::optional<std::vector<Requester>> CloudState::upload_progress(const Uuid& offer, const Uuid& transfer,
                                                                  std::uint64_t bytes,
                                                                  const std::function<bool()>& due) {
  std::lock_guard lock(uploads_mutex_);
  auto it = uploads_.find(offer);
  if (it == uploads_.end() || it->second.transfer_id != transfer) return std::nullopt;
  // Recorded even when no report is due, so a requester joining next gets the current count. due
  // runs under the lock and should stay short.
  it->second.bytes = bytes;
  if (!due()) return std::nullopt;
  return it->second.requesters;
}

std::vector<Requester> CloudState::finish_upload(const Uuid& offer, const Uuid& transfer) {
  std::lock_guard lock(uploads_mutex_);
  auto it = uploads_.find(offer);
  // An upload forgotten at sign-out leaves a later one of the same offer alone.
  if (it == uploads_.end() || it->second.transfer_id != transfer) return {};
  auto requesters = std::move(it->second.requesters);
  uploads_.erase(it);
  return requesters;
}

// Sets stop only when the last requester leaves an upload nobody started by hand. With A and B
// waiting, A's leaving leaves stop untouched and B's sets it.
bool CloudState::leave_upload(const Requester& requester, std::optional<Uuid>& stop) {
  std::lock_guard lock(uploads_mutex_);
  for (auto& [offer, up] : uploads_) {
    auto it = std::ranges::find(up.requesters, requester);
    if (it == up.requesters.end()) continue;
    up.requesters.erase(it);
    if (up.requesters.empty() && !up.manual) stop = up.transfer_id;
    return true;
  }
  return false;
}

void emit_status(const shell::Sinks& sinks, const CloudTransferStatus& status) {
  try {
    sinks.emit(kCloudEventName, wire::to_json(status));
  } catch (const std::exception&) {
    // The page gone: nobody to tell.
  }
}

// The job and the queue are owned by the coroutine; the runtime, state, files and sinks are
// references and must outlive it.
runtime::Task<> await_cloud_upload(runtime::Runtime& rt, CloudState& state, files::FileHub& files,
                                   const shell::Sinks& sinks, CloudRequestJob job,
                                   runtime::QueueReceiver<CloudWaitMsg> messages) {
  const Uuid offer = job.file.offer_id;
  const std::uint64_t total = job.file.size;
  bool progressed = false;
  Ended end;
  for (bool done = false; !done;) {
    auto limit = progressed ? kAfterProgress : kBeforeProgress;
    // The timer starts afresh on each pass, so the limit bounds the silence between messages, not
    // the whole upload. Index 1 means the timer won.
    auto woke = co_await (messages.wait_ready() || runtime::sleep_for(state.clock.real(limit)));
    if (woke.index() == 1) {
      end = {Ended::TimedOut, std::string(progressed ? kStalled : kNoAnswer), {}};
      break;
    }
    bool closed = false;
    // One wake may stand for several messages, so the queue is emptied before waiting again.
    while (auto msg = messages.try_take(&closed)) {
      const auto* signal = std::get_if<model::RtcSignal>(&msg->value);
      if (!signal) {
        end = {Ended::Cancelled, {}, {}};
        done = true;
        break;
      }
      const auto& v = signal->value;
      if (const auto* p = std::get_if<model::RtcSignal::CloudProgress>(&v)) {
        progressed = true;
        // The byte count is the owner's word, so it is capped: 1050 reported of 1000 shows as
        // 1000.
        emit_status(sinks, {CloudTransferStatus::Uploading{offer, std::min(p->bytes, total), total}});
        continue;
      }
      done = true;
      if (const auto* r = std::get_if<model::RtcSignal::CloudReady>(&v))
        end = {Ended::Ready, {}, r->attachment};
      else if (const auto* f = std::get_if<model::RtcSignal::CloudFailed>(&v))
        end = {Ended::Failed, std::string(kOwnerFailed) + first_characters(f->message, kOwnerTextLimit), {}};
      else if (const auto* j = std::get_if<model::RtcSignal::Reject>(&v))
        end = {Ended::Failed, std::string(reject_text(j->reason)), {}};
      else if (std::holds_alternative<model::RtcSignal::Cancel>(v))
        end = {Ended::Failed, std::string(kOwnerCancelled), {}};
      else
        done = false;  // anything else only restarts the wait
      if (done) break;
    }
    if (!done && closed) {
      end = {Ended::Cancelled, {}, {}};
      done = true;
    }
  }
  // The request is gone before its last status, so a new one is taken as soon as that shows.
  state.remove_waiter(job.transfer);
  // The owner is sent a Cancel only after a timeout or a cancel here, when it may still be
  // uploading; a Failed end came from the owner.
  switch (end.kind) {
    case Ended::TimedOut:
      tell_owner(job, {model::RtcSignal::Cancel{}});
      [[fallthrough]];
    case Ended::Failed:
      emit_status(sinks, {CloudTransferStatus::Failed{offer, std::move(end.text)}});
      break;
    case Ended::Cancelled:
      tell_owner(job, {model::RtcSignal::Cancel{}});
      emit_status(sinks, {CloudTransferStatus::Cancelled{offer}});
      break;
    case Ended::Ready: {
      // Saved under the offered name, as the offer described it.
      model::Attachment copy{end.attachment.id, job.file.filename, job.file.content_type, job.file.size,
                             end.attachment.retention};
      auto started = files::start_download(rt, files, sinks, job.client, copy,
                                           files::AttachmentRef{files::AttachmentRef::Attachment{copy.id}});
      if (started)
        emit_status(sinks, {CloudTransferStatus::Ready{offer, copy.id}});
      else
        emit_status(sinks, {CloudTransferStatus::Failed{offer, std::move(started.error())}});
      break;
    }
  }
}

}  // namespace qm::desktop::sharing
