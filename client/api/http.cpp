/*
 * Runs each HTTP request on a fresh curl handle and turns the outcome into an HttpResponse or a
 * ClientError. perform sets the handle up and blocks while curl calls on_header, on_body, on_read
 * and on_progress, which share one Transfer on perform's stack. The blank line that ends a reply
 * head fixes how much body is wanted, so on_body relies on on_header having run. A callback ends a
 * transfer by setting a flag and returning an error; perform reads the flags afterwards to tell
 * the cases apart. A ConnectionPool lends its curl share and its closed flag to the clients built
 * with it.
 */
#include "api/http.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>

#include "api/trust.hpp"
#include "wire/text.hpp"

namespace qm::api {

namespace {

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void global_init() {
  // The static's initializer runs once even when several threads arrive together. Both create
  // functions come through here before they use curl.
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

// What one transfer collects while curl runs it.
struct Transfer {
  const BodyPolicy* policy = nullptr;
  const BodySink* sink = nullptr;  // set instead of `policy` when the body is streamed
  HttpResponse response;
  // Set by the blank line after a status of 200 or more. It decides whether a later failure loses
  // the whole request or only its body.
  bool head_done = false;
  std::optional<std::size_t> limit;  // none: body not wanted
  bool stopped = false;              // we ended the transfer on purpose
  bool too_large = false;
  bool stopped_by_sink = false;
  // With a stall bound: when bytes last arrived, and whether the bound ended the transfer.
  std::optional<std::chrono::milliseconds> stall_limit;
  std::chrono::steady_clock::time_point last_arrival;
  // Bytes sent and received, added up, as of the last change on_progress saw.
  curl_off_t arrived = 0;
  bool stalled = false;
  const std::atomic<bool>* abort = nullptr;
  const std::atomic<bool>* pool_closed = nullptr;  // the client's pool closed: every transfer ends
  bool aborted = false;
  const BodySource* source = nullptr;
  bool source_failed = false;

  bool abort_asked() const { return (abort && abort->load()) || (pool_closed && pool_closed->load()); }
};

// Called by curl about once a second and whenever bytes move.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& t = *static_cast<Transfer*>(user);
  // A non-zero return makes curl end the transfer. The abort check precedes the stall check, so it
  // works without a stall bound too.
  if (t.abort_asked()) {
    t.aborted = true;
    return 1;
  }
  if (!t.stall_limit) return 0;
  auto now = std::chrono::steady_clock::now();
  // Traffic in either direction counts as movement, so a long upload to a silent server is not a
  // stall. With a bound of 5000 ms and the last change at 10.0 s, a call at 14.9 s passes and one
  // at 15.1 s ends the transfer.
  if (down + up != t.arrived) {
    t.arrived = down + up;
    t.last_arrival = now;
  } else if (now - t.last_arrival >= *t.stall_limit) {
    t.stalled = true;
    return 1;
  }
  return 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // The count is taken before the line ending is trimmed, because curl treats a return other than
  // the full size as a failure.
  std::size_t n = line.size();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim reply's headers are dropped.
    t.response.headers = Headers();
    // For "HTTP/1.1 404 Not Found" the space is at 8, and parsing starts at 9 and stops at the
    // next space with 404. A line with no number there leaves the status 0.
    std::size_t sp = line.find(' ');
    unsigned status = 0;
    if (sp != std::string_view::npos) std::from_chars(line.data() + sp + 1, line.data() + line.size(), status);
    t.response.status = static_cast<std::uint16_t>(status);
    t.head_done = false;
  } else if (line.empty()) {
    // An interim 1xx head ends with a blank line as well; it must neither settle the body limit
    // nor count as the reply's head.
    if (t.response.status >= 200) {
      t.head_done = true;
      // For a sink the limit only marks the body as wanted: on_body hands pieces over before it
      // would compare sizes.
      if (t.sink)
        t.limit =
            t.sink->start(t.response.status, t.response.headers) ? std::optional<std::size_t>(SIZE_MAX) : std::nullopt;
      else
        t.limit = (*t.policy)(t.response.status, t.response.headers);
    }
  } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    // Only the first colon splits the line, so a value such as a URL keeps its own. Repeated names
    // stay separate entries, and find returns the first.
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    t.response.headers.add(std::string(line.substr(0, colon)), std::string(value));
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // An unwanted body is refused at its first piece. The flag lets perform treat the resulting curl
  // error as intended and leave body_error unset.
  if (!t.limit) {
    t.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (t.sink) {
    if (t.sink->piece(std::string_view(data, n))) return n;
    t.stopped_by_sink = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // A body of exactly the limit is accepted. With a limit of 10 and 8 bytes held, a piece of 3 is
  // refused whole and the 8 bytes stay in the response.
  if (t.response.body.size() + n > *t.limit) {
    t.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t.response.body.append(data, n);
  return n;
}

std::size_t on_read(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.abort_asked()) {
    t.aborted = true;
    return CURL_READFUNC_ABORT;
  }
  std::size_t n = std::min(size * count, kBodyReadLimit);
  auto got = t.source->read(std::span<char>(data, n));
  // An answer above n is handled like a failed read, since curl would take it as the number of
  // valid bytes in its buffer.
  if (!got || *got > n) {
    t.source_failed = true;
    return CURL_READFUNC_ABORT;
  }
  return *got;
}

// Joins curl's general text for the code with the specific detail when there is one, as in
// "Timeout was reached: " followed by the detail.
std::string describe(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail && *detail) {
    std::string_view d(detail);
    while (!d.empty() && d.back() == '\n') d.remove_suffix(1);
    text.append(": ").append(d);
  }
  return text;
}

}  // namespace

// The pointer refers into the list, so it holds only until the headers are next changed.
const std::string* Headers::find(std::string_view name) const {
  for (const auto& h : list_)
    if (wire::iequals(h.name, name)) return &h.value;
  return nullptr;
}

void Headers::set(std::string name, std::string value) {
  remove(name);
  list_.push_back({std::move(name), std::move(value)});
}

void Headers::add(std::string name, std::string value) { list_.push_back({std::move(name), std::move(value)}); }

void Headers::remove(std::string_view name) {
  std::erase_if(list_, [&](const Header& h) { return wire::iequals(h.name, name); });
}

bool valid_header_value(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 32 && u <= 126) || u == '\t';
  });
}

