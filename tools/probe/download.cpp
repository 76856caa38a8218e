// qm-probe download: runs download_attachment through the real dispatch into a chosen folder
// and prints every transfer event and alert as it happens.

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

void line(std::string_view mark, std::string_view json) {
  std::string out(mark);
  out.append(" ").append(json).append("\n");
  write_stdout(out);
}

runtime::Task<> sign_in(shell::AppState& state, api::ApiClient client, std::promise<void>& done) {
  std::optional<shell::Session> session(shell::Session{std::move(client), wire::Uuid{}});
  co_await state.replace_session(std::move(session));
  done.set_value();
}

runtime::Task<> sign_out(shell::AppState& state, std::promise<std::optional<shell::Session>>& taken) {
  taken.set_value(co_await state.take_session());
}

// Watches the one transfer: its end, and the byte count at which to cancel it.
struct Watch {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> id;
  std::optional<std::string> end;  // "completed", "failed" or "cancelled"
  std::optional<std::uint64_t> cancel_at;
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
      const auto* o = v->get_if<wire::Value::Object>();
      for (const auto& [k, m] : *o)
        if (k == "bytes")
          if (const auto* n = m.get_if<std::uint64_t>(); n && *n >= *cancel_at) {
            cancel_now = true;
            cancel_at.reset();
          }
    }
    changed.notify_all();
  }
};

commands::Outcome run(commands::Context& ctx, std::string name, wire::Value args) {
  auto answer = std::make_shared<std::promise<commands::Outcome>>();
  auto outcome = answer->get_future();
  commands::Invocation inv{std::move(name), std::move(args), std::nullopt, {},
                           commands::Responder([answer](commands::Outcome o) { answer->set_value(std::move(o)); })};
  commands::dispatch(ctx, std::move(inv));
  return outcome.get();
}

}  // namespace

int download_command(std::span<char*> args) {
  std::optional<std::string> server, token, dir, then;
  std::optional<std::uint64_t> cancel_at;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string_view flag = args[i];
    if (i + 1 >= args.size()) return usage_error("download");
    std::string value = args[i + 1];
    if (flag == "--server") server = value;
    else if (flag == "--token") token = value;
    else if (flag == "--dir") dir = value;
    else if (flag == "--cancel-at") cancel_at = std::stoull(value);
    else if (flag == "--then" && (value == "reveal" || value == "open")) then = value;
    else return usage_error("download");
  }
  if (!dir || (token && !server)) return usage_error("download");
  if (server) {
    token = session_token(std::move(token));
    if (!token) return usage_error("download");
  }
  auto parsed = wire::parse_value(read_stdin());
  if (!parsed) {
    std::string json;
    wire::write_string(json, "arguments: " + parsed.error().text());
    line("ERR", json);
    return 1;
  }

  Watch watch;
  watch.cancel_at = cancel_at;
  shell::Sinks sinks{[&watch](std::string_view name, std::string json) {
                       if (name != "transfer://event") return;
                       line("EVENT", json);
                       watch.seen(json);
                     },
                     [](std::string title, std::string body, bool) {
                       std::string json = "{\"title\":";
                       wire::write_string(json, title);
                       json += ",\"body\":";
                       wire::write_string(json, body);
                       line("ALERT", json + "}");
                     }};
  shell::AppState state(std::move(sinks));
  state.files().set_download_folder(*dir);
  api::LoginChoice choice;
  shell::UpdaterSettings updater = shell::UpdaterSettings::from_build();
  updater.restart = false;
  shell::Pending pending(std::move(updater));
  runtime::Runtime rt(2, 2);
  ProbeFileShell shell_files;
  commands::Context ctx{rt, state, choice, pending, nullptr, &shell_files};
  if (server) {
    auto client = api::ApiClient::create(*server, std::move(*token));
    if (!client) {
      line("ERR", wire::to_json(commands::CommandError::from_client_error(client.error())));
      return 1;
    }
    std::promise<void> done;
    rt.spawn_detached(sign_in(state, std::move(*client), done));
    done.get_future().wait();
  }

  commands::Outcome o = run(ctx, "download_attachment", std::move(*parsed));
  line(o.ok ? "OK" : "ERR", o.json);
  int status = 1;
  if (o.ok) {
    std::string id = wire::parse_value(o.json)->get_if<std::string>() ? *wire::parse_value(o.json)->get_if<std::string>() : "";
    std::unique_lock lock(watch.mutex);
    for (;;) {
      watch.changed.wait(lock, [&] { return watch.end || watch.cancel_now; });
      if (watch.end) break;
      watch.cancel_now = false;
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
        if (!r.ok) status = 1;
      }
    }
  }
  std::promise<std::optional<shell::Session>> taken;
  rt.spawn_detached(sign_out(state, taken));
  taken.get_future().get();
  return status;
}

}  // namespace qm::probe
