/*
 * Reserves a file name, starts the hub's receive into it and records the path under the new
 * transfer id, stopping at the first failure.
 */
#include "p2p/receive_file.hpp"

#include "files/download.hpp"
#include "files/names.hpp"

namespace qm::desktop::sharing {

std::expected<wire::Uuid, std::string> prepare_download_file(files::FileHub& files, p2p::P2pHub& hub,
                                                             const wire::Uuid& owner, const model::P2pFile& offer) {
  auto folder = files::downloads_dir(files.download_folder());
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto target = files::create_unique_file(*folder, offer.filename);
  if (!target) return std::unexpected(std::move(target.error()));
  // The id exists only once the receive has started, so the path is moved into the table last.
  wire::Uuid id = hub.start_receive(owner, offer, *target);
  files.transfers.set_saved_path(id, std::move(*target));
  return id;
}

}  // namespace qm::desktop::sharing