struct ConnectionPool::Impl {
  CURLSH* share = nullptr;
  std::atomic<bool> closed{false};
  // One mutex for each kind of shared data, so work on resolved names does not wait for work on
  // connections. Shared and exclusive access both take the mutex exclusively.
  std::mutex locks[CURL_LOCK_DATA_LAST];

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Impl*>(user)->locks[data].unlock(); }
};

ConnectionPool::ConnectionPool() : impl_(std::make_unique<Impl>()) {}

std::shared_ptr<ConnectionPool> ConnectionPool::create() {
  global_init();
  std::shared_ptr<ConnectionPool> pool(new ConnectionPool());
  Impl& i = *pool->impl_;
  i.share = curl_share_init();
  if (!i.share) return pool;  // requests then open their own connections
  curl_share_setopt(i.share, CURLSHOPT_LOCKFUNC, &Impl::lock);
  curl_share_setopt(i.share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
  // curl keeps this raw pointer for the lock callbacks; Impl lives on the heap at a fixed address
  // for as long as the pool does.
  curl_share_setopt(i.share, CURLSHOPT_USERDATA, &i);
  curl_share_setopt(i.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(i.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(i.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return pool;
}

// Only raises a flag: on_progress sees it in running transfers, and perform checks it before
// starting a new one.
void ConnectionPool::close() { impl_->closed = true; }

ConnectionPool::~ConnectionPool() {
  // The cleanup itself calls the lock callbacks, so it has to run here, while impl_ and its
  // mutexes still exist.
  if (impl_ && impl_->share) curl_share_cleanup(impl_->share);
}

// Filled in by create and const from then on, so copies of a client can use it from several
// threads without a lock.
struct HttpClient::Shared {
  HttpSettings settings;
  TrustStore trust;
};

namespace {

// Each new connection checks its peer against the shared store instead of one read for it.
CURLcode use_trust(CURL*, void* ssl_ctx, void* store) {
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  // The set1 form takes its own reference, so the store remains owned by the client as well as by
  // each context.
  SSL_CTX_set1_cert_store(ctx, static_cast<X509_STORE*>(store));
  // What curl sets on a store it reads itself: a trusted certificate ends the chain even when it
  // is not self-signed.
  X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx), X509_V_FLAG_PARTIAL_CHAIN);
  return CURLE_OK;
}

}  // namespace

std::expected<HttpClient, ClientError> HttpClient::create(HttpSettings settings) {
  global_init();
  auto shared = std::make_shared<Shared>();
  // The roots are read before settings is moved from below.
  shared->trust = trust_store(settings.extra_roots);
  if (!shared->trust) return std::unexpected(ClientError::network("builder error: invalid certificate"));
  shared->settings = std::move(settings);
  return HttpClient(std::move(shared));
}

std::expected<HttpResponse, ClientError> HttpClient::send(const HttpRequest& request, const BodyPolicy& policy) const {
  return perform(request, &policy, nullptr);
}

std::expected<HttpResponse, ClientError> HttpClient::send(const HttpRequest& request, const BodySink& sink) const {
  return perform(request, nullptr, &sink);
}

std::expected<HttpResponse, ClientError> HttpClient::perform(const HttpRequest& request, const BodyPolicy* policy,
                                                             const BodySink* sink) const {
  if (request.build_error) return std::unexpected(ClientError::network(*request.build_error));
  for (const auto& h : request.headers.all()) {
    // Names pass the same character check as values, and may also hold no colon, space or tab,
    // which would change where the name ends.
    if (h.name.empty() || !valid_header_value(h.name) || h.name.find_first_of(": \t") != std::string::npos ||
        !valid_header_value(h.value))
      return std::unexpected(ClientError::network("builder error: invalid HTTP header"));
  }
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return std::unexpected(ClientError::network("builder error: cannot create a transfer"));
  CURL* c = curl.get();
  const HttpSettings& s = shared_->settings;
  char detail[CURL_ERROR_SIZE] = {};
  Transfer t;
  t.policy = policy;
  t.sink = sink;

  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  // Sends run on worker threads, where curl's use of signals for time-outs would be unsafe.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // The target is part of what the exchange seals: curl must not tidy it.
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(s.request_timeout.count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_timeout.count()));
  if (s.stall_timeout) {
    t.stall_limit = *s.stall_timeout;
    // The stall clock starts before connecting, so time spent on name lookup and the handshake
    // without body bytes counts towards the bound.
    t.last_arrival = std::chrono::steady_clock::now();
  }
  t.abort = request.abort.get();
  if (s.connections) {
    t.pool_closed = &s.connections->impl().closed;
    if (t.abort_asked()) return std::unexpected(ClientError::network("the transfer was aborted"));
  }
  if (t.stall_limit || t.abort || t.pool_closed) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  }
  if (s.no_proxy) curl_easy_setopt(c, CURLOPT_PROXY, "");
  if (s.connections && s.connections->impl().share) curl_easy_setopt(c, CURLOPT_SHARE, s.connections->impl().share);
  // The roots come from the shared store alone: curl reads no file of its own.
  curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, use_trust);
  curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, shared_->trust.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

  // NOBODY tells curl to expect no body; setting only the method name to HEAD would leave it
  // waiting for one.
  if (request.method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  bool wants_length = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
  if (request.source) {
    t.source = &*request.source;
    // Upload mode alone would send PUT; the custom method set above keeps the request's own.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.source->length));
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(kBodyReadLimit));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
  } else if (request.body || wants_length) {
    // curl reads the body from the request itself while the transfer runs.
    static const char empty = '\0';
    // A POST, PUT or PATCH without a body still declares a length of 0. The pointer must not be
    // null, or curl would turn to the read callback for the data.
    const char* data = request.body ? request.body->data() : &empty;
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body ? request.body->size() : 0));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, data);
  }

  std::unique_ptr<curl_slist, SlistFree> list;
  auto append = [&](const std::string& line) {
    // Appending to a non-empty list returns the same head, so ownership is released first; reset
    // alone would free the list it is about to keep.
    if (curl_slist* next = curl_slist_append(list.get(), line.c_str())) {
      (void)list.release();
      list.reset(next);
    }
  };
  // curl reads "Name:" as an order to drop that header, and "Name;" as a header to send with an
  // empty value.
  for (const auto& h : request.headers.all()) append(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
  // curl would add a form content type to a body and an Expect header to a large one.
  if (!request.headers.find("Content-Type")) append("Content-Type:");
  append("Expect:");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());

  CURLcode rc = curl_easy_perform(c);
  // These texts replace curl's own detail, which would not say why a callback ended the transfer.
  if (t.aborted) std::snprintf(detail, sizeof detail, "the transfer was aborted");
  if (t.source_failed) std::snprintf(detail, sizeof detail, "the request body could not be read");
  if (t.stalled)
    std::snprintf(detail, sizeof detail, "no data for %lld ms", static_cast<long long>(t.stall_limit->count()));
  if (rc != CURLE_OK) {
    // Without a full head there is no reply to return. Past this point the status and headers
    // survive, and the failure goes into body_error.
    if (!t.head_done) return std::unexpected(ClientError::network(describe(rc, detail)));
    if (t.too_large)
      t.response.body_error = "reply body larger than " + std::to_string(*t.limit) + " bytes";
    else if (t.stopped_by_sink)
      t.response.body_error = "the body's receiver stopped the transfer";
    else if (!t.stopped)
      t.response.body_error = describe(rc, detail);
    t.response.body_short = rc == CURLE_PARTIAL_FILE;
  } else if (!t.head_done) {
    return std::unexpected(ClientError::network("no reply head"));
  }
  return std::move(t.response);
}

}  // namespace qm::api
