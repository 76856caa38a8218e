/*
 * Turns a device failure into the Korean sentence shown to the user, and sorts an error of the
 * media stack into one of the three failures that choose the sentence's ending.
 */
#include "media/errors.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace qm::media {

namespace {

constexpr std::array<std::pair<DeviceWord, std::string_view>, 4> words{{
    {DeviceWord::Microphone, "마이크"},
    {DeviceWord::Camera, "카메라"},
    {DeviceWord::Speaker, "스피커"},
    {DeviceWord::Screen, "화면 공유"},
}};

// Lower-cases `text` only, so `part` has to be given in lower case: "permission denied" is found
// in "Permission Denied", but not the other way round.
bool contains(std::string_view text, std::string_view part) {
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return it != text.end();
}

// GStreamer's resource error codes that mean a missing device or a refused permission.
constexpr int resource_not_found = 3;
constexpr int resource_not_authorized = 15;

}  // namespace

std::string error_text(const DeviceError& error) {
  std::string text;
  for (const auto& [word, name] : words)
    if (word == error.device) text = name;
  switch (error.failure) {
    case Failure::Denied:
      return text + " 권한이 거부되었습니다. 시스템 설정 > 개인정보 보호에서 허용해 주세요.";
    case Failure::Missing:
      return text + " 장치를 찾을 수 없습니다.";
    case Failure::Other:
      break;
  }
  // A speaker that fails as Other with the detail "busy" reads "스피커를 켤 수 없습니다: busy".
  return text + "를 켤 수 없습니다: " + error.detail;
}

Failure classify(std::string_view domain, int code, std::string_view message) {
  // Error codes are numbered per domain, so 3 or 15 says nothing until the domain matches.
  if (domain != resource_domain) return Failure::Other;
  // Refusal is tested before absence: code 3 with the text "Permission denied" is Denied, not
  // Missing.
  if (code == resource_not_authorized || contains(message, "permission denied") || contains(message, "access denied"))
    return Failure::Denied;
  // Sources that cannot open a device report it as a failed open with the system's words.
  if (code == resource_not_found || contains(message, "no such entity") || contains(message, "no such file") ||
      contains(message, "no such device") || contains(message, "cannot identify device"))
    return Failure::Missing;
  return Failure::Other;
}

}  // namespace qm::media
