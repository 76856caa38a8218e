/*
 * Turns a request path into one image reply. The id from the path is looked up in the cache first;
 * on a miss the attachment is fetched with the signed-in client, its type is checked, and the
 * bytes are cached and sent. Each step that fails ends the coroutine with its own status: 400 for
 * a bad id, 401 without a client, 404 for a failed fetch, 415 for another type.
 */
#include "files/image_scheme.hpp"

#include <algorithm>
#include <array>

#include "files/attachment_ref.hpp"
#include "files/fetch.hpp"
#include "runtime/log.hpp"
#include "wire/text.hpp"

namespace qm::desktop::files {

namespace {

constexpr std::array<std::string_view, 5> kImageTypes{"image/jpeg", "image/png", "image/gif", "image/webp",
                                                      "image/bmp"};

// Brings a header value to the form of the kImageTypes entries: "Image/PNG ; q=1" becomes
// "image/png".
std::string normalise(std::string_view type) {
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return wire::ascii_lower(type);
}

// Copies the bytes into the reply, so the shared buffer in the cache stays as it is.
SchemeReply image(const CachedImage& img) {
  return {200,
          {{"Content-Type", img.content_type},
           {"Cache-Control", "private, max-age=86400"},
           {"X-Content-Type-Options", "nosniff"}},
          *img.bytes};
}

}  // namespace

runtime::Task<SchemeReply> serve_image(runtime::Runtime& rt, PreviewCache& cache, SignedInClient signed_in,
                                       std::string path) {
  std::string_view rest = path;
  while (rest.starts_with('/')) rest.remove_prefix(1);
  auto id = wire::Uuid::parse(rest);
  if (!id) co_return SchemeReply{400, {}, {}};
  // A hit is answered without asking for the client, so the images of an ended session stay
  // reachable until FileHub::clear empties the cache.
  if (auto hit = cache.lookup(*id)) co_return image(*hit);
  auto client = co_await signed_in();
  if (!client) co_return SchemeReply{401, {}, {}};
  std::string api_path = AttachmentRef{AttachmentRef::Attachment{*id}}.api_path();
  // fetch_limited blocks, so it is handed to the runtime instead of being run in the coroutine.
  // The lambda may capture by reference because the coroutine's frame keeps the client and path
  // alive while it waits.
  auto fetched = co_await rt.lasting([&] { return fetch_limited(*client, api_path, kImageLimit); });
  if (!fetched) {
    runtime::log(runtime::LogLevel::Debug, "qm_desktop_lib::files", "preview fetch failed",
                 {{"attachment", id->to_string()}, {"error", fetched.error().display()}});
    // Network errors, server errors and images over the limit look the same to the page; only the
    // log line tells them apart.
    co_return SchemeReply{404, {}, {}};
  }
  std::string type = "application/octet-stream";
  // A missing or malformed type leaves the default in place, which is not in the list and so ends
  // in 415.
  if (fetched->content_type && api::valid_header_value(*fetched->content_type)) type = *fetched->content_type;
  type = normalise(type);
  // Comes before the insert, so that only listed types enter the cache from here and a later hit
  // needs no check.
  if (std::find(kImageTypes.begin(), kImageTypes.end(), type) == kImageTypes.end()) co_return SchemeReply{415, {}, {}};
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(fetched->bytes));
  cache.insert(*id, bytes, type);
  co_return image(CachedImage{bytes, type});
}

}  // namespace qm::desktop::files
