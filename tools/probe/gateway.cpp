// qm-probe gateway: runs the gateway task against a server and prints what it hands on.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "api/address.hpp"
#include "api/dev_certificate.hpp"
#include "command.hpp"
#include "gateway/handle.hpp"
#include "wire/writer.hpp"

namespace qm::probe {

int gateway_command(std::span<char*> args) {
  std::optional<std::string> server, token;
  // Without a value the command runs until the server refuses the token.
  std::optional<long> seconds;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string_view flag = args[i];
    if (i + 1 >= args.size()) return usage_error("gateway");
    if (flag == "--server") {
      server = args[i + 1];
    } else if (flag == "--token") {
      token = args[i + 1];
    } else if (flag == "--seconds") {
      char* end = nullptr;
      long n = std::strtol(args[i + 1], &end, 10);
      // The whole argument must be a number: "10s" stops at the "s" and is refused, as is "-1".
      // "0" is accepted and ends the wait at once.
      if (!end || *end || n < 0) return usage_error("gateway");
      seconds = n;
    } else {
      return usage_error("gateway");
    }
  }
  token = session_token(std::move(token));
  if (!server || !token) return usage_error("gateway");
  auto base = api::normalize_server_url(*server);
  if (!base) {
    std::string line = "{\"error\":";
    wire::write_string(line, base.error().display());
    write_stdout(line + "}\n");
    return 1;
  }

  std::mutex mutex;
  std::condition_variable ended;
  bool unauthorized = false;
  // Captures the mutex, condition and flag by reference, so they are declared before the runtime
  // and the handle and outlive both.
  auto sink = [&](gateway::GatewayEvent event) {
    auto page = gateway::to_page_event(event);
    std::string line = "{\"event\":";
    wire::write_string(line, page.name);
    line += ",\"payload\":" + page.payload + "}\n";
    write_stdout(line);
    if (auto* s = std::get_if<gateway::ConnectionStatus>(&event.value);
        s && *s == gateway::ConnectionStatus::Unauthorized) {
      // Setting the flag under the mutex keeps the waiter from missing the wake-up between testing
      // it and going to sleep.
      std::lock_guard lock(mutex);
      unauthorized = true;
      ended.notify_all();
    }
  };

  runtime::Runtime rt(2, 1);
  {
    auto handle = gateway::spawn(rt, gateway::gateway_target(*base, *token), sink,
                                 gateway::Settings{gateway::Timing{}, api::user_base_folder()});
    // Declared after the handle, so it is released first when the block ends. A sink call waiting
    // for the mutex can then finish while the handle is destroyed.
    std::unique_lock lock(mutex);
    auto stop = [&] { return unauthorized; };
    if (seconds)
      ended.wait_for(lock, std::chrono::seconds(*seconds), stop);
    else
      ended.wait(lock, stop);
  }
  // 3 tells a refused token apart from time running out, which is 0.
  return unauthorized ? 3 : 0;
}

}  // namespace qm::probe
