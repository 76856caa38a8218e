/*
 * Turns one parsed request into one reply without touching the network. A request is logged,
 * matched to a route, opened with its caller's token and handed to the handler, and the reply is
 * sealed with the same token and bound to the same request. Routes, users, the fault switch and
 * the log share one mutex, which is let go before a handler or the session lookup runs, so both
 * may call back into the service. Faults are applied at different stages, from dropping the reply
 * to damaging its sealed record.
 */
#include "testserver/service.hpp"

#include <algorithm>

#include "protocol/exchange.hpp"
#include "protocol/sealed.hpp"
#include "wire/text.hpp"
#include "wire/uuid_v7.hpp"
#include "wire/writer.hpp"

namespace qm::testserver {

// Names compare without regard to case, and the first match wins. The pointer leads into the list,
// so it lasts only as long as the list is left unchanged.
const std::string* find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [k, v] : headers)
    if (wire::iequals(k, name)) return &v;
  return nullptr;
}

namespace {

// Empty segments vanish: "/a//b/" gives {"a", "b"}. Routes and requests are both split here, so
// doubled or trailing slashes make no difference to matching.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < path.size();) {
    if (path[start] == '/') {
      ++start;
      continue;
    }
    std::size_t end = std::min(path.find('/', start), path.size());
    out.emplace_back(path.substr(start, end - start));
    start = end;
  }
  return out;
}

Outgoing plain(unsigned status, std::string content_type, std::string body) {
  Outgoing out;
  out.status = status;
  if (!content_type.empty()) out.headers.emplace_back("Content-Type", std::move(content_type));
  out.body = std::move(body);
  return out;
}

constexpr std::string_view kErrorPage =
    "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41+b" becomes "A b". An escape that is cut short or has a non-hex digit is kept as written, so
// "5%" stays "5%".
std::string form_decode(std::string_view s, bool plus_is_space = true) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+' && plus_is_space) {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// In a path "+" is an ordinary character, so it is kept.
std::string path_decode(std::string_view segment) { return form_decode(segment, false); }

std::string query_value(const std::string& target, std::string_view key) {
  std::size_t q = target.find('?');
  if (q == std::string::npos) return {};
  std::string_view query = std::string_view(target).substr(q + 1);
  while (!query.empty()) {
    std::string_view pair = query.substr(0, query.find('&'));
    // Removes the pair and its "&". The last pair has no "&" after it, and min keeps the cut
    // within the text: "a=1&b=2" loses 4 characters, then the remaining 3.
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
    std::size_t eq = pair.find('=');
    // The value is decoded but the key is compared as sent. A pair without "=" is passed over, and
    // the caller cannot tell a missing key from an empty value.
    if (eq != std::string_view::npos && pair.substr(0, eq) == key) return form_decode(pair.substr(eq + 1));
  }
  return {};
}

const std::string* Request::header(std::string_view name) const { return find_header(headers, name); }
const std::string* SeenRequest::header(std::string_view name) const { return find_header(headers, name); }

Reply Reply::json(unsigned status, std::string body) { return Reply{status, std::move(body), "application/json"}; }

Reply Reply::error(unsigned status, std::string_view code, std::string_view message) {
  std::string body = "{\"code\":";
  wire::write_string(body, code);
  body += ",\"message\":";
  wire::write_string(body, message);
  body += '}';
  return json(status, std::move(body));
}

// Routes are tried in the order they were added, so a specific path has to be added before a "*"
// route that also matches it.
void Service::route(std::string method, std::string path, Handler handler, bool sealed) {
  std::lock_guard lock(mutex_);
  routes_.push_back(Route{std::move(method), split_path(path), std::move(handler), sealed});
}

std::vector<std::string> Service::routes() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : routes_) {
    std::string line = r.method + " ";
    for (const auto& s : r.segments) line += "/" + s;
    out.push_back(std::move(line));
  }
  return out;
}

std::string Service::add_user(std::string user_id) {
  std::string token = "qm-user-" + wire::new_uuid_v7().to_string();
  std::lock_guard lock(mutex_);
  users_.emplace(token, std::move(user_id));
  return token;
}

