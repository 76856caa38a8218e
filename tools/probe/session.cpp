// qm-probe session: signs in, restores, signs out or reads the last server through the real
// dispatch with one application state, the Secret Service of the current session bus and the
// X display's idle time when there is one. Prints each answer as OK/ERR <json> and, with
// --seconds, the page events that follow.

#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "command.hpp"
#include "commands/table.hpp"
#include "wire/writer.hpp"

namespace qm::probe {

namespace {

using namespace desktop;
using Flags = std::map<std::string, std::string, std::less<>>;

// The page events, kept until they are printed.
struct EventLine {
  // The application pushes events from runtime threads while the command's own thread flushes
  // them.
  std::mutex mutex;
  std::deque<std::string> lines;
  // The name is escaped here, but json is inserted as it stands and must already be valid JSON: a
  // name x with {} gives {"event":"x","payload":{}}.
  void push(std::string_view name, const std::string& json) {
    std::string line = R"({"event":)";
    wire::write_string(line, name);
    line.append(R"(,"payload":)").append(json).append("}\n");
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }
  void flush() {
    std::deque<std::string> out;
    {
      std::lock_guard lock(mutex);
      // Taking the whole queue under the lock and writing after it is released keeps a slow reader
      // of standard output from blocking push.
      out.swap(lines);
    }
    for (const auto& l : out) write_stdout(l);
  }
};

// Returns a complete JSON string, quotes included, so user text can be joined into the hand-built
// argument objects: a"b becomes "a\"b".
std::string text(std::string_view s) {
  std::string out;
  wire::write_string(out, s);
  return out;
}

// Member order matters. The state's sink pushes into events, which is therefore built first and
// destroyed last, and ctx comes after the members it refers to. The runtime is destroyed before
// the state that its tasks use.
struct Probe {
  EventLine events;
  shell::AppState state;
  api::LoginChoice choice;
  shell::Pending pending;
  runtime::Runtime rt{2, 2};
  commands::Context ctx{rt, state, choice, pending};

  Probe(std::optional<std::string> default_server, shell::SessionSettings settings)
      : state(shell::Sinks{[this](std::string_view name, std::string json) { events.push(name, json); }},
              std::move(default_server), std::move(settings)) {}

  // The session ends here, off the runtime, so that its gateway task has unwound before the
  // runtime stops.
  ~Probe() {
    std::promise<std::optional<shell::Session>> taken;
    // State and promise are passed as parameters rather than captured: a coroutine keeps its
    // parameters in its own frame, while captures live in the lambda object.
    auto take = [](shell::AppState& s, std::promise<std::optional<shell::Session>>& p) -> runtime::Task<> {
      auto session = co_await s.take_session();
      p.set_value(std::move(session));
    };
    rt.spawn_detached(take(state, taken));
    // Blocks until the task has handed the session over; the unused result is then destroyed on
    // this thread.
    taken.get_future().get();
  }

  // Turns the asynchronous dispatch into a blocking call: the responder fulfils a promise, and
  // this waits for it, prints the answer and returns it. Page events raised meanwhile stay queued,
  // so they do not come between the answers.
  commands::Outcome run(std::string name, std::string args_json) {
    auto args = wire::parse_value(args_json);
    // Shared with the responder, so the promise lives for as long as the responder's function
    // does.
    auto answer = std::make_shared<std::promise<commands::Outcome>>();
    auto outcome = answer->get_future();
    commands::Invocation inv{std::move(name),
                             args ? std::move(*args) : wire::Value(),
                             std::nullopt,
                             {},
                             commands::Responder([answer](commands::Outcome o) { answer->set_value(std::move(o)); })};
    commands::dispatch(ctx, std::move(inv));
    commands::Outcome o = outcome.get();
    write_stdout(std::string(o.ok ? "OK " : "ERR ") + o.json + "\n");
    return o;
  }
};

// "--name value" pairs; false on a stray argument or a missing value.
bool read_flags(std::span<char*> args, Flags& out) {
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string_view flag = args[i];
    // A flag must start with two dashes and have a value after it; the dashes are dropped from the
    // key, and a repeated flag keeps its last value.
    if (!flag.starts_with("--") || i + 1 >= args.size()) return false;
    out[std::string(flag.substr(2))] = args[i + 1];
  }
  return true;
}

// A missing flag gives the fallback, while nullopt means that the flag was there but unreadable,
// which callers turn into the usage text.
std::optional<unsigned> number(const Flags& f, std::string_view key, unsigned fallback) {
  auto it = f.find(key);
  if (it == f.end()) return fallback;
  try {
    std::size_t used = 0;
    unsigned long v = std::stoul(it->second, &used);
    // stoul accepts leading digits and ignores what follows, so "5x" reads as 5 with one of two
    // characters used and is refused here. Text without digits or out of range throws instead.
    if (used != it->second.size()) return std::nullopt;
    return static_cast<unsigned>(v);
  } catch (...) {
    return std::nullopt;
  }
}

// Accepts a flag that is either in the verb's list or common to all verbs, so that a misspelt one
// ends in the usage text rather than being ignored.
bool only(const Flags& f, std::initializer_list<std::string_view> allowed) {
  static constexpr std::string_view common[] = {"data-dir", "default-server", "seconds"};
  for (const auto& [k, v] : f)
    if (std::ranges::find(allowed, k) == allowed.end() && std::ranges::find(common, k) == std::end(common))
      return false;
  return true;
}

}  // namespace

