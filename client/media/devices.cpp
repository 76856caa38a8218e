// Devices from GStreamer's device monitor. A sound device's id is the sound server's own name
// for it (what pulsesrc and pulsesink take as "device"); a camera's is its device path.
#include "media/devices.hpp"

#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "media/stack.hpp"

namespace qm::media {

namespace {

constexpr std::array<std::pair<const char*, DeviceKind>, 3> classes{{
    {"Audio/Source", DeviceKind::AudioInput},
    {"Audio/Sink", DeviceKind::AudioOutput},
    {"Video/Source", DeviceKind::VideoInput},
}};

std::string text_of(const GstStructure* props, const char* field) {
  const gchar* value = props ? gst_structure_get_string(props, field) : nullptr;
  return value ? value : "";
}

std::string device_id(GstDevice* device, const GstStructure* props) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
    gchar* name = nullptr;
    g_object_get(device, "internal-name", &name, nullptr);
    std::string id = name ? name : "";
    g_free(name);
    if (!id.empty()) return id;
  }
  for (const char* field : {"api.v4l2.path", "device.path"})
    if (auto path = text_of(props, field); !path.empty()) return path;
  return {};
}

}  // namespace

std::vector<Device> list_devices() {
  std::vector<Device> out;
  if (!init_stack()) return out;
  std::unique_ptr<GstDeviceMonitor, decltype(&gst_object_unref)> monitor(gst_device_monitor_new(), gst_object_unref);
  for (const auto& [name, kind] : classes) gst_device_monitor_add_filter(monitor.get(), name, nullptr);
  // A started monitor lists what its providers found while starting; probing a provider that was
  // never started leaks the sound server's client context.
  if (!gst_device_monitor_start(monitor.get())) return out;
  GList* devices = gst_device_monitor_get_devices(monitor.get());
  gst_device_monitor_stop(monitor.get());
  for (GList* it = devices; it; it = it->next) {
    auto* device = GST_DEVICE(it->data);
    GstStructure* props = gst_device_get_properties(device);
    bool monitor_source = text_of(props, "device.class") == "monitor";
    for (const auto& [name, kind] : classes) {
      if (monitor_source || !gst_device_has_classes(device, name)) continue;
      gchar* label = gst_device_get_display_name(device);
      Device entry{kind, device_id(device, props), label ? label : ""};
      g_free(label);
      if (!entry.id.empty()) out.push_back(std::move(entry));
      break;
    }
    if (props) gst_structure_free(props);
  }
  g_list_free_full(devices, gst_object_unref);
  return out;
}

bool has_device(DeviceKind kind, const std::string& id) {
  if (id.empty()) return true;
  auto devices = list_devices();
  return std::any_of(devices.begin(), devices.end(), [&](const Device& d) { return d.kind == kind && d.id == id; });
}

}  // namespace qm::media
