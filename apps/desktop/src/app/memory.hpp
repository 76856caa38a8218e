#pragma once
// What the UI process gives back to the system: the allocator's settings for a long-running
// window with many threads, and the moments it hands back what it no longer uses.

#include <span>

#include "context/assets.hpp"

namespace qm::desktop::app {

// Before any thread starts: large blocks (decoded pages, images, file chunks) are mapped on
// their own and unmapped when freed, and the threads share a few allocator arenas instead of
// keeping one each.
void tune_allocator();

// Freed memory of every arena back to the system, and the interface's compressed files no
// longer held in memory (read again from the executable when the page loads again). For the
// moments the window's work settles: the page has loaded, the window was hidden.
void release_unused(std::span<const context::StoredAsset> assets);

}  // namespace qm::desktop::app
