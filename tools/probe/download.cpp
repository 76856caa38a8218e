// qm-probe download, upload and org-export: the file commands through the real dispatch,
// printing every transfer event and alert as it happens, one flushed line each.

#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>

#include "command.hpp"
#include "commands/table.hpp"
#include "file_shell.hpp"
#include "wire/writer.hpp"

namespace qm::probe {

namespace {

using namespace desktop;

// Hands the mark, the JSON and the newline over in one write_stdout call, not in pieces.
// line("OK", "null") gives "OK null" and a newline.
void line(std::string_view mark, std::string_view json) {
  std::string out(mark);
  out.append(" ").append(json).append("\n");
  write_stdout(out);
}

// The client comes by value, so the coroutine owns it. state and done are references and must
// outlive the task, which the caller ensures by waiting on the promise. It is set only after the
// session has been replaced.
runtime::Task<> sign_in(shell::AppState& state, api::ApiClient client, std::promise<void>& done) {
  std::optional<shell::Session> session(shell::Session{std::move(client), wire::Uuid{}});
  co_await state.replace_session(std::move(session));
  done.set_value();
}

// Passes the session out through the promise, so it is destroyed by the waiting thread and not
// inside this task.
runtime::Task<> sign_out(shell::AppState& state, std::promise<std::optional<shell::Session>>& taken) {
  taken.set_value(co_await state.take_session());
}

// Watches the one transfer: its end, and the byte count at which to cancel it.
struct Watch {
  // Guards the fields below once events can arrive: seen() runs from the event sink while
  // download_command waits on `changed`.
  std::mutex mutex;
  std::condition_variable changed;
  // Taken from the first event that parses; later events with another id are ignored.
  std::optional<std::string> id;
  std::optional<std::string> end;  // "completed", "failed" or "cancelled"
  std::optional<std::uint64_t> cancel_at;
  // Raised by seen() and lowered by the waiting loop before it sends the cancellation.
  bool cancel_now = false;

  void seen(const std::string& json) {
    auto v = wire::parse_value(json);
    if (!v) return;
    auto text = [&](std::string_view key) -> std::string {
      if (const auto* o = v->get_if<wire::Value::Object>())
        for (const auto& [k, m] : *o)
          if (k == key)
            if (const auto* s = m.get_if<std::string>()) return *s;
      return {};
    };
    std::string kind = text("kind");
    std::lock_guard lock(mutex);
    if (!id) id = text("id");
    if (text("id") != *id) return;
    if (kind == "completed" || kind == "failed" || kind == "cancelled") end = kind;
    if (kind == "progress" && cancel_at) {
      // No null check is needed: a kind of "progress" can only have been read from an object.
      const auto* o = v->get_if<wire::Value::Object>();
      for (const auto& [k, m] : *o)
        if (k == "bytes")
          if (const auto* n = m.get_if<std::uint64_t>(); n && *n >= *cancel_at) {
            // Clearing the mark makes the request happen once. With a mark of 1000, a progress of
            // 600 does nothing, 1400 raises cancel_now, and 2000 finds no mark left.
            cancel_now = true;
            cancel_at.reset();
          }
    }
    changed.notify_all();
  }
};

// Turns the dispatch's callback into a blocking call: the calling thread sleeps until the
// responder delivers the outcome. The promise is shared with the responder, so it lives as long as
// the responder does, even if run() has already returned.
commands::Outcome run(commands::Context& ctx, std::string name, wire::Value args) {
  auto answer = std::make_shared<std::promise<commands::Outcome>>();
  auto outcome = answer->get_future();
  commands::Invocation inv{
      std::move(name), std::move(args), std::nullopt, {}, commands::Responder([answer](commands::Outcome o) {
        answer->set_value(std::move(o));
      })};
  commands::dispatch(ctx, std::move(inv));
  return outcome.get();
}

// The arguments object on standard input; ERR and none when it does not read.
std::optional<wire::Value> stdin_arguments() {
  auto parsed = wire::parse_value(read_stdin());
  if (parsed) return std::move(*parsed);
  std::string json;
  wire::write_string(json, "arguments: " + parsed.error().text());
  line("ERR", json);
  return std::nullopt;
}

// Prints each transfer event as EVENT and each alert as ALERT; `seen` also gets the events.
shell::Sinks printing_sinks(std::function<void(const std::string&)> seen = {}) {
  return {[seen](std::string_view name, std::string json) {
            if (name != "transfer://event") return;
            line("EVENT", json);
            // Called after the line is printed, so the EVENT that reaches the cancel mark stands
            // before the CANCEL line it causes. Upload and org-export pass no function here.
            if (seen) seen(json);
          },
          [](std::string title, std::string body, bool) {
            std::string json = "{\"title\":";
            wire::write_string(json, title);
            json += ",\"body\":";
            wire::write_string(json, body);
            line("ALERT", json + "}");
          }};
}

// What every file subcommand needs: the state, the runtime, the probe's file shell and the
// command context, signed in when a server is given.
struct Probe {
  // Member order matters: ctx is built from the members above it, so it comes last. Destruction
  // runs in reverse, so ctx, files and rt go before the state they work on.
  shell::AppState state;
  api::LoginChoice choice;
  shell::Pending pending{[] {
    shell::UpdaterSettings updater = shell::UpdaterSettings::from_build();
    updater.restart = false;
    return updater;
  }()};
  runtime::Runtime rt{2, 2};
  ProbeFileShell files;
  commands::Context ctx{rt, state, choice, pending, nullptr, &files};

