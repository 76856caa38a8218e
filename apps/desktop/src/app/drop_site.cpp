/*
 * Turns the web view's GTK drag signals into calls on the drop target. The URI list and the drop
 * may come in either order: received_data keeps the list with its drag, the drag-drop handler
 * keeps the waiting drag, and whichever comes second finds the same drag in the other and calls
 * finish_drop.
 */
#include "app/drop_site.hpp"

namespace qm::desktop::app {

void DropSite::connect(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, int, int, guint, DropSite* s) -> gboolean {
                     s->target_.entered();
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view, "drag-leave",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, DropSite* s) { s->target_.left(); }), this);
  g_signal_connect(view, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* c, int, int, GtkSelectionData* data, guint, guint,
                                  DropSite* s) { s->received_data(c, data); }),
                   this);
  g_signal_connect(view, "drag-drop",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* c, int, int, guint, DropSite* s) -> gboolean {
                     s->drop_waiting_.reset(GDK_DRAG_CONTEXT(g_object_ref(c)));
                     // The list of this same drag is already here; otherwise received_data
                     // finishes the drop when it comes.
                     if (s->drag_uris_.drag.get() == c) s->finish_drop();
                     return FALSE;
                   }),
                   this);
}

void DropSite::received_data(GdkDragContext* drag, GtkSelectionData* data) {
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;  // another form of the dragged data
  // Replaces the list instead of adding to it, so files are not doubled when one drag delivers its
  // data repeatedly.
  drag_uris_ = {platform::GObjectPtr<GdkDragContext>(GDK_DRAG_CONTEXT(g_object_ref(drag))), {}};
  // The local files among the dragged URIs.
  for (gchar** u = uris; *u; ++u)
    if (gchar* file = g_filename_from_uri(*u, nullptr, nullptr)) {
      drag_uris_.paths.emplace_back(file);
      g_free(file);
    }
  g_strfreev(uris);
  if (drop_waiting_.get() == drag) finish_drop();
}

void DropSite::finish_drop() {
  // Both halves are cleared before the target is told, so no later drop can match this drag's
  // list.
  drop_waiting_.reset();
  auto paths = std::move(drag_uris_.paths);
  drag_uris_ = {};
  target_.dropped(paths);
}

}  // namespace qm::desktop::app
