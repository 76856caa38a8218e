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

void reply_with(WebKitScriptMessageReply* reply, JSCContext* js, const commands::Outcome& out) {
  if (out.bytes) {
    // A raw answer reaches the page as {"bytes": Base64}: the reply's trip to the web process
    // keeps texts, numbers and plain objects only (an ArrayBuffer arrives as an empty object,
    // a Uint8Array as an object of numbered keys).
    GPtr<JSCValue> base64(jsc_value_new_string(js, wire::encode_base64(*out.bytes).c_str()));
    GPtr<JSCValue> object(jsc_value_new_object(js, nullptr, nullptr));
    jsc_value_object_set_property(object.get(), "bytes", base64.get());
    webkit_script_message_reply_return_value(reply, object.get());
    return;
  }
  std::string wire = std::string(out.ok ? "{\"ok\":" : "{\"err\":") + (out.json.empty() ? "null" : out.json) + "}";
  GPtr<JSCValue> value(jsc_value_new_from_json(js, wire.c_str()));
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
  commands::Invocation inv;
  auto refuse = [&](std::string_view text) {
    reply_with(reply, jsc_value_get_context(msg), {false, json_string(text)});
    return TRUE;
  };
  if (!jsc_value_is_object(msg)) return refuse("internal: malformed message");
  auto text_of = [&](const char* name) -> std::optional<std::string> {
    GPtr<JSCValue> v(jsc_value_object_get_property(msg, name));
    if (!v || !jsc_value_is_string(v.get())) return std::nullopt;
    gchar* s = jsc_value_to_string(v.get());
    std::string out = s;
    g_free(s);
    return out;
  };
  if (!run_key_ || text_of("key") != *run_key_)
    return refuse("internal: invocations are served for the application's own page only");
  auto cmd = text_of("cmd");
  if (!cmd || cmd->empty()) return refuse("internal: malformed message: no command name");
  inv.command = *cmd;

  GPtr<JSCValue> bytes(jsc_value_object_get_property(msg, "bytes"));
  if (bytes && !jsc_value_is_undefined(bytes.get())) {
    // Raw arguments arrive as Base64: a typed array does not survive the message's trip.
    auto base64 = text_of("bytes");
    if (!base64) return refuse("internal: malformed message: raw arguments are not Base64 text");
    if (base64->size() > (kMaxRawBytes + 2) / 3 * 4) return refuse("internal: raw arguments larger than 4 MiB");
    auto decoded = wire::decode_base64(*base64);
    if (!decoded) return refuse("internal: malformed message: raw arguments are not Base64 text");
    inv.body.emplace(decoded->begin(), decoded->end());
    GPtr<JSCValue> headers(jsc_value_object_get_property(msg, "headers"));
    if (headers && jsc_value_is_object(headers.get())) {
      gchar** names = jsc_value_object_enumerate_properties(headers.get());
      for (gchar** n = names; n && *n; ++n) {
        GPtr<JSCValue> v(jsc_value_object_get_property(headers.get(), *n));
        gchar* s = jsc_value_to_string(v.get());
        inv.headers.emplace_back(*n, s);
        g_free(s);
      }
      g_strfreev(names);
    }
  } else {
    GPtr<JSCValue> args(jsc_value_object_get_property(msg, "args"));
    gchar* json = args && jsc_value_is_object(args.get()) ? jsc_value_to_json(args.get(), 0) : nullptr;
    if (!json) return refuse("internal: malformed message: arguments are not an object");
    auto parsed = wire::parse_value(json);
    g_free(json);
    if (!parsed) return refuse("internal: malformed message: " + parsed.error().text());
    inv.args = std::move(*parsed);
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
