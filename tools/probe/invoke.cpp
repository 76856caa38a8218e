// qm-probe invoke: runs one command of the interface through the real dispatch.

#include <openssl/sha.h>

#include <cstdio>
#include <future>
#include <memory>

#include "command.hpp"
#include "commands/table.hpp"
#include "protocol/exchange.hpp"
#include "wire/text.hpp"
#include "wire/writer.hpp"

namespace qm::probe {

namespace {

using namespace desktop;

// state and done are references, so the caller waits for done before leaving their scope.
runtime::Task<> sign_in(shell::AppState& state, api::ApiClient client, std::promise<void>& done) {
  // A named value, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
  std::optional<shell::Session> session(shell::Session{std::move(client), wire::Uuid{}});
  co_await state.replace_session(std::move(session));
  done.set_value();
}

// Returns the exit status that belongs to the mark, so callers can print and return in one
// statement.
int print(std::string_view mark, std::string_view json) {
  std::string line(mark);
  line.append(" ").append(json).append("\n");
  write_stdout(line);
  return mark == "OK" ? 0 : 1;
}

int print_text(std::string_view text) {
  std::string json;
  wire::write_string(json, text);
  return print("ERR", json);
}

}  // namespace

int invoke_command(std::span<char*> args) {
  if (args.empty()) return usage_error("invoke");
  std::string name = args[0];
  std::optional<std::string> server, token;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    std::string_view flag = args[i];
    if (i + 1 >= args.size()) return usage_error("invoke");
    if (flag == "--server")
      server = args[i + 1];
    else if (flag == "--token")
      token = args[i + 1];
    else
      return usage_error("invoke");
  }
  if (token && !server) return usage_error("invoke");
  if (server) {
    // Has to run before read_stdin() below: with "--token -" the first line of standard input is
    // the token and the arguments follow it.
    token = session_token(std::move(token));
    if (!token) return usage_error("invoke");
  }

  auto parsed = wire::parse_value(read_stdin());
  // Bad arguments end the command here, before a runtime is started or a session made.
  if (!parsed) return print_text("arguments: " + parsed.error().text());

  shell::AppState state;
  api::LoginChoice choice;
  shell::UpdaterSettings updater = shell::UpdaterSettings::from_build();
  updater.restart = false;
  shell::Pending pending(std::move(updater));
  runtime::Runtime rt(2, 2);
  commands::Context ctx{rt, state, choice, pending};
  if (server) {
    auto client = api::ApiClient::create(*server, std::move(*token));
    if (!client) return print("ERR", wire::to_json(commands::CommandError::from_client_error(client.error())));
    std::promise<void> done;
    rt.spawn_detached(sign_in(state, std::move(*client), done));
    // Waits for the session to be in place, so the command dispatched below runs signed in.
    done.get_future().wait();
  }

  // Shared with the responder, so the promise outlives this function's own use of it if the
  // responder is held longer.
  auto answer = std::make_shared<std::promise<commands::Outcome>>();
  auto outcome = answer->get_future();
  commands::Invocation inv{
      name, std::move(*parsed), std::nullopt, {}, commands::Responder([answer](commands::Outcome o) {
        answer->set_value(std::move(o));
      })};
  // A false result is reported as an unknown name, and the function returns without waiting on the
  // future.
  if (!commands::dispatch(ctx, std::move(inv))) return print_text(commands::not_found_text(name));
  commands::Outcome o = outcome.get();
  // Tested before o.ok, as a raw answer is not printed as JSON. Three bytes give "OK BYTES 3 " and
  // 64 hex digits, the SHA-256 of the content, so binary data never reaches the output.
  if (o.bytes) {
    // A raw answer: its length and digest.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(o.bytes->data(), o.bytes->size(), digest);
    return print("OK", "BYTES " + std::to_string(o.bytes->size()) + " " +
                           wire::to_hex(std::span<const std::uint8_t>(digest, sizeof digest)));
  }
  return print(o.ok ? "OK" : "ERR", o.json);
}

}  // namespace qm::probe
