#include "commands/dispatch.hpp"

#include <exception>

#include "wire/writer.hpp"

namespace qm::desktop::commands {

namespace {

runtime::Task<> run_task(const CommandSpec* spec, Context* ctx, Invocation inv) {
  Outcome out;
  try {
    out = co_await spec->task(*ctx, inv);
  } catch (const std::exception& e) {
    out = rejected_text(std::string("internal: ") + e.what());
  }
  inv.responder.settle(std::move(out));
}

}  // namespace

Outcome rejected_text(std::string_view text) {
  Outcome o{false, {}};
  wire::write_string(o.json, text);
  return o;
}

std::string not_found_text(std::string_view name) {
  std::string out = "Command ";
  out.append(name).append(" not found");
  return out;
}

bool dispatch(std::span<const CommandSpec> table, Context& ctx, runtime::Runtime& rt, Invocation inv) {
  const CommandSpec* spec = nullptr;
  for (const auto& s : table) {
    if (s.name.size() == inv.command.size() && s.name == inv.command) {
      spec = &s;
      break;
    }
  }
  if (!spec) return false;
  if (spec->now) {
    Outcome out = spec->now(ctx, inv);
    inv.responder.settle(std::move(out));
  } else {
    rt.spawn_detached(run_task(spec, &ctx, std::move(inv)));
  }
  return true;
}

}  // namespace qm::desktop::commands
