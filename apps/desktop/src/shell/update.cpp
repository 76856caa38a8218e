/*
 * Carries out both halves of a self-update. The check builds the address, asks the server away
 * from the runtime's threads and leaves a newer release in Pending; the installation takes it out,
 * downloads it into a Staging, verifies the signature and only then lets the file replace the
 * executable. The halves share nothing but Pending: the Update in it carries the release, the
 * transport settings and the key from one to the other. Taking empties Pending, so a second
 * installation started meanwhile finds nothing, and a failed one puts the update back.
 */
#include "shell/update.hpp"

// g++ 12 takes Asio's sized delete of a coroutine frame for a mismatch with its allocation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <charconv>

#include "api/address.hpp"
#include "api/dev_certificate.hpp"
#include "api/url.hpp"
#include "base/build_settings.hpp"
#include "runtime/log.hpp"
#include "shell/update_install.hpp"
#include "shell/update_signature.hpp"
#include "wire/json.hpp"

namespace qm::desktop::shell {

namespace {

constexpr std::string_view kLogTarget = "qm_desktop_lib::update";

// A build setting's address: blanks around it and every trailing "/" removed; none if
// nothing is left.
std::optional<std::string> trimmed_address(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  std::size_t first = text.find_first_not_of(blanks);
  // Empty or all-blank text ends here, so the length below is never computed from npos. With " a//
  // " first is 1 and the last non-blank is 3, which leaves "a//" and then "a".
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
  while (text.ends_with('/')) text.remove_suffix(1);
  // Text made only of slashes is used up by now and counts as no address.
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty, since an empty one matches at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The transport's own description, without the Korean text meant for other failures.
std::string detail(const api::ClientError& e) {
  if (const auto* n = std::get_if<api::ClientError::Network>(&e.kind)) return n->description;
  return e.display();
}

// None when the header is absent, empty, not a number to its last character or beyond 64 bits;
// "12, 12" stops at the comma and so counts as not announced. The download then runs without a
// known total.
std::optional<std::uint64_t> announced_length(const api::Headers& headers) {
  const std::string* text = headers.find("Content-Length");
  std::uint64_t n = 0;
  if (!text || text->empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return n;
}

bool success(std::uint16_t status) { return status >= 200 && status < 300; }

// Keeps a check that succeeded and found nothing newer (no update) apart from a failed one, which
// is the error side of the result.
struct Found {
  std::optional<Update> update;
};

// Steps of the check that run off the runtime's threads: the address, the transport and the
// request. The error is the text for the user.
std::expected<Found, std::string> check(const UpdaterSettings& settings, const std::string& base) {
  // kCheckPath brings its own leading slash, which is why a configured server has its trailing
  // ones removed. Version 1.2.3 on x86_64 ends in "/updates/check/linux/x86_64/1.2.3". The
  // placeholders are filled in over the joined text, so one in the base is replaced too.
  std::string address = base + std::string(kCheckPath);
  replace_all(address, "{{target}}", "linux");
  replace_all(address, "{{arch}}", build_architecture());
  replace_all(address, "{{current_version}}", settings.current_version);
  auto url = api::Url::parse(address);
  if (!url) return std::unexpected(std::string(kBadAddress) + base + "): " + url.error());

  api::HttpSettings http;
  http.request_timeout = settings.time_limit;
  http.connect_timeout = settings.time_limit;
  if (url->scheme == "https" && api::is_loopback_host(*url)) {
    // Comparing the count afterwards shows whether a certificate was really added. Only then are
    // proxies switched off; a loopback server without one keeps the default proxy settings.
    std::size_t before = http.extra_roots.size();
    auto added = api::add_local_dev_certificate(http, *url, settings.base_folder);
    // A certificate that cannot be read counts as none; one that is not a certificate fails.
    if (!added && std::holds_alternative<api::ClientError::Network>(added.error().kind))
      return std::unexpected(std::string(kCertificateError) + detail(added.error()));
    http.no_proxy = http.extra_roots.size() > before;
  }
  auto client = api::HttpClient::create(http);
  if (!client) return std::unexpected(std::string(kCertificateError) + detail(client.error()));
  // Refused before the request is sent, and a loopback address gets no exception.
  if (url->scheme != "https")
    return std::unexpected(std::string(kUnusableAddress) + "the scheme " + url->scheme + " is not https");

  // Parsed before the request, because the answer can only be judged against a version that reads.
  auto current = Version::parse(settings.current_version);
  if (!current) return std::unexpected("this build's version: " + current.error());

  api::HttpRequest request;
  request.url = url->text();
  request.headers.set("Accept", "application/json");
  // The callback answers how large a body may become: 1,048,576 bytes, whatever the status.
  auto reply = client->send(request, [](std::uint16_t, const api::Headers&) { return std::optional(kManifestLimit); });
  auto failed = [](std::string why) { return std::unexpected(std::string(kCheckFailed) + why); };
  if (!reply) return failed(detail(reply.error()));
  // Looked at before the status, so a reply whose body failed is an error even when its status is
  // 204.
  if (reply->body_error) return failed(*reply->body_error);
  // 204 also lies in the success range, so it has to be answered before the body is read as JSON.
  if (reply->status == 204) return Found{};
  if (!success(reply->status)) return failed("the update server answered with status " + std::to_string(reply->status));
  auto release = read_release(reply->body, platform_key(), *current);
  if (!release) return failed(release.error());
  if (!*release) return Found{};
  // The transport settings go along so that the download uses the same added roots and the same
  // proxy choice as the check.
  return Found{Update{std::move(**release), settings.current_version, std::move(http), settings.public_key}};
}

// Downloads, verifies and puts the release in place; answers the file replaced.
std::expected<std::filesystem::path, std::string> install(const Update& update, const UpdaterSettings& settings,
                                                          const Sinks& sinks) {
  // Key, signature and address are all checked before Staging::open, so a release that fails here
  // leaves no trace on disk and costs no download.
  if (update.public_key.empty()) return std::unexpected(std::string("this build has no update signing key"));
  auto key = PublicKey::parse(update.public_key);
  if (!key) return std::unexpected(key.error());
  auto signature = Signature::parse(update.release.signature);
  if (!signature) return std::unexpected(signature.error());
  // The version text is rebuilt from the parsed version, so a "v" in front of the offered one is
  // not part of what is compared.
  if (auto ok = signature->check_before_download(*key, update.release.version.text()); !ok)
    return std::unexpected(ok.error());
  auto url = api::Url::parse(update.release.url);
  if (!url) return std::unexpected("the download address " + update.release.url + " is invalid: " + url.error());
  // This address comes from the release description, not from the check address, so it needs its
  // own test.
  if (url->scheme != "https") return std::unexpected("the download address " + update.release.url + " is not https");

  auto target =
      settings.target ? std::expected<std::filesystem::path, std::string>(*settings.target) : running_executable();
  if (!target) return std::unexpected(target.error());
  // From here on every early return drops the Staging, which removes the partial file and its
  // folder.
  auto staging = Staging::open(*target);
  if (!staging) return std::unexpected(staging.error());

  // A whole executable may take long; only connecting and stalls are bounded.
  api::HttpSettings http = update.http;
  http.request_timeout = std::chrono::milliseconds(0);
  http.connect_timeout = settings.time_limit;
  http.stall_timeout = settings.time_limit;
  auto client = api::HttpClient::create(http);
  if (!client) return std::unexpected(detail(client.error()));

  // Fed piece by piece while the file is written, so a signature over the hash needs no second
  // pass through the file.
  FileHash hash;
  UpdateProgress progress;
  std::uint16_t status = 0;
  // The reason for stopping the transfer from this side. The callbacks hold it, like the other
  // locals, by reference, so it is declared before them and read after send returns.
  std::optional<std::string> refused;
  api::BodySink sink;
  sink.start = [&](std::uint16_t s, const api::Headers& headers) {
    status = s;
    progress.total = announced_length(headers);
    // Exactly 1,073,741,824 bytes are still accepted. An oversized download is turned down on its
    // announced length, before a byte is stored.
    if (progress.total && *progress.total > kDownloadLimit) refused = "the download is larger than 1 GiB";
    return success(s) && !refused;
  };
  sink.piece = [&](std::string_view piece) {
    // Counted before writing, so the staged file never passes the limit, even when the server
    // announced no length or a smaller one.
    if (progress.downloaded + piece.size() > kDownloadLimit) {
      refused = "the download is larger than 1 GiB";
      return false;
    }
    if (auto written = staging->write(piece); !written) {
      refused = written.error();
      return false;
    }
    if (signature->over_hash) hash.update(piece);
    progress.downloaded += piece.size();
    sinks.emit("update-progress", wire::to_json(progress));
    return true;
  };
  api::HttpRequest request;
  request.url = url->text();
  request.headers.set("Accept", "application/octet-stream");
  auto reply = client->send(request, sink);
  if (!reply) return std::unexpected("the download failed: " + detail(reply.error()));
  // Comes before the status and the body error, so the user reads why the transfer was stopped
  // here.
  if (refused) return std::unexpected(*refused);
  if (!success(status)) return std::unexpected("the download server answered with status " + std::to_string(status));
  if (reply->body_error) return std::unexpected("the download broke off: " + *reply->body_error);
  // Catches a body that ended without an error but with the wrong size, such as 700 of 1000
  // announced bytes.
  if (progress.total && progress.downloaded != *progress.total)
    return std::unexpected("the download ended after " + std::to_string(progress.downloaded) + " of " +
                           std::to_string(*progress.total) + " bytes");

  // The signature decides its own form: over the hash gathered above, or over the whole file,
  // which is then mapped. Either way this must succeed before replace, the step that touches the
  // executable.
  auto verified = signature->over_hash ? signature->check_file(*key, hash.finish())
                                       : staging->with_contents([&](std::span<const std::uint8_t> file) {
                                           return signature->check_file(*key, file);
                                         });
  if (!verified) return std::unexpected(verified.error());
  if (auto replaced = staging->replace(); !replaced) return std::unexpected(replaced.error());
  return *target;
}

}  // namespace

UpdaterSettings UpdaterSettings::from_build() {
  UpdaterSettings s;
  s.server = trimmed_address(update_server_setting());
  s.current_version = QM_APP_VERSION;
  s.public_key = update_public_key_setting();
  s.base_folder = api::user_base_folder();
  return s;
}

UpdateInfo Update::info() const { return {release.version.text(), current_version, release.notes, release.date}; }

// Emptying under the lock means that of two installations started together only one gets the
// update.
runtime::Task<std::optional<Update>> Pending::take() {
  auto lock = co_await mutex_.lock();
  co_return std::exchange(update_, std::nullopt);
}

runtime::Task<> Pending::put(std::optional<Update> update) {
  auto lock = co_await mutex_.lock();
  update_ = std::move(update);
}

runtime::Task<std::expected<std::optional<UpdateInfo>, std::string>> check_update(runtime::Runtime& rt, AppState& state,
                                                                                  Pending& pending) {
  const UpdaterSettings& settings = pending.settings();
  // A copy of its own, which the signed-in server's address can fill and which lives in this frame
  // while the blocking call refers to it.
  std::optional<std::string> base = settings.server;
  if (!base) {
    if (auto client = co_await state.signed_in_client()) base = client->server_url();
  }
  // No known server is not an error, and an update already pending stays as it is. A failed check
  // below leaves it alone as well.
  if (!base) co_return std::nullopt;
  auto found = co_await rt.blocking([&] { return check(settings, *base); });
  if (!found) co_return std::unexpected(std::move(found.error()));
  // Taken before the update is moved into Pending. A check that found nothing still calls put,
  // which clears an update found earlier.
  std::optional<UpdateInfo> info;
  if (found->update) info = found->update->info();
  co_await pending.put(std::move(found->update));
  co_return info;
}

runtime::Task<std::expected<void, std::string>> install_update(runtime::Runtime& rt, AppState& state,
                                                               Pending& pending) {
  std::optional<Update> update = co_await pending.take();
  if (!update) co_return std::unexpected(std::string(kNothingPending));
  const UpdaterSettings& settings = pending.settings();
  // The references stay valid because this frame waits for the result; the update itself is kept
  // here so that it can be put back.
  auto installed = co_await rt.lasting([&] { return install(*update, settings, state.sinks()); });
  if (!installed) {
    // Installing can be tried again without a new check.
    co_await pending.put(std::move(update));
    co_return std::unexpected(std::string(kInstallFailed) + installed.error());
  }
  if (!settings.restart) co_return std::expected<void, std::string>();
  runtime::log(runtime::LogLevel::Info, kLogTarget, "update installed; restarting");
  // Reached in full only when the restart failed. The new file is in place by then, so the update
  // is not put back.
  co_return std::unexpected(std::string(kInstallFailed) + "installed, but " + restart_into(*installed));
}

}  // namespace qm::desktop::shell