namespace {

constexpr std::string_view kBearer = "Bearer ";

std::optional<std::string> bearer(const std::string* authorization) {
  if (!authorization || !authorization->starts_with(kBearer)) return std::nullopt;
  return authorization->substr(kBearer.size());
}

}  // namespace

std::optional<Service::Caller> Service::caller(const std::string* authorization) const {
  auto token = bearer(authorization);
  if (!token) return std::nullopt;
  // A revoked main token ends here and is not tried as a user or session. token_ is const and
  // revoked_ atomic, so neither needs the lock.
  if (*token == token_) return revoked_ ? std::nullopt : std::optional<Caller>(Caller{*token, {}});
  {
    // The block ends before session() is called, which locks the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    auto found = users_.find(*token);
    if (found != users_.end()) return Caller{*token, found->second};
  }
  auto kept = session(authorization);
  if (!kept || kept->signed_out) return std::nullopt;
  return Caller{*token, std::move(kept->user_id)};
}

// The lookup is copied under the lock and called outside it. Signed-out sessions are returned as
// well: caller() turns them away, while respond() needs them to choose the token for its 401.
std::optional<Session> Service::session(const std::string* authorization) const {
  auto token = bearer(authorization);
  SessionLookup sessions;
  {
    std::lock_guard lock(mutex_);
    sessions = sessions_;
  }
  if (!token || !sessions) return std::nullopt;
  return sessions(*token);
}

void Service::set_session_lookup(SessionLookup lookup) {
  std::lock_guard lock(mutex_);
  sessions_ = std::move(lookup);
}

void Service::set_fault(FaultSwitch fault) {
  std::lock_guard lock(mutex_);
  fault_ = std::move(fault);
}

std::vector<SeenRequest> Service::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

const Service::Route* Service::find(std::string_view method, std::string_view path,
                                    std::vector<std::string>& params) const {
  auto segments = split_path(path);
  for (const auto& r : routes_) {
    if (r.method != method || r.segments.size() != segments.size()) continue;
    params.clear();
    bool match = true;
    for (std::size_t i = 0; match && i < segments.size(); ++i) {
      if (r.segments[i] == "*")
        params.push_back(segments[i]);
      else
        match = r.segments[i] == segments[i];
    }
    if (match) return &r;
  }
  return nullptr;
}

Outgoing Service::seal(const Reply& reply, const std::string& token, const std::string& context,
                       const FaultSwitch& fault) const {
  using protocol::as_bytes;
  // A 204 carries no body, so there is nowhere to put a sealed record.
  if (reply.status == 204) return plain(204, "", "");
  std::string reply_context = protocol::reply_context(reply.status, context);
  // The reply still goes out with its real status, so a client that builds the context from what
  // it received cannot open the record.
  if (fault.fault == Fault::OtherStatus) reply_context = protocol::reply_context(fault.status, context);
  if (fault.fault == Fault::OtherContext) {
    std::string other = context;
    // Swaps the 36 characters of the request id, the length of a UUID as text, and leaves the rest
    // of the context alone.
    other.replace(protocol::kRequestContextPrefix.size(), 36, wire::new_uuid_v7().to_string());
    reply_context = protocol::reply_context(reply.status, other);
  }
  auto record = protocol::seal_record(as_bytes(token), as_bytes(reply_context), as_bytes(reply.body));
  if (!record) return plain(500, "text/plain", "sealing failed");
  // One bit in the middle changes, so status, content type and length still look right and just
  // the opening fails.
  if (fault.fault == Fault::DamagedRecord) (*record)[record->size() / 2] ^= 0x20;
  std::string content_type(fault.fault == Fault::WrongContentType ? fault.content_type
                                                                  : std::string(protocol::kSealedContentType));
  return plain(reply.status, std::move(content_type), std::string(record->begin(), record->end()));
}