  explicit Probe(shell::Sinks sinks) : state(std::move(sinks)) {}
  // Takes the session out while the runtime can still run a task, since the members are destroyed
  // only after this body. Blocking on the future also keeps the local promise alive until it is
  // set. Without a sign-in there is simply no session to drop.
  ~Probe() {
    std::promise<std::optional<shell::Session>> taken;
    rt.spawn_detached(sign_out(state, taken));
    taken.get_future().get();
  }
  // Returns only once the session is in place, so the next command finds it. When no client can be
  // made it prints the ERR line itself, and the caller just exits with 1.
  bool sign_in_to(const std::string& server, std::string token) {
    auto client = api::ApiClient::create(server, std::move(token));
    if (!client) {
      line("ERR", wire::to_json(commands::CommandError::from_client_error(client.error())));
      return false;
    }
    std::promise<void> done;
    rt.spawn_detached(sign_in(state, std::move(*client), done));
    done.get_future().wait();
    return true;
  }
};

}  // namespace

int upload_command(std::span<char*> args) {
  std::optional<std::string> server, token, channel;
  std::vector<std::filesystem::path> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view flag = args[i];
    // A value flag standing last has no value, so it falls through to the "--" test and gives the
    // usage error instead of being taken for a path.
    bool has_value = i + 1 < args.size();
    if (flag == "--server" && has_value)
      server = args[++i];
    else if (flag == "--token" && has_value)
      token = args[++i];
    else if (flag == "--channel" && has_value)
      channel = args[++i];
    else if (flag.starts_with("--"))
      return usage_error("upload");
    else
      paths.emplace_back(args[i]);
  }
  token = session_token(std::move(token));
  if (!server || !token || !channel || paths.empty()) return usage_error("upload");
  Probe p(printing_sinks());
  if (!p.sign_in_to(*server, std::move(*token))) return 1;
  // Must be set before pick_files runs, because the file shell answers the dialog with this list.
  p.files.picked = paths;
  commands::Outcome picked = run(p.ctx, "pick_files", *wire::parse_value("{}"));
  line("PICKED", picked.json);
  int status = 0;
  auto list = wire::parse_value(picked.json);
  if (const auto* items = list ? list->get_if<wire::Value::Array>() : nullptr)
    for (const auto& item : *items) {
      const auto* fields = item.get_if<wire::Value::Object>();
      // The token is taken by position: the first field of each picked item, whatever its key.
      // Items without a string there are skipped.
      const std::string* tok = fields && !fields->empty() ? fields->front().second.get_if<std::string>() : nullptr;
      if (!tok) continue;
      std::string a = "{\"channelId\":";
      wire::write_string(a, *channel);
      a += ",\"token\":\"" + *tok + "\"}";
      auto parsed = wire::parse_value(a);
      if (!parsed) return usage_error("upload");
      commands::Outcome o = run(p.ctx, "upload_picked", std::move(*parsed));
      line(o.ok ? "OK" : "ERR", o.json);
      // One failed upload makes the exit status 1, but the remaining files are still tried.
      if (!o.ok) status = 1;
    }
  return status;
}

