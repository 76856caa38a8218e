#pragma once
// GObjects held by their one reference, and the platform's RGBA images as GdkPixbufs: what
// the tray, the notifications and the window's icon share.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "platform/desktop_services.hpp"

namespace qm::desktop::platform {

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// A pixbuf with alpha holding a copy of the image's pixels.
inline GObjectPtr<GdkPixbuf> to_pixbuf(const Rgba& image) {
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GObjectPtr<GdkPixbuf> pb(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
  g_bytes_unref(bytes);
  return pb;
}

}  // namespace qm::desktop::platform
