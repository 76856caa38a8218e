#pragma once
// The interface compiled into the executable: one Brotli stream per file of its build output,
// keyed by path ("/index.html", "/assets/index-1a2b3c4d.js"), and the digests of its scripts
// for the page's security policy. The app:// scheme answers from here; nothing is read from
// disk.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::desktop::context {

struct StoredAsset {
  std::string_view key;
  std::span<const unsigned char> stream;  // the Brotli stream
  std::size_t plain_size;                 // its decoded length
};

struct AssetTable {
  std::span<const StoredAsset> assets;               // sorted by key
  std::span<const std::string_view> script_digests;  // "'sha256-<base64>'", one per .js and .mjs
};

// The table linked into this program (generated from the interface's build).
const AssetTable& embedded_assets();

// The decoded bytes of a stream, at most `limit` of them; an error for a damaged, truncated
// or oversized stream, or one followed by stray bytes.
std::expected<std::string, std::string> brotli_decode(std::span<const unsigned char> stream, std::size_t limit);

// The type the webview gets for a key, by its extension; application/octet-stream otherwise.
std::string_view content_type(std::string_view key);

// %XX sequences decoded; none when a "%" is not followed by two hex digits.
std::optional<std::string> percent_decode(std::string_view path);

struct AssetResponse {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class AssetProvider {
 public:
  // `policy` is the page's security policy; its script-src directive is extended with the
  // table's script digests for every HTML answer.
  AssetProvider(const AssetTable& table, std::string_view policy);

  const StoredAsset* find(std::string_view key) const;
  std::span<const StoredAsset> entries() const { return table_.assets; }
  std::expected<std::string, std::string> decode(const StoredAsset& asset) const;

  // The stored asset a request path resolves to: the exact key, then the path with ".html",
  // then with "/index.html", then "/index.html". A trailing "/" is dropped first and "" is
  // "/index.html"; a path that does not percent-decode misses every key but the last.
  const StoredAsset* resolve(std::string_view path) const;

  // The scheme's whole answer for a request path: 200 with Content-Type (and the policy for
  // HTML), or 404 "asset not found" when nothing resolves or the stream does not decode.
  AssetResponse respond(std::string_view path) const;

  // The policy sent with HTML pages.
  const std::string& page_policy() const { return page_policy_; }

 private:
  AssetTable table_;  // two views of static data: held by value
  std::string page_policy_;
};

}  // namespace qm::desktop::context
