#pragma once
// What the UI process gives back to the system: the allocator's settings for a long-running
// window with many threads, pages of the executable it has done with, and freed memory.

#include <cstddef>
#include <span>

namespace qm::desktop::app {

// Before any thread starts: large blocks (decoded pages, images, file chunks) are mapped on
// their own and unmapped when freed, and the threads share a few allocator arenas instead of
// keeping one each.
void tune_allocator();

// The whole pages of read-only bytes of the executable no longer held in memory: they are
// read again from disk when next touched.
void release_pages(std::span<const unsigned char> bytes);

// Freed memory of every arena back to the system, for the moments the window's work settles:
// the page has loaded, the window was hidden.
void release_unused();

// The pages of the process's read-only mapped files (code and constant data of the executable
// and its libraries) handed to the kernel's reclaim while the window is hidden: the ones it
// needs again are read back when touched. Pages another process maps too (the web process's
// share of the libraries) stay, and memory that exists only in this process (written pages,
// relocated data) is never dropped. Answers how many mappings were handed over.
std::size_t release_mapped_files();

}  // namespace qm::desktop::app
