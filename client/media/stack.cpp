/*
 * Starts GStreamer at most once per process and looks up every element by name, so a missing
 * plugin shows at startup rather than in the middle of a call. The outcome is kept, and later
 * callers get the same answer.
 */
#include "media/stack.hpp"

#include <gst/gst.h>

#include <mutex>

#include "runtime/log.hpp"

namespace qm::media {

bool init_stack() {
  static std::once_flag once;
  static bool ready = false;
  // Concurrent callers wait here until the first has finished. An early return also counts as
  // done, so a failure is not tried again.
  std::call_once(once, [] {
    GError* err = nullptr;
    if (!gst_init_check(nullptr, nullptr, &err)) {
      runtime::log(runtime::LogLevel::Warn, "qm_client::media", "media: GStreamer cannot start",
                   {{"error", err && err->message ? err->message : "unknown"}});
      if (err) g_error_free(err);
      return;
    }
    for (const char* name :
         {"webrtcbin",  "appsrc",      "appsink",      "audiomixer",   "webrtcdsp",     "webrtcechoprobe",
          "opusenc",    "opusdec",     "rtpopuspay",   "rtpopusdepay", "vp8enc",        "vp8dec",
          "rtpvp8pay",  "rtpvp8depay", "volume",       "audioconvert", "audioresample", "videoconvert",
          "videoscale", "videorate",   "audiotestsrc", "videotestsrc", "fakesink"}) {
      GstElementFactory* factory = gst_element_factory_find(name);
      if (!factory) {
        runtime::log(runtime::LogLevel::Warn, "qm_client::media", "media: a GStreamer element is missing",
                     {{"element", name}});
        return;
      }
      // The lookup hands over a reference, which is given back at once.
      gst_object_unref(factory);
    }
    ready = true;
  });
  return ready;
}

}  // namespace qm::media
