#pragma once
// The page bridge: the page's calls into the core and the core's events to the page.
//
// The run's key is given only to the top frame of the application's own page, and a call is
// served only when it carries the key, so frames showing previews cannot invoke. A call is one
// JSON text that names a command and brings its arguments as a JSON object, or raw bytes as
// Base64 with the headers the command needs; it is answered once, with the JSON text of
// {"ok": ...} or {"err": ...}, or of a raw answer as {"bytes": Base64}. Both cross as strings,
// so this process's JavaScript heap holds no object of the page's data. Names with "|" are the
// shell's own operations, handed to `builtin`. Main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/context.hpp"
#include "commands/invocation.hpp"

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

  // Gives the page its key and listens for its calls, through the view's content manager,
  // which must not outlive this object.
  void attach(WebKitUserContentManager* content);

 private:
  gboolean on_message(JSCValue* msg, WebKitScriptMessageReply* reply);

  commands::Context& commands_;
  std::optional<std::string> run_key_;
  Builtin builtin_;
};

// Delivers one event to the page: its handler gets the name and the parsed payload.
void deliver_event(WebKitWebView* view, const std::string& name, const std::string& json);

}  // namespace qm::desktop::app
