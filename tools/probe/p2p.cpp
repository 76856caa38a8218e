// qm-probe p2p: shares one file or receives one offered file through the peer-to-peer engine,
// with signals through the gateway or through standard input and output.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "api/address.hpp"
#include "api/api_client.hpp"
#include "api/dev_certificate.hpp"
#include "command.hpp"
#include "files/file_hub.hpp"
#include "gateway/handle.hpp"
#include "model/events.hpp"
#include "model/people.hpp"
#include "p2p/hub.hpp"
#include "p2p/receive_file.hpp"
#include "webrtc/factory.hpp"
#include "wire/json.hpp"
#include "wire/random.hpp"
#include "wire/writer.hpp"

namespace qm::probe {

namespace {

using wire::Uuid;

// {"owner_id","file"}: what `send` prints inside "offer" and `receive` reads.
struct OfferLine {
  Uuid owner_id;
  model::P2pFile file;
  static constexpr std::string_view wire_name = "Offer";
  // One field list serves both directions, to_json when sending and from_text when receiving, so
  // changing a key here changes the printed offer and the accepted one together.
  static auto wire_fields() {
    return std::tuple{wire::field("owner_id", &OfferLine::owner_id), wire::field("file", &OfferLine::file)};
  }
};

// A line {"cancel":"<uuid>"} on standard input, accepted with --signals stdio to cancel the
// transfer of that id.
struct CancelLine {
  Uuid cancel;
  static constexpr std::string_view wire_name = "Cancel";
  static auto wire_fields() { return std::tuple{wire::field("cancel", &CancelLine::cancel)}; }
};

struct Options {
  bool send = false;
  std::string server, token, file, offer_json, dir;
  // Left empty without --mode, in which case set_relay_mode is not called and the hub keeps its
  // own setting.
  std::optional<p2p::RelayMode> mode;
  bool stdio = false;
  // Needed only to send over stdio. With the gateway the signed-in account's id takes its place.
  std::optional<Uuid> user_id;
  std::optional<std::string> bind;  // ADDR:PORT for both peer connections
  long seconds = 120;
};

// Returns nullopt for whatever should end in the usage text. --file is accepted only after send,
// and --offer-json and --dir only after receive, so a flag of the other verb is refused as
// unknown.
std::optional<Options> parse(std::span<char*> args) {
  if (args.empty()) return std::nullopt;
  Options o;
  std::string_view verb = args[0];
  if (verb != "send" && verb != "receive") return std::nullopt;
  o.send = verb == "send";
  std::optional<std::string> token;
  // Index 0 is the verb; the rest must be flag and value pairs.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return std::nullopt;
    std::string_view flag = args[i];
    std::string value = args[i + 1];
    if (flag == "--server")
      o.server = value;
    else if (flag == "--token")
      token = value;
    else if (flag == "--file" && o.send)
      o.file = value;
    else if (flag == "--offer-json" && !o.send)
      o.offer_json = value;
    else if (flag == "--dir" && !o.send)
      o.dir = value;
    else if (flag == "--mode") {
      if (value == "auto")
        o.mode = p2p::RelayMode::Auto;
      else if (value == "direct")
        o.mode = p2p::RelayMode::Off;
      else if (value == "relay")
        o.mode = p2p::RelayMode::Always;
      else
        return std::nullopt;
    } else if (flag == "--signals") {
      if (value != "gateway" && value != "stdio") return std::nullopt;
      o.stdio = value == "stdio";
    } else if (flag == "--user-id") {
      auto id = Uuid::parse(value);
      if (!id) return std::nullopt;
      o.user_id = *id;
    } else if (flag == "--bind") {
      // The last colon separates the port, so an address with colons of its own still splits: in
      // [::1]:5000 it is the one at index 5. Text with nothing before or after that colon is
      // refused.
      auto colon = value.rfind(':');
      if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) return std::nullopt;
      o.bind = value;
    } else if (flag == "--seconds") {
      char* end = nullptr;
      o.seconds = std::strtol(value.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so "10s" leaves end on the "s" and is
      // refused.
      if (!end || *end || o.seconds < 0) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // Resolved after the flags are read, so a malformed command line takes nothing from standard
  // input. It also fixes the order of lines there: when both --token and --offer-json are "-", the
  // token is the first line and the offer the second.
  auto t = session_token(std::move(token));
  if (!t || o.server.empty()) return std::nullopt;
  o.token = *t;
  if (o.send ? o.file.empty() : (o.offer_json.empty() || o.dir.empty())) return std::nullopt;
  // Without the gateway there is no sign-in to tell who the owner is, and the printed offer needs
  // an owner id.
  if (o.send && o.stdio && !o.user_id) return std::nullopt;
  return o;
}

// One line of standard output, whole.
void print(std::string_view key, std::string_view json) {
  // Shared by every caller: the callbacks report from other threads while p2p_command prints from
  // its own, and the lock keeps their lines from mixing.
  static std::mutex mutex;
  std::string line = "{\"";
  line.append(key).append("\":").append(json).append("}\n");
  std::lock_guard lock(mutex);
  write_stdout(line);
}

void print_error(std::string_view text) {
  std::string json;
  wire::write_string(json, text);
  print("error", json);
}

// The first transfer's end decides the exit status.
struct Ending {
  // Guards status between the event callback, which sets it, and p2p_command, which waits for it.
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<int> status;
  void set(int s) {
    std::lock_guard lock(mutex);
    // Only the first result is kept: after set(0) a later set(1) changes nothing.
    if (!status) status = s;
    changed.notify_all();
  }
};

std::optional<std::string> first_line(const std::string& source) {
  std::string line;
  if (source == "-") {
    if (!std::getline(std::cin, line)) return std::nullopt;
    return line;
  }
  std::ifstream in(source);
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

}  // namespace

// Arguments, address and offer are checked before any engine is started. Then the hub is built,
// the gateway is connected unless signals go through stdio, the share or download is begun, and
// the function waits for the first transfer to end or for the time to run out.
int p2p_command(std::span<char*> args) {
  auto parsed = parse(args);
  if (!parsed) return usage_error("p2p");
  Options o = std::move(*parsed);
  auto base = api::normalize_server_url(o.server);
  if (!base) {
    print_error(base.error().display());
    return 1;
  }

  std::optional<OfferLine> incoming;
  if (!o.send) {
    auto line = first_line(o.offer_json);
    // The empty error only gives both branches one type; when no line could be read, the message
    // below says so instead of using it.
    auto offer = line ? wire::from_text<OfferLine>(*line) : std::unexpected(wire::Error{});
    if (!offer) {
      print_error("offer: " + (line ? offer.error().message : std::string("nothing to read")));
      return 1;
    }
    incoming = std::move(*offer);
  }

  // Declared ahead of the gateway, the file hub and the peer hub, so that it is destroyed after
  // them.
  runtime::Runtime rt(2, 2);
  Ending ending;
  // The signal callback can run on another thread while the gateway is being set or reset; both
  // sides take this lock.
  std::mutex gateway_mutex;
  std::optional<gateway::GatewayHandle> gateway;  // set once signed in
  std::optional<Uuid> first;
  desktop::files::FileHub files;  // where the application keeps a received file's path

  p2p::SignalSender signals = [&](p2p::OutgoingSignal s) {
    // The gateway operation's fields are the printed line's: {"to","transfer_id","signal"}.
    gateway::ClientOp::Signal op{s.to, s.transfer_id, std::move(s.signal)};
    // With stdio the caller carries the signal to the other side, so no gateway is involved.
    if (o.stdio) return print("signal", wire::to_json(op));
    std::lock_guard lock(gateway_mutex);
    // A signal sent while there is no gateway is dropped.
    if (gateway) gateway->send_op(gateway::ClientOp{std::move(op)});
  };
  p2p::EventSink events = [&](p2p::TransferEvent e) {
    print("event", wire::to_json(e));
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // The first transfer seen is the one that counts. Events of others are still printed
          // above, but do not touch the exit status.
          if (!first) first = v.id;
          if (v.id != *first) return;
          if constexpr (std::is_same_v<V, p2p::TransferEvent::Completed>) {
            // The path line goes out before set(0), because the status wakes the waiting thread,
            // which then starts to shut down.
            if (!o.send) {
              auto entry = files.transfers.entry(v.id);
              std::string path;
              // Without an entry or a saved path, the line carries an empty JSON string.
              wire::write_string(path, entry && entry->saved_path ? entry->saved_path->string() : std::string());
              print("path", path);
            }
            ending.set(0);
          } else if constexpr (std::is_same_v<V, p2p::TransferEvent::Failed> ||
                               std::is_same_v<V, p2p::TransferEvent::Cancelled>) {
            ending.set(1);
          }
        },
        e.value);
  };
  p2p::HubSetup setup;
  setup.runtime = &rt;
  setup.peers = webrtc::make_peer_factory(rt);  // real peer connections for --mode auto and direct
  setup.base_folder = api::user_base_folder();
  auto hub = p2p::P2pHub::create(signals, events, setup);
  hub->set_server(api::p2p_relay_url(*base, o.token));

