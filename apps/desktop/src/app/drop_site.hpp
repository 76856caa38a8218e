#pragma once
// The webview as the drop site of files dragged from the desktop; its own handlers still run
// after these. It asks for the dragged data while the drag moves, so a drop takes the last URI
// list received for that drag, or the one that arrives after it. The drags are held so that
// their addresses stay theirs. Main thread only.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <vector>

#include "app/drop_target.hpp"
#include "platform/pixbuf.hpp"

namespace qm::desktop::app {

class DropSite {
 public:
  DropSite(files::PickedTable& picked, shell::EventSink emit) : target_(picked, std::move(emit)) {}
  DropSite(const DropSite&) = delete;
  DropSite& operator=(const DropSite&) = delete;

  // Listens to the view's drags; the view must not outlive this object.
  void connect(WebKitWebView* view);

 private:
  void received_data(GdkDragContext* drag, GtkSelectionData* data);
  void finish_drop();

  DropTarget target_;
  // The local files of the URI list last received, with its drag, and the drag whose drop
  // waits for its list.
  struct {
    platform::GObjectPtr<GdkDragContext> drag;
    std::vector<std::filesystem::path> paths;
  } drag_uris_;
  platform::GObjectPtr<GdkDragContext> drop_waiting_;
};

}  // namespace qm::desktop::app