Outgoing Service::respond(Incoming in) {
  std::unique_lock lock(mutex_);
  // The log only grows, so this index still names the same entry once the lock has been released.
  std::size_t index = seen_.size();
  seen_.push_back(SeenRequest{in.method, in.target, in.headers, in.body, std::nullopt});
  FaultSwitch fault = fault_;
  // The headers can be moved because the log already has its copy. The body stays in `in` until it
  // is known whether it has to be opened.
  Request request{in.method, in.target, in.target.substr(0, in.target.find('?')), {}, std::move(in.headers), {}};
  const Route* found = find(request.method, request.path, request.params);
  // Copied because the route pointer must not be used after the unlock.
  Handler handler = found ? found->handler : Handler();
  // An unknown path counts as sealed, so its 404 is sealed like other replies.
  bool sealed = !found || found->sealed;
  lock.unlock();

  Outgoing out;
  // Comes after the logging, so a dropped request still shows up in seen().
  if (fault.fault == Fault::Dropped) {
    out.drop = true;
    return out;
  }
  if (fault.fault == Fault::PlainErrorPage) return plain(502, "text/html", std::string(kErrorPage));

  // Unsealed routes run without a caller check, and user_id and token stay empty.
  if (!sealed) {
    request.body = std::move(in.body);
    Reply reply = handler(request);
    out = plain(reply.status, reply.content_type, std::move(reply.body));
    out.framing = reply.framing;
    out.cut = reply.cut;
  } else {
    const std::string* id = request.header(protocol::kSealHeader);
    // Answered in the clear, because without the id there is no context to seal a reply with.
    if (!id) return plain(400, "application/json", R"({"code":"unsealed","message":"sealed request expected"})");
    std::string context = protocol::request_context(*id, request.method, request.target);
    // Each user's records are sealed with that user's token, a signed-out session's with its
    // own; an unknown caller's with the main one.
    auto who = caller(request.header("Authorization"));
    std::string token = who ? who->token : token_;
    if (!who)
      if (auto kept = session(request.header("Authorization")); kept && kept->signed_out)
        token = *bearer(request.header("Authorization"));
    // A record comes either as the body, marked by its content type, or as hex in a header when
    // there is neither a body nor a content type.
    auto opened = [&]() -> std::optional<std::string> {
      const std::string* type = request.header("Content-Type");
      const std::string* empty = request.header(protocol::kEmptyHeader);
      protocol::Bytes record;
      if (type && *type == protocol::kSealedContentType) {
        record.assign(in.body.begin(), in.body.end());
      } else if (auto hex = empty && in.body.empty() && !type ? wire::from_hex(*empty) : std::nullopt) {
        record.assign(hex->begin(), hex->end());
      } else {
        return std::nullopt;
      }
      auto plain = protocol::open_record(protocol::as_bytes(token), protocol::as_bytes(context), record);
      // A request with the empty header has to open to nothing, even when its record came in the
      // body.
      if (!plain || (empty && !plain->empty())) return std::nullopt;
      return std::string(plain->begin(), plain->end());
    }();
    if (opened) {
      std::lock_guard again(mutex_);
      seen_[index].opened = *opened;
    }
    // The order decides the answer: an unknown caller gets 401 before the seal counts, and a bad
    // seal gets 400 even on an unknown path.
    Reply reply;
    if (!who)
      reply = Reply::error(401, "unauthorized", "세션이 만료되었습니다. 다시 로그인하세요.");
    else if (!opened)
      reply = Reply::error(400, "bad_seal", "요청을 열 수 없습니다.");
    else if (!handler)
      reply = Reply::error(404, "not_found", "요청한 경로를 찾을 수 없습니다.");
    else {
      request.body = std::move(*opened);
      request.user_id = who->user_id;
      request.token = who->token;
      reply = handler(request);
    }
    if (fault.fault == Fault::Unsealed)
      out = plain(reply.status, reply.content_type, std::move(reply.body));
    else
      out = seal(reply, token, context, fault);
  }
  // Just noted here; the connection's coroutine does the waiting, as sleeping here would hold up
  // every connection on the thread.
  if (fault.fault == Fault::Slow) out.delay = fault.delay;
  return out;
}

}  // namespace qm::testserver