// Checks every flag before building the Probe, so a wrong command line starts no runtime. The verb
// then decides which commands are run, and the last answer that counts gives the status.
int session_command(std::span<char*> args) {
  if (args.empty()) return usage_error("session");
  std::string_view verb = args[0];
  Flags f;
  if (!read_flags(args.subspan(1), f)) return usage_error("session");
  auto seconds = number(f, "seconds", 0);
  if (!seconds) return usage_error("session");

  bool ok_flags = verb == "login" ? only(f, {"server", "login", "password", "auto-login", "otp", "new-password"}) &&
                                        f.contains("server") && f.contains("login") && f.contains("password")
                  : verb == "qr" ? only(f, {"server", "poll-ms", "max-polls"}) && f.contains("server")
                  : verb == "restore" || verb == "logout" || verb == "last-server" ? only(f, {})
                                                                                   : false;
  auto auto_login = f.contains("auto-login") ? f["auto-login"] : "true";
  // Read for every verb; those without these flags get the defaults, which pass the check below.
  auto poll_ms = number(f, "poll-ms", 1000), max_polls = number(f, "max-polls", 60);
  if (!ok_flags || (auto_login != "true" && auto_login != "false") || !poll_ms || !max_polls)
    return usage_error("session");

  shell::SessionSettings settings;
  // Without --data-dir the settings keep their default store.
  if (f.contains("data-dir")) settings.store = shell::SessionStore(std::filesystem::path(f["data-dir"]));
  std::optional<std::string> default_server =
      f.contains("default-server") ? std::optional(f["default-server"]) : api::default_server_url();
  Probe probe(std::move(default_server), std::move(settings));

  bool ok = true;
  if (verb == "login") {
    // The object is left without its closing brace so that the optional fields can be appended;
    // the brace is added at the call.
    std::string a = R"({"serverUrl":)" + text(f["server"]) + R"(,"login":)" + text(f["login"]) + R"(,"password":)" +
                    text(f["password"]) + R"(,"autoLogin":)" + auto_login + R"(,"visibility":{"__channel":0})";
    if (f.contains("otp")) a += R"(,"otp":)" + text(f["otp"]);
    if (f.contains("new-password")) a += R"(,"newPassword":)" + text(f["new-password"]);
    ok = probe.run("login", a + "}").ok;
  } else if (verb == "qr") {
    // Also left open: qr_start closes it at once, while the poll adds its key first.
    std::string server = R"({"serverUrl":)" + text(f["server"]);
    auto start = probe.run("qr_start", server + "}");
    ok = start.ok;
    if (ok) {
      auto ticket = wire::from_text<model::QrLogin>(start.json);
      std::string poll =
          server + R"(,"pollKey":)" + text(ticket ? ticket->poll_key : "") + R"(,"visibility":{"__channel":0}})";
      bool confirmed = false;
      for (unsigned i = 0; i < *max_polls && ok && !confirmed; ++i) {
        // The wait comes between polls, not before the first: the defaults of 60 polls and 1000 ms
        // give 59 waits, about a minute.
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(*poll_ms));
        auto o = probe.run("qr_poll", poll);
        ok = o.ok;
        // An answer of null means not confirmed yet, and any other successful answer ends the
        // loop.
        confirmed = o.json != "null";
      }
      // Running out of polls without a confirmation counts as failure, though every single poll
      // answered OK.
      ok = ok && confirmed;
    }
  } else if (verb == "restore") {
    ok = probe.run("restore_session", "{}").ok;
  } else if (verb == "logout") {
    // This process starts with a fresh state, so the stored session is restored before it is
    // signed out. Its answer is printed but does not decide the status.
    probe.run("restore_session", "{}");
    ok = probe.run("logout", "{}").ok;
  } else {
    ok = probe.run("last_server_url", "{}").ok;
  }

  // Queued events are printed only here, including those raised during the commands; with 0
  // seconds they are not printed.
  if (*seconds > 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(*seconds);
    while (std::chrono::steady_clock::now() < until) {
      probe.events.flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Picks up what arrived during the last 50 ms sleep.
    probe.events.flush();
  }
  return ok ? 0 : 1;
}

}  // namespace qm::probe
