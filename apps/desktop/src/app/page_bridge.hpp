#pragma once
// The page bridge: the page's calls into the core and the core's events to the page.
//
// The page posts its calls to app://localhost/__calls, in batches, one batch at a time, so
// they are dispatched in the order the page made them: {"key": the run's key, "calls": [...]},
// each call naming a command and bringing its arguments as a JSON object, or raw bytes as
// Base64 with the headers the command needs, and an id of the page's choosing. The run's key is
// given only to the top frame of the application's own page, and a batch is served only when it
// carries the key, so frames showing previews cannot invoke. The post is answered at once with
// one entry per call: `true` for a call taken, or the refusal of a call refused as it arrived;
// a batch refused as a whole gets one refusal for all its calls. A taken call's answer follows
// as a script running window.__qmAnswer(id, text), in order with the events. An answer's text
// is the JSON of {"ok": ...} or {"err": ...}, or of a raw answer as {"bytes": Base64}.
//
// Nothing crosses as a JavaScript value of this process: WebKit builds every value that crosses
// into or out of the page (a script message, its reply, a function's arguments) in a JavaScript
// engine of the UI process, which stays resident once started. Names with "|" are the shell's
// own operations, handed to `builtin`. Main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

  // Serves one post of the page's calls (a request for app://localhost/__calls).
  void serve(WebKitURISchemeRequest* request);

 private:
  // Takes one call of a batch: "true", or the refusal's text.
  std::string take(WebKitWebView* view, wire::Value call);

  commands::Context& commands_;
  std::optional<std::string> run_key_;
  Builtin builtin_;
};

// Delivers one event to the page: window.__qmDeliver gets the name and the parsed payload.
void deliver_event(WebKitWebView* view, const std::string& name, const std::string& json);

}  // namespace qm::desktop::app
