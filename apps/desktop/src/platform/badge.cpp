/*
 * Draws the unread count as an RGBA badge, greys RGBA pixels and words the tooltip. The badge is
 * computed pixel by pixel: first a red shape with a white rim, then the digits from a small bitmap
 * font over it.
 */
#include "platform/badge.hpp"

#include <algorithm>
#include <cmath>

#include "context/app_context.hpp"

namespace qm::desktop::platform {

namespace {

// 3 × 5 glyphs, one row per number, bit 2 the left column.
constexpr std::array<std::array<std::uint8_t, 5>, 11> kGlyphs = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 2, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
    {0, 2, 7, 2, 0},
}};

// Does not check x and y; callers must stay inside the square.
void put(Badge& b, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t bl, std::uint8_t a) {
  auto* p = &b[static_cast<std::size_t>((y * kBadgeSize + x) * 4)];
  p[0] = r, p[1] = g, p[2] = bl, p[3] = a;
}

}  // namespace

Badge draw_badge(std::uint32_t count) {
  const std::string text = count >= 100 ? "99+" : std::to_string(count);
  const int n = static_cast<int>(text.size());
  Badge b{};
  // Half the side of the straight core: 0 gives a circle for one digit, 7 a rounded square for
  // wider text.
  const float d = count < 10 ? 0.0f : 7.0f;
  for (int y = 0; y < kBadgeSize; ++y)
    for (int x = 0; x < kBadgeSize; ++x) {
      float dy = std::max(std::fabs(static_cast<float>(y) - 15.5f) - d, 0.0f);
      float dx = std::max(std::fabs(static_cast<float>(x) - 15.5f) - d, 0.0f);
      // Red ends at 14.5; the white rim is opaque up to 15 and fades out by 16, so 15.5 gets alpha
      // 127.
      float e = std::hypot(dx, dy) + d;
      if (e <= 14.5f)
        put(b, x, y, 215, 24, 45, 255);
      else
        put(b, x, y, 255, 255, 255, static_cast<std::uint8_t>(std::clamp(16.0f - e, 0.0f, 1.0f) * 255.0f));
    }
  const int sx = n == 1 ? 4 : n == 2 ? 3 : 2;
  const int sy = count < 10 ? 4 : 3;
  // Glyphs are three columns wide with a one-column gap and none after the last: "99+" takes 2 *
  // 11 = 22 pixels.
  const int w = sx * (4 * n - 1);
  const int left = (kBadgeSize - w) / 2;
  const int top = (kBadgeSize - 5 * sy) / 2;
  for (int k = 0; k < n; ++k) {
    const auto& glyph = kGlyphs[text[k] == '+' ? 10 : text[k] - '0'];
    for (int gy = 0; gy < 5 * sy; ++gy)
      for (int gx = 0; gx < 3 * sx; ++gx)
        if (glyph[gy / sy] & (1 << (2 - gx / sx))) put(b, left + 4 * sx * k + gx, top + gy, 255, 255, 255, 255);
  }
  return b;
}

std::vector<std::uint8_t> greyed(std::vector<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    int r = rgba[i], g = rgba[i + 1], bl = rgba[i + 2];
    // Red's excess over the weaker of green and blue sets the darkness. The badge red (215, 24,
    // 45) gives 191, capped at 255 after scaling, so grey 128; white gives 0 and stays 255. Alpha
    // is kept.
    int v = std::max(r - std::min(g, bl), 0);
    int s = std::min(255, v * 255 / 165);
    auto c = static_cast<std::uint8_t>(255 - s / 2);
    rgba[i] = rgba[i + 1] = rgba[i + 2] = c;
  }
  return rgba;
}

std::string unread_tooltip(std::uint32_t count) {
  std::string out(context::kProductName);
  if (count > 0) out += " · 안 읽은 멘션·DM·주제 답글 " + std::to_string(count) + "개";
  return out;
}

}  // namespace qm::desktop::platform
