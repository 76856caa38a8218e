// The generic API call: method, path, query and body as the interface gives them, checked so
// that the request stays under the server's own API root.

#include "commands/api_call.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <variant>

#include "commands/args.hpp"
#include "commands/rest.hpp"
#include "commands/table.hpp"
#include "runtime/log.hpp"

namespace qm::desktop::commands {

namespace {

bool ieq_escape(std::string_view at, std::string_view escape) {
  return at.size() >= 3 && at[0] == '%' && at[1] == escape[1] && (at[2] | 0x20) == (escape[2] | 0x20);
}

// A segment that an address parser reads as "." or "..": its dots written plainly or as "%2E"
// in either letter case, and nothing else in it.
bool dot_segment(std::string_view segment) {
  int dots = 0;
  while (!segment.empty() && dots < 3) {
    std::size_t width = segment[0] == '.' ? 1 : ieq_escape(segment, "%2E") ? 3 : 0;
    if (width == 0) return false;
    segment.remove_prefix(width);
    ++dots;
  }
  return segment.empty() && dots >= 1 && dots <= 2;
}

// JSON objects as a name-ordered map holds them: members sorted by name, a repeated name
// keeping its last value, at every depth. A stable sort keeps repeats in arrival order, so
// the last of each run is the value that stays: n log n in the size of the reply.
wire::Value sorted(wire::Value v) {
  if (auto* array = v.get_if<wire::Value::Array>()) {
    for (auto& e : *array) e = sorted(std::move(e));
  } else if (auto* object = v.get_if<wire::Value::Object>()) {
    for (auto& member : *object) member.second = sorted(std::move(member.second));
    std::ranges::stable_sort(*object, {}, &wire::Value::Member::first);
    wire::Value::Object out;
    out.reserve(object->size());
    for (std::size_t i = 0; i < object->size(); ++i)
      if (i + 1 == object->size() || (*object)[i + 1].first != (*object)[i].first)
        out.push_back(std::move((*object)[i]));
    *object = std::move(out);
  }
  return v;
}

// The HTTP status of a failed call, or the kind of failure when no answer came.
std::string failure_status(const api::ClientError& error) {
  struct Kind {
    std::string operator()(const api::ClientError::Api& e) const { return std::to_string(e.status); }
    std::string operator()(const api::ClientError::Network&) const { return "network"; }
    std::string operator()(const api::ClientError::InvalidUrl&) const { return "invalid-url"; }
    std::string operator()(const api::ClientError::Io&) const { return "io"; }
    std::string operator()(const api::ClientError::Other&) const { return "other"; }
  };
  return std::visit(Kind{}, error.kind);
}

}  // namespace

bool allowed_method(std::string_view method) {
  static constexpr std::array<std::string_view, 5> kMethods = {"GET", "POST", "PUT", "PATCH", "DELETE"};
  return std::ranges::find(kMethods, method) != kMethods.end();
}

bool allowed_path(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos) return false;
  if (path.find_first_of("#?\\") != std::string_view::npos) return false;
  if (path == "/gateway") return false;
  // Besides the forms above: control characters (they would end the request line) and escaped
  // slashes and backslashes (a server that decodes them sees other segments).
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    if (c < 0x20 || c == 0x7F) return false;
    std::string_view at = path.substr(i);
    if (ieq_escape(at, "%2F") || ieq_escape(at, "%5C")) return false;
  }
  for (std::size_t at = 1; at <= path.size();) {
    std::size_t end = std::min(path.find('/', at), path.size());
    if (dot_segment(path.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
}

runtime::Task<Outcome> api_call(Context& ctx, Invocation& inv) {
  auto args = read_args<std::string, std::string, std::optional<wire::Value>, std::optional<wire::Value>>(
      inv, "method", "path", "query", "body");
  if (!args) co_return rejected_text(args.error());
  auto [method, path, query, body] = std::move(*args);
  if (!allowed_method(method)) co_return rejected(CommandError::file("unsupported method " + method));
  if (!allowed_path(path)) co_return rejected(CommandError::file("invalid path " + path));
  if (query && !query->is<wire::Value::Object>()) co_return rejected(CommandError::file("query must be an object"));
  if (query) query = sorted(std::move(*query));
  if (body) body = sorted(std::move(*body));
  auto call = [method, path, query, body](const api::ApiClient& c) -> std::expected<wire::Value, api::ClientError> {
    auto reply = c.get_json(method, path, query, body);
    if (!reply) {
      // What was asked and how it ended; the query, the body and the server's text stay out.
      runtime::log(runtime::LogLevel::Warn, "qm_desktop_lib::commands", "api call failed",
                   {{"method", method}, {"path", path}, {"status", failure_status(reply.error())}});
      return reply;
    }
    return sorted(std::move(*reply));
  };
  co_return co_await rest_call(ctx, std::move(call));
}

}  // namespace qm::desktop::commands
