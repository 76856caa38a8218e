#pragma once
// The owner's side of the fallback through the server's storage: a request for one of the
// user's shares (or the user's own order) uploads the shared file as an attachment of the
// channel it was offered in, registers it as the offer's stored copy and tells every requester
// where it is. Requests of one offer share one upload and hear its progress about once a
// second. Signals reach this side and the requests' side through `on_cloud_signal`.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/api_client.hpp"
#include "base/sinks.hpp"
#include "files/file_hub.hpp"
#include "gateway/handle.hpp"
#include "model/signal.hpp"
#include "p2p/cloud.hpp"
#include "p2p/hub.hpp"
#include "runtime/runtime.hpp"

namespace qm::desktop::sharing {

// What the owner's side takes from the signed-in session.
struct OwnerSession {
  api::ApiClient client;
  gateway::OpSender ops;
  std::shared_ptr<p2p::P2pHub> hub;
  Uuid user;
};

// Where the owner's side works. `session` answers a copy of the signed-in session's parts,
// none when nobody is signed in; the offers file is rewritten under `data_folder`.
struct CloudOwner {
  runtime::Runtime* rt = nullptr;
  CloudState* cloud = nullptr;
  files::FileHub* files = nullptr;
  const shell::Sinks* sinks = nullptr;
  std::optional<std::filesystem::path> data_folder;
  std::function<runtime::Task<std::optional<OwnerSession>>()> session;
};

inline constexpr std::string_view kAlreadyUploading = "이미 클라우드에 올리는 중입니다.";

// Uploads the shared file for the requester, or by hand without one; nothing on success or
// the failure text (also sent to every requester still waiting).
runtime::Task<std::expected<void, std::string>> upload_for_requester(CloudOwner owner, Uuid offer,
                                                                     std::optional<Requester> requester);

// Answers one request: nothing at all when nobody is signed in or the offer is not shared.
runtime::Task<> serve_request(CloudOwner owner, Uuid offer, Uuid from, Uuid transfer);

// Takes a signal of the gateway when it belongs to the fallback: a request (served by a task
// of its own), an answer to one of this user's requests from its owner, or a requester's
// cancel. False hands it on to the sharing hub.
bool on_cloud_signal(const CloudOwner& owner, const Uuid& from, const Uuid& transfer, const model::RtcSignal& signal);

}  // namespace qm::desktop::sharing
