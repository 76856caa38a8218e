/*
 * Keeps the hub's shares on disk between runs. Each write takes the whole list from the hub, so a
 * share must be added to or removed from the hub before persist_offers runs. restore_shares goes
 * the other way: it decodes the file, feeds the entries that still match the disk into the hub,
 * then persists again so the rest drop out.
 */
#include "p2p/offers.hpp"

#include <set>
#include <span>

#include "files/paste.hpp"
#include "files/stored_file.hpp"
#include "model/shares.hpp"
#include "runtime/log.hpp"

namespace qm::desktop::sharing {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "qm_desktop_lib::files";

}  // namespace

bool still_there(const model::SharedFile& file) {
  std::error_code ec;
  // symlink_status does not follow links, so a link is refused even when it points to a regular
  // file of the right length.
  auto status = fs::symlink_status(file.path, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  auto size = fs::file_size(file.path, ec);
  return !ec && size == file.size;
}

std::optional<model::SystemTime> modified_time(const fs::path& path) {
  std::error_code ec;
  auto written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // Cast to the model's precision, because unchanged() in cloud_owner.cpp compares this time with
  // the recorded one by equality.
  return std::chrono::time_point_cast<model::SystemTime::duration>(std::chrono::file_clock::to_sys(written));
}

fs::path offers_file_path(const fs::path& data_folder, const wire::Uuid& user) {
  return data_folder / model::shares_file_name(user);
}

std::expected<void, std::string> persist_offers(const fs::path& data_folder, const wire::Uuid& user,
                                                const p2p::P2pHub& hub) {
  model::Shares shares;
  // A share that cannot be added is logged and skipped; the others are still written.
  for (auto& [id, file] : hub.list_shares())
    if (auto added = shares.add(id, std::move(file)); !added)
      runtime::log(runtime::LogLevel::Warn, kTarget, "share left out of the offers file",
                   {{"error", added.error().message}});
  std::error_code ec;
  fs::create_directories(data_folder, ec);
  auto written = ec ? std::unexpected(files::path_error("cannot create", data_folder, ec.value()))
                    : files::write_atomically(offers_file_path(data_folder, user), shares.text());
  if (!written)
    runtime::log(runtime::LogLevel::Warn, kTarget, "could not write the offers file", {{"error", written.error()}});
  return written;
}

std::optional<Restored> restore_shares(const fs::path& data_folder, const wire::Uuid& user, p2p::P2pHub& hub,
                                       const std::optional<fs::path>& paste_folder) {
  // A file under the earlier name is taken over once, unless one under the current name exists.
  const fs::path current = offers_file_path(data_folder, user);
  const fs::path earlier = data_folder / model::earlier_shares_file_name(user);
  std::error_code ec;
  if (!fs::exists(current, ec) && fs::exists(earlier, ec)) {
    fs::rename(earlier, current, ec);
    if (ec)
      runtime::log(runtime::LogLevel::Warn, kTarget, "could not move the offers file to its name",
                   {{"error", ec.message()}});
  }
  auto content = files::read_whole(current);
  // An outer failure means the read failed and ends the restore; an empty inner value leaves the
  // list empty.
  if (!content) return std::nullopt;
  model::Shares shares;
  if (*content) {
    const auto& text = **content;
    auto read = model::Shares::read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!read) return std::nullopt;
    shares = std::move(*read);
  }
  // This runs only after a successful decode: with an undecoded list the keep set would be empty
  // and pastes still shared would lose their protection.
  if (paste_folder) {
    std::set<fs::path> keep;
    for (const auto& [id, file] : shares.entries()) keep.insert(file.path);
    files::clean_leftover_pastes(*paste_folder, keep);
  }
  Restored out;
  if (shares.empty()) return out;
  for (const auto& [id, file] : shares.entries()) {
    if (still_there(file))
      hub.add_share(id, file);
    else
      out.gone.push_back(id);
  }
  // Counts everything the hub holds, including shares it had before this call.
  out.kept = hub.list_shares().size();
  runtime::log(runtime::LogLevel::Info, kTarget, "restored P2P shares",
               {{"kept", std::to_string(out.kept)}, {"gone", std::to_string(out.gone.size())}});
  (void)persist_offers(data_folder, user, hub);
  return out;
}

}  // namespace qm::desktop::sharing
