#pragma once
// The page bridge: the page's calls into the core, and the core's events and answers to the
// page. Everything crosses as JSON text over the page's own scheme, on which the run's key is
// required: the key is given only to the top frame of the application's own page, so frames
// showing previews cannot invoke or listen. No value crosses as a JavaScript value of this
// process: WebKit builds every value that crosses into or out of a page (a script message, its
// reply, the arguments or result of a script run from here) in a JavaScript engine of the UI
// process, which stays resident once started.
//
// Calls: posted to app://localhost/__calls in batches, one batch at a time, so they are
// dispatched in the order the page made them: {"key": the run's key, "calls": [...]}, each
// call naming a command and bringing its arguments as a JSON object, or raw bytes as Base64
// with the headers the command needs, and an id of the page's choosing. The post is answered
// at once with one entry per call: `true` for a call taken, or the refusal of a call refused as
// it arrived; a batch refused as a whole gets one refusal for all its calls.
//
// Events and answers: the page opens app://localhost/__stream with a post of {"key": ...,
// "calls": []} and keeps reading it: one JSON text per line, {"event": name, "payload": ...}
// or {"answer": id, "reply": ...}, in the order they were sent (see PageStream). A reply is
// {"ok": ...} or {"err": ...}, or a raw answer as {"bytes": Base64}.
//
// Names with "|" are the shell's own operations, handed to `builtin`. Main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/page_stream.hpp"
#include "commands/context.hpp"
#include "commands/invocation.hpp"
#include "wire/value.hpp"

namespace qm::desktop::app {

// `text` as a JSON string.
std::string json_string(std::string_view text);

class PageBridge {
 public:
  using Builtin = std::function<commands::Outcome(const commands::Invocation&)>;

  // Without a key (the random source failed) the bridge serves nothing.
  PageBridge(commands::Context& commands, std::optional<std::string> run_key, Builtin builtin)
      : commands_(commands), run_key_(std::move(run_key)), builtin_(std::move(builtin)) {}
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Gives the page its key through the view's content manager.
  void attach(WebKitUserContentManager* content);

  // Serves a request for app://localhost/__calls or __stream.
  void serve(WebKitURISchemeRequest* request);

  // Sends one event to the page; `json` is its payload.
  void event(std::string_view name, std::string_view json);

 private:
  // Takes one call of a batch: "true", or the refusal's text.
  std::string take(wire::Value call);

  commands::Context& commands_;
  std::optional<std::string> run_key_;
  Builtin builtin_;
  PageStream stream_;
};

}  // namespace qm::desktop::app
