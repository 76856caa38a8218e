#include "context/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace qm::desktop::context {

namespace {

constexpr std::size_t kWorkBuffer = 4096;

struct TypeRow {
  std::string_view extension;
  std::string_view type;
};

constexpr TypeRow kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".woff2", "font/woff2"},
    {".wasm", "application/wasm"},
    {".gz", "application/gzip"},
    {".json", "application/json"},
    {".png", "image/png"},
};

std::string with_script_digests(std::string_view policy, std::span<const std::string_view> digests) {
  std::string out(policy);
  auto at = out.find("script-src");
  if (at == std::string::npos) return out;
  auto end = out.find(';', at);
  if (end == std::string::npos) end = out.size();
  std::string extra;
  for (auto d : digests) extra.append(" ").append(d);
  out.insert(end, extra);
  return out;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::expected<std::string, std::string> brotli_decode(std::span<const unsigned char> stream, std::size_t limit) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> dec(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!dec) return std::unexpected("out of memory");
  std::string out;
  out.reserve(stream.size());
  std::array<std::uint8_t, kWorkBuffer> work{};
  std::size_t offset = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    std::size_t chunk = std::min(kWorkBuffer, stream.size() - offset);
    const std::uint8_t* next_in = stream.data() + offset;
    std::size_t avail_in = chunk;
    do {
      std::uint8_t* next_out = work.data();
      std::size_t avail_out = work.size();
      result = BrotliDecoderDecompressStream(dec.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
      std::size_t produced = work.size() - avail_out;
      if (out.size() + produced > limit) return std::unexpected("stream larger than expected");
      out.append(reinterpret_cast<const char*>(work.data()), produced);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    offset += chunk - avail_in;
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::unexpected("damaged stream");
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (offset == stream.size()) return std::unexpected("truncated stream");
  }
  if (offset != stream.size()) return std::unexpected("stray bytes after the stream");
  return out;
}

std::string_view content_type(std::string_view key) {
  for (const auto& row : kTypes)
    if (key.ends_with(row.extension)) return row.type;
  return "application/octet-stream";
}

std::optional<std::string> percent_decode(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out += path[i];
      continue;
    }
    if (i + 2 >= path.size()) return std::nullopt;
    int hi = hex(path[i + 1]);
    int lo = hex(path[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

AssetProvider::AssetProvider(const AssetTable& table, std::string_view policy)
    : table_(table), page_policy_(with_script_digests(policy, table.script_digests)) {}

const StoredAsset* AssetProvider::find(std::string_view key) const {
  auto it = std::ranges::lower_bound(table_.assets, key, {}, &StoredAsset::key);
  return it != table_.assets.end() && it->key == key ? &*it : nullptr;
}

std::expected<std::string, std::string> AssetProvider::decode(const StoredAsset& asset) const {
  return brotli_decode(asset.stream, asset.plain_size);
}

const StoredAsset* AssetProvider::resolve(std::string_view path) const {
  if (path.ends_with('/')) path.remove_suffix(1);
  if (auto decoded = percent_decode(path)) {
    std::string key = decoded->empty() ? std::string("/index.html") : *decoded;
    for (const auto& candidate : {key, key + ".html", key + "/index.html"})
      if (const auto* hit = find(candidate)) return hit;
  }
  return find("/index.html");
}

AssetResponse AssetProvider::respond(std::string_view path) const {
  AssetResponse r;
  const StoredAsset* asset = resolve(path);
  auto body = asset ? decode(*asset) : std::unexpected(std::string("no such asset"));
  if (!body) {
    r.status = 404;
    r.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    r.body = "asset not found";
    return r;
  }
  auto type = content_type(asset->key);
  r.headers.emplace_back("Content-Type", std::string(type));
  if (asset->key.ends_with(".html")) r.headers.emplace_back("Content-Security-Policy", page_policy_);
  r.body = std::move(*body);
  return r;
}

}  // namespace qm::desktop::context
