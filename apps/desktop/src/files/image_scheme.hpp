#pragma once
// The "qmfile" scheme: the page loads attachment images by id. Each is served from the image
// cache or fetched with the signed-in client, and only JPEG, PNG, GIF, WebP and BMP images of
// at most 20 MiB are served. The scheme never reads a local file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/api_client.hpp"
#include "files/preview_cache.hpp"
#include "runtime/runtime.hpp"

namespace qm::desktop::files {

struct SchemeReply {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

inline constexpr std::uint64_t kImageLimit = 20'971'520;

// Answers a copy of the signed-in client, or none.
using SignedInClient = std::function<runtime::Task<std::optional<api::ApiClient>>()>;

// The one reply for the request path (leading "/" skipped, then an attachment id).
runtime::Task<SchemeReply> serve_image(runtime::Runtime& rt, PreviewCache& cache, SignedInClient signed_in,
                                       std::string path);

}  // namespace qm::desktop::files
