#pragma once
// What a failing device reports to the user: the device's word and one of three endings.

#include <string>
#include <string_view>

namespace qm::media {

enum class DeviceWord { Microphone, Camera, Speaker, Screen };
enum class Failure { Denied, Missing, Other };

struct DeviceError {
  DeviceWord device = DeviceWord::Microphone;
  Failure failure = Failure::Other;
  std::string detail;  // the stack's own words; shown only for Failure::Other
  bool operator==(const DeviceError&) const = default;
};

// "마이크 장치를 찾을 수 없습니다." and the like.
std::string error_text(const DeviceError& error);

// The domain of the stack's errors about devices, files and permissions.
inline constexpr std::string_view resource_domain = "gst-resource-error-quark";

// The failure that a stack error (its domain, code and message) stands for. Only resource errors
// name a missing device or a refused permission.
Failure classify(std::string_view domain, int code, std::string_view message);

}  // namespace qm::media
