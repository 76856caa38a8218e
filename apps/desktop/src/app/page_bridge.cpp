/*
 * Takes the page's posts apart into command invocations and sends what comes of them down the
 * stream. serve checks the method, the size, the JSON and the key in turn before it opens the
 * stream or passes each call to take. The post's own answer says only whether each call was taken;
 * the outcome travels later from the call's responder through post_main to the stream, where
 * events go as well.
 */
#include "app/page_bridge.hpp"

#include <cstddef>
#include <optional>
#include <vector>

#include "app/logging.hpp"
#include "app/main_thread.hpp"
#include "app/page_schemes.hpp"
#include "commands/table.hpp"
#include "runtime/log.hpp"
#include "wire/base64.hpp"
#include "wire/json.hpp"
#include "wire/writer.hpp"

namespace qm::desktop::app {

namespace {

// The limit for one call's raw arguments, which take applies to the Base64 text before decoding
// it.
constexpr std::size_t kMaxRawBytes = 4 * 1024 * 1024;
// A batch holds at most a few calls' worth of raw arguments.
constexpr std::size_t kMaxBatchBytes = 32 * 1024 * 1024;

// One post of the page's calls, and one call of it, as its bridge module sends them.
struct PageBatch {
  // Optional, but an absent key never equals the run's key, so serve refuses such a batch.
  std::optional<std::string> key;
  // Kept as unparsed values, so that a malformed call is refused alone and the others still run.
  std::vector<wire::Value> calls;

  static constexpr std::string_view wire_name = "PageBatch";
  static auto wire_fields() {
    return std::tuple{wire::field("key", &PageBatch::key), wire::field("calls", &PageBatch::calls)};
  }
};

// A call brings either args or bytes. When both are there, take uses bytes and ignores args;
// headers count only with bytes.
struct PageCall {
  std::optional<std::string> id;
  std::string cmd;
  std::optional<wire::Value> args;
  std::optional<std::string> bytes;
  std::optional<wire::Value> headers;

  static constexpr std::string_view wire_name = "PageCall";
  static auto wire_fields() {
    return std::tuple{wire::field("id", &PageCall::id), wire::field("cmd", &PageCall::cmd),
                      wire::field("args", &PageCall::args), wire::field("bytes", &PageCall::bytes),
                      wire::field("headers", &PageCall::headers)};
  }
};

// Bytes win over ok and json. The json is pasted in unescaped, so it must already be valid JSON
// text; when empty it becomes null, as in {"ok":null}.
std::string answer_text(const commands::Outcome& out) {
  if (out.bytes) return "{\"bytes\":\"" + wire::encode_base64(*out.bytes) + "\"}";
  return std::string(out.ok ? "{\"ok\":" : "{\"err\":") + (out.json.empty() ? "null" : out.json) + "}";
}

// The request's body, or nothing when it cannot be read or is larger than kMaxBatchBytes.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  // A request without a body reads as empty text, not as a failure; the parser then decides.
  if (!in) return std::string();
  std::optional<std::string> body(std::in_place);
  char chunk[64 * 1024];
  for (;;) {
    const gssize n = g_input_stream_read(in, chunk, sizeof chunk, nullptr, nullptr);
    if (n == 0) break;
    // Tested before the chunk is appended, so the body never grows past the limit.
    if (n < 0 || body->size() + static_cast<std::size_t>(n) > kMaxBatchBytes) {
      body.reset();
      break;
    }
    body->append(chunk, static_cast<std::size_t>(n));
  }
  // The stream came with a reference that is ours to release, also after a failed read.
  g_object_unref(in);
  return body;
}

std::string refusal(std::string_view text) { return answer_text({false, json_string(text)}); }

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
  // Runs at document start, so the key is there before the page's own scripts, which can neither
  // overwrite nor redefine it. json_string turns the key into a quoted script literal.
  const std::string key_script = "Object.defineProperty(window, '__qmRunKey', {value: " + json_string(*run_key_) +
                                 ", writable: false, configurable: false, enumerable: false});";
  const char* allow[] = {"app://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(key_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The content manager holds its own reference to the script.
  webkit_user_script_unref(script);
}

void PageBridge::serve(WebKitURISchemeRequest* request) {
  // Refusals also go out with status 200; the page learns of them from the body.
  auto answer = [request](std::string body) {
    respond(request, {200, {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}}, std::move(body)});
  };
  if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") != 0)
    return answer(refusal("internal: malformed message: calls are posted"));
  auto body = read_body(request);
  if (!body) return answer(refusal("internal: malformed message: unreadable or larger than 32 MiB"));
  auto batch = wire::from_text<PageBatch>(*body);
  if (!batch) return answer(refusal("internal: malformed message: " + batch.error().text()));
  // Comes before the path is looked at, so calls and stream need the key alike.
  if (!run_key_ || batch->key != *run_key_)
    return answer(refusal("internal: invocations are served for the application's own page only"));
  // The stream takes over the request here, so it must not be answered as well. Any other path is
  // served as a batch of calls.
  if (g_strcmp0(webkit_uri_scheme_request_get_path(request), kStreamPath) == 0) {
    if (!batch->calls.empty()) return answer(refusal("internal: malformed message: the stream takes no calls"));
    return stream_.open(request);
  }
  // Builds a JSON array in call order. A size above 1 means an entry already follows the bracket,
  // so a taken call and a refused one give [true,{"err":...}].
  std::string taken = "[";
  for (auto& call : batch->calls) {
    if (taken.size() > 1) taken += ',';
    taken += take(std::move(call));
  }
  answer(taken + "]");
}

