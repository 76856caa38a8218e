#include "app/page_bridge.hpp"

#include <cstddef>

#include "app/logging.hpp"
#include "app/main_thread.hpp"
#include "commands/table.hpp"
#include "platform/pixbuf.hpp"
#include "runtime/log.hpp"
#include "wire/base64.hpp"
#include "wire/json.hpp"
#include "wire/writer.hpp"

namespace qm::desktop::app {

namespace {

constexpr std::size_t kMaxRawBytes = 4 * 1024 * 1024;

template <class T>
using GPtr = platform::GObjectPtr<T>;

// One call from the page, as its bridge module sends it: a single JSON text, so that no object
// graph of the call is built in this process's JavaScript heap.
struct PageCall {
  std::optional<std::string> key;
  std::string cmd;
  std::optional<wire::Value> args;
  std::optional<std::string> bytes;
  std::optional<wire::Value> headers;

  static constexpr std::string_view wire_name = "PageCall";
  static auto wire_fields() {
    return std::tuple{wire::field("key", &PageCall::key), wire::field("cmd", &PageCall::cmd),
                      wire::field("args", &PageCall::args), wire::field("bytes", &PageCall::bytes),
                      wire::field("headers", &PageCall::headers)};
  }
};

// The answer goes back as one JSON text too, which the page's bridge module parses: building it
// here as a JavaScript value (jsc_value_new_from_json) would grow this process's JavaScript heap
// by every history page and snapshot the page asks for.
void reply_with(WebKitScriptMessageReply* reply, JSCContext* js, const commands::Outcome& out) {
  std::string wire;
  if (out.bytes) {
    wire = "{\"bytes\":\"" + wire::encode_base64(*out.bytes) + "\"}";
  } else {
    wire = std::string(out.ok ? "{\"ok\":" : "{\"err\":") + (out.json.empty() ? "null" : out.json) + "}";
  }
  GPtr<JSCValue> value(jsc_value_new_string(js, wire.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out;
  wire::write_string(out, text);
  return out;
}

void PageBridge::attach(WebKitUserContentManager* content) {
  if (!run_key_) {
    runtime::log(runtime::LogLevel::Error, kLogTarget, "page bridge not started: no random key for this run");
    return;
  }
  const std::string key_script = "Object.defineProperty(window, '__qmRunKey', {value: " + json_string(*run_key_) +
                                 ", writable: false, configurable: false, enumerable: false});";
  const char* allow[] = {"app://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(key_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "qm", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::qm",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* msg, WebKitScriptMessageReply* reply,
                                  PageBridge* self) -> gboolean { return self->on_message(msg, reply); }),
                   this);
}

gboolean PageBridge::on_message(JSCValue* msg, WebKitScriptMessageReply* reply) {
  auto refuse = [&](std::string_view text) {
    reply_with(reply, jsc_value_get_context(msg), {false, json_string(text)});
    return TRUE;
  };
  if (!jsc_value_is_string(msg)) return refuse("internal: malformed message");
  gchar* text = jsc_value_to_string(msg);
  auto call = wire::from_text<PageCall>(text);
  g_free(text);
  if (!call) return refuse("internal: malformed message: " + call.error().text());
  if (!run_key_ || call->key != *run_key_)
    return refuse("internal: invocations are served for the application's own page only");
  if (call->cmd.empty()) return refuse("internal: malformed message: no command name");
  commands::Invocation inv;
  inv.command = std::move(call->cmd);

  if (call->bytes) {
    // Raw arguments arrive as Base64 text, as the answer's raw bytes leave.
    if (call->bytes->size() > (kMaxRawBytes + 2) / 3 * 4) return refuse("internal: raw arguments larger than 4 MiB");
    auto decoded = wire::decode_base64(*call->bytes);
    if (!decoded) return refuse("internal: malformed message: raw arguments are not Base64 text");
    inv.body.emplace(decoded->begin(), decoded->end());
    if (auto* headers = call->headers ? call->headers->get_if<wire::Value::Object>() : nullptr) {
      for (auto& [name, value] : *headers) {
        auto* s = value.get_if<std::string>();
        if (!s) return refuse("internal: malformed message: header " + name + " is not text");
        inv.headers.emplace_back(name, std::move(*s));
      }
    }
  } else {
    if (!call->args || !call->args->is<wire::Value::Object>())
      return refuse("internal: malformed message: arguments are not an object");
    inv.args = std::move(*call->args);
  }

  runtime::log(runtime::LogLevel::Debug, kLogTarget, "command", {{"name", inv.command}});
  webkit_script_message_reply_ref(reply);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(msg)));
  inv.responder = commands::Responder([reply, js](commands::Outcome out) {
    post_main([reply, js, out = std::move(out)] {
      reply_with(reply, js, out);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  });
  if (inv.command.find('|') != std::string::npos) {
    inv.responder.settle(builtin_(inv));
  } else {
    const std::string name = inv.command;
    auto responder = inv.responder;
    if (!commands::dispatch(commands_, std::move(inv)))
      responder.settle({false, json_string(commands::not_found_text(name))});
  }
  return TRUE;
}

void deliver_event(WebKitWebView* view, const std::string& name, const std::string& json) {
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "name", "s", name.c_str());
  g_variant_dict_insert(&args, "payload", "s", json.c_str());
  webkit_web_view_call_async_javascript_function(
      view, "if (typeof window.__qmDeliver === 'function') window.__qmDeliver(name, JSON.parse(payload));", -1,
      g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace qm::desktop::app
