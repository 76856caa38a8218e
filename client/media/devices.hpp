#pragma once
// The capture and output devices that the system's sound server and video devices offer.

#include <string>
#include <vector>

namespace qm::media {

enum class DeviceKind { AudioInput, AudioOutput, VideoInput };

struct Device {
  DeviceKind kind = DeviceKind::AudioInput;
  std::string id;     // what the engine is given to open it
  std::string label;  // the name to show
  bool operator==(const Device&) const = default;
};

// Every device present now, in the order the system lists them. Monitors of outputs are not
// capture devices and are left out.
std::vector<Device> list_devices();

// Whether a device of that kind and id is present now; the empty id (the system's default)
// always is.
bool has_device(DeviceKind kind, const std::string& id);

}  // namespace qm::media
