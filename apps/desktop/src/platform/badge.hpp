#pragma once
// The unread badge and the tray's pictures, as RGBA pixels (rows top to bottom, R G B A).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::desktop::platform {

inline constexpr int kBadgeSize = 32;
using Badge = std::array<std::uint8_t, kBadgeSize * kBadgeSize * 4>;

// A red disc (under 10) or rounded square with the count in white, "99+" from 100 on.
// `count` must be above 0.
Badge draw_badge(std::uint32_t count);

// The icon with colour taken out: the redder a pixel, the darker its grey; alpha kept.
std::vector<std::uint8_t> greyed(std::vector<std::uint8_t> rgba);

// The tray's tooltip for a count: the product name, and the full count when above 0.
std::string unread_tooltip(std::uint32_t count);

}  // namespace qm::desktop::platform