  std::optional<Uuid> me = o.user_id;
  if (!o.stdio) {
    auto client = api::ApiClient::create(o.server, o.token);
    if (!client) {
      print_error(client.error().display());
      return 1;
    }
    auto me_bytes = client->send_sealed_bytes(client->request("GET", "/users/@me"));
    // A failed request hands its error on, so the one check below reports both a failed request
    // and a reply that does not decode.
    auto account = me_bytes ? api::decode_reply<model::Me>(*me_bytes) : std::unexpected(me_bytes.error());
    if (!account) {
      print_error(account.error().display());
      return 1;
    }
    // Replaces an id given with --user-id, so the offer names the account that the token belongs
    // to.
    me = account->user.id;
    auto config = client->client_config();
    if (!config) {
      print_error(config.error().display());
      return 1;
    }
    hub->set_config(*config);
    auto sink = [hub](gateway::GatewayEvent event) {
      // Only signals matter to the hub; other gateway events are ignored.
      auto* server_event = std::get_if<model::ServerEvent>(&event.value);
      if (!server_event) return;
      if (auto* s = std::get_if<model::ServerEvent::Signal>(&server_event->value))
        hub->handle_signal(s->from, s->transfer_id, s->signal);
    };
    // Held across the spawn, so a signal sent meanwhile waits until the gateway is in place.
    std::lock_guard lock(gateway_mutex);
    gateway.emplace(gateway::spawn(rt, gateway::gateway_target(*base, o.token), sink,
                                   gateway::Settings{gateway::Timing{}, api::user_base_folder()}));
  }
  // Mode and addresses are set before the share or download below, so they are in force when the
  // transfer starts.
  if (o.mode) hub->set_relay_mode(*o.mode);
  if (o.bind) hub->set_bind_addresses({*o.bind});

