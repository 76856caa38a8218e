/*
 * Reads the command line and, for the flags that print and exit, builds an application context and
 * writes the answer to standard output, with error messages on standard error. Flags are parsed to
 * the end before anything runs, so a bad one prevents all output but the usage text. The exit code
 * is 0 on success, 1 for an asset that is missing or cannot be decoded, 2 for wrong usage and 101
 * when the context cannot be built.
 */
#include "app/headless.hpp"

#include <openssl/sha.h>

#include <iostream>

#include "api/address.hpp"
#include "context/app_context.hpp"
#include "context/build_info.hpp"
#include "wire/json.hpp"
#include "wire/text.hpp"

namespace qm::desktop::app {

namespace {

constexpr const char* kUsage =
    "usage: qm-desktop [--server URL] [--automation]\n"
    "       qm-desktop --version | --build-info [--server URL] | --list-assets | --asset PATH | --asset-raw KEY\n";

std::string hex_sha256(const std::string& bytes) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
  return wire::to_hex(d);
}

// An asset that cannot be decoded is reported and skipped, so the rest are still listed; the exit
// code then stays 1. Sizes and digests are those of the decoded bytes.
int list_assets(const context::AssetProvider& assets) {
  int rc = 0;
  for (const auto& a : assets.entries()) {
    auto plain = assets.decode(a);
    if (!plain) {
      std::cerr << "qm-desktop: " << a.key << ": " << plain.error() << "\n";
      rc = 1;
      continue;
    }
    std::cout << a.key << '\t' << context::content_type(a.key) << '\t' << plain->size() << '\t' << hex_sha256(*plain)
              << '\n';
  }
  return rc;
}

// Prints the response as a status line, headers, an empty line and the body. The exit code is 0
// whatever the status, so callers must read the first line.
int show_asset(const context::AssetProvider& assets, const std::string& path) {
  auto r = assets.respond(path);
  std::cout << "Status: " << r.status << '\n';
  for (const auto& [k, v] : r.headers) std::cout << k << ": " << v << '\n';
  std::cout << '\n';
  std::cout.write(r.body.data(), static_cast<std::streamsize>(r.body.size()));
  return 0;
}

// Writes the entry's stream as it is held, without the decoding that list_assets applies.
int raw_asset(const context::AssetProvider& assets, const std::string& key) {
  const auto* a = assets.find(key);
  if (!a) {
    std::cerr << "qm-desktop: no asset " << key << "\n";
    return 1;
  }
  std::cout.write(reinterpret_cast<const char*>(a->stream.data()), static_cast<std::streamsize>(a->stream.size()));
  return 0;
}

}  // namespace

std::optional<int> run_headless(const std::vector<std::string>& args, Options& options) {
  enum class Mode { Window, Version, BuildInfo, ListAssets, Asset, AssetRaw } mode = Mode::Window;
  std::string operand;
  auto usage = [] {
    std::cerr << kUsage;
    return 2;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Window doubles as "no mode chosen yet", so a second mode flag fails: "--version
    // --list-assets" ends in the usage text.
    auto take = [&](Mode m) {
      if (mode != Mode::Window) return false;
      mode = m;
      return true;
    };
    // Moves the loop's own index, so the operand is not read again as a flag: "--asset --version"
    // asks for an asset named "--version".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    bool ok = true;
    if (a == "--version")
      ok = take(Mode::Version);
    else if (a == "--build-info")
      ok = take(Mode::BuildInfo);
    else if (a == "--list-assets")
      ok = take(Mode::ListAssets);
    else if (a == "--asset")
      ok = take(Mode::Asset) && value(operand);
    else if (a == "--asset-raw")
      ok = take(Mode::AssetRaw) && value(operand);
    else if (a == "--automation")
      options.automation = true;
    else if (a == "--server") {
      std::string s;
      ok = value(s);
      options.server = s;
    } else
      ok = false;
    if (!ok) return usage();
  }
  // Checked after the loop, so a bad URL is refused in every mode, and of several --server flags
  // only the last counts.
  if (options.server && !context::trim_server_url(*options.server)) return usage();
  // The windowed run leaves before a context is built here; main builds its own.
  if (mode == Mode::Window) return std::nullopt;

  auto ctx = context::build_app_context(context::embedded_assets());
  if (!ctx) {
    std::cerr << "qm-desktop: the application context failed during creation: " << ctx.error() << "\n";
    return 101;
  }
  switch (mode) {
    case Mode::Version:
      std::cout << context::kPackageName << ' ' << context::kVersion << '\n';
      return 0;
    case Mode::BuildInfo:
      std::cout << wire::to_json(context::build_info(options.server ? options.server : api::default_server_url()))
                << '\n';
      return 0;
    case Mode::ListAssets:
      return list_assets(ctx->assets);
    case Mode::Asset:
      return show_asset(ctx->assets, operand);
    case Mode::AssetRaw:
      return raw_asset(ctx->assets, operand);
    // Already returned above; the case keeps the switch complete.
    case Mode::Window:
      break;
  }
  return std::nullopt;
}

}  // namespace qm::desktop::app
