#pragma once
// The fallback through the server's storage, on the side that wants a shared file: a request
// goes to the file's owner through the gateway, and one waiting task per request follows the
// owner's answers (progress, the stored copy, a failure) and reports them as "cloud://event";
// once the copy is announced it is downloaded like any attachment. Requests are keyed by
// transfer id; only the owner's answers reach a request. The owner's side (cloud_owner.hpp)
// keeps its running uploads, one per offer, in the same state.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "api/api_client.hpp"
#include "base/sinks.hpp"
#include "files/file_hub.hpp"
#include "gateway/handle.hpp"
#include "model/offer.hpp"
#include "model/signal.hpp"
#include "p2p/hub.hpp"
#include "runtime/queue.hpp"
#include "runtime/runtime.hpp"
#include "wire/codec.hpp"
#include "wire/union.hpp"

namespace qm::desktop::sharing {

using wire::Uuid;

inline constexpr std::string_view kCloudEventName = "cloud://event";

namespace cloud_status {

template <wire::FixedName Name>
struct OfferOnly {
  Uuid offer_id;
  static constexpr std::string_view wire_name = Name.view();
  static auto wire_fields() { return std::tuple{wire::field("offer_id", &OfferOnly::offer_id)}; }
  bool operator==(const OfferOnly&) const = default;
};

struct Uploading {
  Uuid offer_id;
  std::uint64_t bytes = 0;
  std::uint64_t total = 0;
  static constexpr std::string_view wire_name = "CloudTransferStatus::Uploading";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("offer_id", &Uploading::offer_id), field("bytes", &Uploading::bytes),
                      field("total", &Uploading::total)};
  }
  bool operator==(const Uploading&) const = default;
};

struct Ready {
  Uuid offer_id;
  Uuid attachment_id;
  static constexpr std::string_view wire_name = "CloudTransferStatus::Ready";
  static auto wire_fields() {
    return std::tuple{wire::field("offer_id", &Ready::offer_id), wire::field("attachment_id", &Ready::attachment_id)};
  }
  bool operator==(const Ready&) const = default;
};

struct Failed {
  Uuid offer_id;
  std::string error;
  static constexpr std::string_view wire_name = "CloudTransferStatus::Failed";
  static auto wire_fields() {
    return std::tuple{wire::field("offer_id", &Failed::offer_id), wire::field("error", &Failed::error)};
  }
  bool operator==(const Failed&) const = default;
};

struct Requested {
  Uuid offer_id;
  Uuid requester;
  static constexpr std::string_view wire_name = "CloudTransferStatus::Requested";
  static auto wire_fields() {
    return std::tuple{wire::field("offer_id", &Requested::offer_id), wire::field("requester", &Requested::requester)};
  }
  bool operator==(const Requested&) const = default;
};

}  // namespace cloud_status

struct CloudTransferStatus {
  using Waiting = cloud_status::OfferOnly<"CloudTransferStatus::Waiting">;
  using Uploading = cloud_status::Uploading;
  using Ready = cloud_status::Ready;
  using Failed = cloud_status::Failed;
  using Cancelled = cloud_status::OfferOnly<"CloudTransferStatus::Cancelled">;
  using Requested = cloud_status::Requested;

  std::variant<Waiting, Uploading, Ready, Failed, Cancelled, Requested> value;

  static constexpr std::string_view wire_name = "CloudTransferStatus";
  static constexpr std::string_view wire_tag = "kind";
  static constexpr std::array<std::string_view, 6> wire_variants{"waiting", "uploading", "ready",
                                                                 "failed",  "cancelled", "requested"};
  bool operator==(const CloudTransferStatus&) const = default;
};

// What reaches a waiting request: the owner's signal, or a local order to stop.
struct CloudWaitMsg {
  struct Cancel {};
  std::variant<model::RtcSignal, Cancel> value;
};

// The owner's silence a request allows before the first progress, and between messages after it.
inline constexpr std::chrono::seconds kBeforeProgress{20};
inline constexpr std::chrono::seconds kAfterProgress{90};

inline constexpr std::string_view kAlreadyRequested = "이미 클라우드로 받기를 요청했습니다.";

// One user waiting for the owner's upload, by the transfer id of its request.
struct Requester {
  Uuid user;
  Uuid transfer;
  bool operator==(const Requester&) const = default;
};

// How a request for an upload was taken.
struct Joined {
  enum Kind { Started, Running, Busy } kind = Started;
  std::uint64_t bytes = 0;  // read so far by the running upload
};

class CloudState {
 public:
  // Registers a request; kAlreadyRequested while one for the same offer waits.
  std::expected<runtime::QueueReceiver<CloudWaitMsg>, std::string> add_waiter(const Uuid& transfer, const Uuid& owner,
                                                                              const Uuid& offer);
  void remove_waiter(const Uuid& transfer);
  // Hands the signal to the request of `transfer` when `from` is its owner; false otherwise.
  bool route(const Uuid& from, const Uuid& transfer, const model::RtcSignal& signal);
  // Tells the request of the offer to stop; false when none waits or it has just ended.
  bool cancel(const Uuid& offer);
  // Tells every request to stop and forgets every upload (at sign-out); a running upload then
  // tells nobody anything.
  void cancel_all();

  // The owner's uploads. An upload of the offer starts as `transfer` unless one runs: a
  // requester then joins it, while an upload by hand (no requester) is refused as busy.
  Joined join_upload(const Uuid& offer, const std::optional<Requester>& requester, const Uuid& transfer);
  // Records the bytes read by the upload `transfer` of the offer and, when `due` says so, answers
  // whom to tell; none when the upload is forgotten or nobody is due.
  std::optional<std::vector<Requester>> upload_progress(const Uuid& offer, const Uuid& transfer, std::uint64_t bytes,
                                                        const std::function<bool()>& due);
  // Ends the upload `transfer` of the offer, answering its requesters (none once forgotten).
  std::vector<Requester> finish_upload(const Uuid& offer, const Uuid& transfer);
  // Takes the requester out of the upload it waits for: false when it waits for none;
  // `stop` is the upload's transfer when it was the last of an upload not started by hand.
  bool leave_upload(const Requester& requester, std::optional<Uuid>& stop);

  // The waits run on this clock; tests speed it up.
  p2p::TransferClock clock;

 private:
  struct Waiter {
    runtime::QueueSender<CloudWaitMsg> tx;
    Uuid owner;
    Uuid offer_id;
  };
  struct Upload {
    std::vector<Requester> requesters;
    std::uint64_t bytes = 0;
    Uuid transfer_id;
    bool manual = false;
  };
  std::mutex mutex_;
  std::map<Uuid, Waiter> waiting_;
  std::mutex uploads_mutex_;
  std::map<Uuid, Upload> uploads_;
};

// One request as its waiting task gets it.
struct CloudRequestJob {
  api::ApiClient client;
  gateway::OpSender ops;
  Uuid owner;
  model::P2pFile file;
  Uuid transfer;
};

// Follows the owner's answers until the stored copy is announced (its download is started),
// the request fails, times out or is cancelled; each end is reported as "cloud://event", and a
// time-out or a cancel is also told to the owner.
runtime::Task<> await_cloud_upload(runtime::Runtime& rt, CloudState& state, files::FileHub& files,
                                   const shell::Sinks& sinks, CloudRequestJob job,
                                   runtime::QueueReceiver<CloudWaitMsg> messages);

void emit_status(const shell::Sinks& sinks, const CloudTransferStatus& status);

// The first `limit` characters (code points) of UTF-8 text.
std::string first_characters(std::string_view text, std::size_t limit);

}  // namespace qm::desktop::sharing