  if (o.stdio) {
    // Detached because getline blocks until input arrives or closes, and joining would hold up the
    // exit for as long. The thread keeps its own copy of the hub pointer. The token and offer
    // lines have been read by now, so it begins at the line after them.
    std::thread([hub] {
      std::string line;
      while (std::getline(std::cin, line)) {
        // Each line is tried as a signal, then as a cancellation; a line that is neither is
        // skipped.
        if (auto s = wire::from_text<model::ServerEvent::Signal>(line))
          hub->handle_signal(s->from, s->transfer_id, s->signal);
        else if (auto c = wire::from_text<CancelLine>(line))
          hub->cancel_transfer(c->cancel);
      }
    }).detach();
  }

  if (o.send) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(o.file, ec);
    // Reports a missing file through ec, so the offer is not printed for something that cannot be
    // read in size.
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
      print_error("file: " + ec.message());
      return 1;
    }
    model::P2pFile file{wire::new_uuid_v4(), path.filename().string(), "application/octet-stream", size};
    // The share is registered before the offer is printed, since whoever reads that line may ask
    // for the file at once.
    hub->add_share(file.offer_id, model::SharedFile{path, file.filename, size, std::nullopt});
    // The owner id is set on both roads: by the account with the gateway, by the check in parse
    // with stdio.
    print("offer", wire::to_json(OfferLine{*me, file}));
  } else {
    // The application's own road: the folder made when missing, the offered name cleaned and
    // reserved, the path kept in the transfer table.
    files.set_download_folder(o.dir);
    auto id = desktop::sharing::prepare_download_file(files, *hub, incoming->owner_id, incoming->file);
    if (!id) {
      print_error(id.error());
      return 1;
    }
  }

  // Stays 3 when the wait runs out before the first transfer ends.
  int status = 3;
  {
    std::unique_lock lock(ending.mutex);
    // The predicate also covers a transfer that ended before the wait began, whose notification
    // nobody was waiting for.
    if (ending.changed.wait_for(lock, std::chrono::seconds(o.seconds), [&] { return ending.status.has_value(); }))
      status = *ending.status;
  }
  // a transfer cancelled by the stop winds down on the runtime: the runtime outlives it
  hub->stop_all(std::chrono::seconds(2));
  {
    // The gateway goes after the hub has stopped, so signals sent while transfers wind down can
    // still leave.
    std::lock_guard lock(gateway_mutex);
    gateway.reset();
  }
  rt.stop();
  return status;
}

}  // namespace qm::probe
