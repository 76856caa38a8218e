#pragma once
// Where a file offered by another desktop is received: a fresh name in the download folder
// after the offer's file name, its transfer started in the hub and its path recorded in the
// transfer table, so that the finished file can be opened and revealed.

#include <expected>
#include <string>

#include "files/file_hub.hpp"
#include "model/offer.hpp"
#include "p2p/hub.hpp"

namespace qm::desktop::sharing {

// The new transfer's id, or "다운로드 폴더를 찾을 수 없습니다: ", "다운로드 폴더를 만들 수 없습니다: ",
// "파일을 만들 수 없습니다: " with the system's text. The name is reserved here by creating its
// ".part" file exclusively, so that no other receive or download can choose it meanwhile; the
// receive writes into that file and renames it when done.
std::expected<wire::Uuid, std::string> prepare_download_file(files::FileHub& files, p2p::P2pHub& hub,
                                                             const wire::Uuid& owner, const model::P2pFile& offer);

}  // namespace qm::desktop::sharing
