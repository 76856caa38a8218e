#pragma once
// Inside the media library only: starting GStreamer once and checking the elements it needs.

namespace qm::media {

// True once GStreamer runs with every element the engine builds from.
bool init_stack();

}  // namespace qm::media