void PageBridge::event(std::string_view name, std::string_view json) {
  std::string line = "{\"event\":" + json_string(name) + ",\"payload\":";
  // The payload is pasted in as JSON text; an empty one becomes null.
  line.append(json.empty() ? "null" : json).append("}");
  stream_.send(std::move(line));
}

std::string PageBridge::take(wire::Value message) {
  auto call = wire::from_held<PageCall>(std::move(message));
  if (!call) return refusal("internal: malformed message: " + call.error().text());
  if (call->cmd.empty()) return refusal("internal: malformed message: no command name");
  if (!call->id || call->id->empty()) return refusal("internal: malformed message: no call id");
  commands::Invocation inv;
  inv.command = std::move(call->cmd);

  // The size is tested on the encoded text: 4 MiB is 4194304 bytes, which makes 1398102 groups of
  // three, the last one padded, and so at most 5592408 characters.
  if (call->bytes) {
    // Raw arguments arrive as Base64 text, as the answer's raw bytes leave.
    if (call->bytes->size() > (kMaxRawBytes + 2) / 3 * 4) return refusal("internal: raw arguments larger than 4 MiB");
    auto decoded = wire::decode_base64(*call->bytes);
    if (!decoded) return refusal("internal: malformed message: raw arguments are not Base64 text");
    inv.body.emplace(decoded->begin(), decoded->end());
    // Headers that are absent or not an object are passed over, but a single value that is not
    // text refuses the call.
    if (auto* headers = call->headers ? call->headers->get_if<wire::Value::Object>() : nullptr) {
      for (auto& [name, value] : *headers) {
        auto* s = value.get_if<std::string>();
        if (!s) return refusal("internal: malformed message: header " + name + " is not text");
        inv.headers.emplace_back(name, std::move(*s));
      }
    }
  } else {
    if (!call->args || !call->args->is<wire::Value::Object>())
      return refusal("internal: malformed message: arguments are not an object");
    inv.args = std::move(*call->args);
  }

  runtime::log(runtime::LogLevel::Debug, kLogTarget, "command", {{"name", inv.command}});
  // The responder may be settled on another thread, so post_main brings the answer to the main
  // thread, where the stream belongs. Settled on the main thread, it reaches the stream at once,
  // even before the post is answered. It captures this, so the bridge must outlive every pending
  // call. The id is quoted here because it is pasted into the answer as JSON.
  inv.responder = commands::Responder([this, id = json_string(*call->id)](commands::Outcome out) {
    post_main([this, id, out = std::move(out)] {
      stream_.send("{\"answer\":" + id + ",\"reply\":" + answer_text(out) + "}");
    });
  });
  if (inv.command.find('|') != std::string::npos) {
    // Built-in operations run to their end here, before the next call of the batch is taken.
    inv.responder.settle(builtin_(inv));
  } else {
    // The invocation is moved into dispatch, so the name and a responder are kept back for the
    // case that no such command exists.
    const std::string name = inv.command;
    auto responder = inv.responder;
    if (!commands::dispatch(commands_, std::move(inv)))
      responder.settle({false, json_string(commands::not_found_text(name))});
  }
  // Means taken, not successful: an unknown command also gets true here, and its error follows on
  // the stream.
  return "true";
}

}  // namespace qm::desktop::app