int org_export_command(std::span<char*> args) {
  std::optional<std::string> out;
  bool cancel = false;
  if (args.size() == 2 && std::string_view(args[0]) == "--out")
    out = args[1];
  else if (args.size() == 1 && std::string_view(args[0]) == "--cancel")
    cancel = true;
  else
    return usage_error("org-export");
  auto parsed = stdin_arguments();
  if (!parsed) return 1;
  Probe p(printing_sinks());
  // Stands in for the save dialog: prints what the dialog would have shown, then answers from the
  // command line.
  p.files.on_save = [out, cancel](const desktop::files::SaveDialog& d) -> desktop::files::SaveAnswer {
    std::string json = "{\"title\":";
    wire::write_string(json, d.title);
    json += ",\"name\":";
    wire::write_string(json, d.proposed_name);
    json += ",\"filter\":";
    wire::write_string(json, d.filter_name);
    json += ",\"extension\":";
    wire::write_string(json, d.extension);
    line("DIALOG", json + "}");
    if (cancel) return desktop::files::SaveCancelled{};
    // out holds a value here, since the argument check accepts either --out with a path or
    // --cancel alone.
    return desktop::files::SaveChosen{*out};
  };
  commands::Outcome o = run(p.ctx, "save_org_export", std::move(*parsed));
  line(o.ok ? "OK" : "ERR", o.json);
  return o.ok ? 0 : 1;
}

int download_command(std::span<char*> args) {
  std::optional<std::string> server, token, dir, then;
  std::optional<std::uint64_t> cancel_at;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string_view flag = args[i];
    if (i + 1 >= args.size()) return usage_error("download");
    std::string value = args[i + 1];
    if (flag == "--server")
      server = value;
    else if (flag == "--token")
      token = value;
    else if (flag == "--dir")
      dir = value;
    else if (flag == "--cancel-at")
      cancel_at = std::stoull(value);
    else if (flag == "--then" && (value == "reveal" || value == "open"))
      then = value;
    else
      return usage_error("download");
  }
  if (!dir || (token && !server)) return usage_error("download");
  if (server) {
    // Comes before stdin_arguments(), because "--token -" takes the first line of the same
    // standard input.
    token = session_token(std::move(token));
    if (!token) return usage_error("download");
  }
  auto parsed = stdin_arguments();
  if (!parsed) return 1;

  // Declared before the Probe, whose sink refers to it, so it is still there for events that
  // arrive while the Probe is torn down.
  Watch watch;
  watch.cancel_at = cancel_at;
  Probe p(printing_sinks([&watch](const std::string& json) { watch.seen(json); }));
  auto& state = p.state;
  auto& ctx = p.ctx;
  state.files().set_download_folder(*dir);
  if (server && !p.sign_in_to(*server, std::move(*token))) return 1;

  commands::Outcome o = run(ctx, "download_attachment", std::move(*parsed));
  line(o.ok ? "OK" : "ERR", o.json);
  // Stays 1 unless the transfer completes; a refused, failed or cancelled download exits with 1.
  int status = 1;
  if (o.ok) {
    std::string id =
        wire::parse_value(o.json)->get_if<std::string>() ? *wire::parse_value(o.json)->get_if<std::string>() : "";
    std::unique_lock lock(watch.mutex);
    for (;;) {
      watch.changed.wait(lock, [&] { return watch.end || watch.cancel_now; });
      // The end is checked first, so a transfer that finished in the meantime is not cancelled.
      if (watch.end) break;
      watch.cancel_now = false;
      // The lock must be released here: run() blocks until the command answers, and an event sent
      // meanwhile needs the mutex in seen(). Holding it could deadlock.
      lock.unlock();
      line("CANCEL", run(ctx, "cancel_transfer", *wire::parse_value("{\"transferId\":\"" + id + "\"}")).json);
      lock.lock();
    }
    bool completed = watch.end == "completed";
    lock.unlock();
    if (completed) {
      status = 0;
      auto uuid = wire::Uuid::parse(id);
      if (auto path = state.files().transfers.completed_path(*uuid)) {
        line("PATH", path->string());
      }
      if (then) {
        auto r = run(ctx, *then == "reveal" ? "reveal_download" : "open_download",
                     *wire::parse_value("{\"transferId\":\"" + id + "\"}"));
        line(r.ok ? "OK" : "ERR", r.json);
        // A completed download still exits with 1 when the file cannot be shown or opened.
        if (!r.ok) status = 1;
      }
    }
  }
  return status;
}

}  // namespace qm::probe
