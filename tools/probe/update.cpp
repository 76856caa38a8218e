// qm-probe update: runs the update check, and the installation after it, against a server,
// without restarting.

#include <future>
#include <map>

#include "command.hpp"
#include "shell/update.hpp"
#include "wire/json.hpp"
#include "wire/writer.hpp"

namespace qm::probe {

namespace {

using namespace desktop;

using CheckResult = std::expected<std::optional<shell::UpdateInfo>, std::string>;
using InstallResult = std::expected<void, std::string>;

// Checks a server for an update and, when asked to, installs it, then prints one final OK or ERR
// line. The command thread parses the flags, builds the state and a runtime, starts this coroutine
// and blocks on a promise. The coroutine delivers both results together, and progress events are
// printed from the sink while it runs.
runtime::Task<> run(runtime::Runtime& rt, shell::AppState& state, shell::Pending& pending, bool install,
                    std::promise<std::pair<CheckResult, InstallResult>>& done) {
  CheckResult checked = co_await shell::check_update(rt, state, pending);
  InstallResult installed;
  // A failing check ends it; without an update the installation answers that none is pending.
  if (checked && install) installed = co_await shell::install_update(rt, state, pending);
  done.set_value({std::move(checked), std::move(installed)});
}

int answer(bool ok, std::string json) {
  write_stdout((ok ? "OK " : "ERR ") + json + "\n");
  return ok ? 0 : 1;
}

// The message is encoded as a JSON string, so quotes or line breaks in it cannot break the single
// answer line.
int failure(std::string_view text) {
  std::string json;
  wire::write_string(json, text);
  return answer(false, std::move(json));
}

}  // namespace

int update_command(std::span<char*> args) {
  if (args.empty()) return usage_error("update");
  std::string_view mode = args[0];
  bool install = mode == "install";
  if (!install && mode != "check") return usage_error("update");
  std::map<std::string_view, std::string> flags;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    std::string_view flag = args[i];
    bool known =
        flag == "--server" || flag == "--current-version" || (install && (flag == "--target" || flag == "--pubkey"));
    // Refusing unknown and repeated flags here is what lets the count below stand for
    // completeness.
    if (!known || i + 1 >= args.size() || flags.contains(flag)) return usage_error("update");
    flags[flag] = args[i + 1];
  }
  // Every flag is known and distinct by now, so four for install or two for check means that none
  // is missing.
  if (flags.size() != (install ? 4u : 2u)) return usage_error("update");

  shell::UpdaterSettings settings = shell::UpdaterSettings::from_build();
  settings.server = flags["--server"];
  while (settings.server->ends_with('/')) settings.server->pop_back();
  settings.current_version = flags["--current-version"];
  if (install) {
    settings.target = std::filesystem::path(flags["--target"]);
    settings.public_key = flags["--pubkey"];
  }
  // Keeps this process running after an installation, so that it can still print its answer.
  settings.restart = false;

  // One flushed line per progress event, as the page would receive it.
  shell::Sinks sinks;
  sinks.emit = [](std::string_view name, std::string payload) {
    std::string line = "{\"event\":";
    wire::write_string(line, name);
    write_stdout(line + ",\"payload\":" + payload + "}\n");
  };
  shell::AppState state(std::move(sinks), std::nullopt);
  shell::Pending pending(std::move(settings));
  runtime::Runtime rt(2, 2);
  std::promise<std::pair<CheckResult, InstallResult>> done;
  auto result = done.get_future();
  rt.spawn_detached(run(rt, state, pending, install, done));
  // Waits for the coroutine, which uses the locals above by reference.
  auto [checked, installed] = result.get();
  // The check must be looked at first: when it fails, the installation result is still its
  // default, which reads as success.
  if (!checked) return failure(checked.error());
  // Two layers: the outer one says whether the check worked, the inner one whether there is an
  // update, with null for none.
  if (!install) return answer(true, *checked ? wire::to_json(**checked) : "null");
  if (!installed) return failure(installed.error());
  return answer(true, "null");
}

}  // namespace qm::probe
