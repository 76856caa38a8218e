#pragma once
// What the main window does with files dragged over it: the page hears "files://drag" (true
// while a drag is over the window, false when it leaves or drops), and dropped files become
// picked files whose descriptions reach the page as "files://dropped". Main thread only.

#include <filesystem>
#include <vector>

#include "base/sinks.hpp"
#include "files/picked.hpp"

namespace qm::desktop::app {

class DropTarget {
 public:
  DropTarget(files::PickedTable& picked, shell::EventSink emit) : picked_(picked), emit_(std::move(emit)) {}

  // A drag moved over the window; only the first motion of a drag is told.
  void entered() { set_over(true); }
  void left() { set_over(false); }
  // The files are registered first; nothing more is sent when none could be.
  void dropped(const std::vector<std::filesystem::path>& paths);

 private:
  void set_over(bool over);

  files::PickedTable& picked_;
  shell::EventSink emit_;
  bool over_ = false;
};

}  // namespace qm::desktop::app
