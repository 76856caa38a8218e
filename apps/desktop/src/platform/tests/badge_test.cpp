// The unread badge's pixels, the greyed tray picture and the tooltip.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/badge.hpp"

namespace qm::desktop::platform {
namespace {

struct Px {
  int r, g, b, a;
  bool operator==(const Px&) const = default;
};

Px at(const Badge& b, int x, int y) {
  const auto* p = &b[static_cast<std::size_t>((y * kBadgeSize + x) * 4)];
  return {p[0], p[1], p[2], p[3]};
}

constexpr Px kRed{215, 24, 45, 255};
constexpr Px kWhite{255, 255, 255, 255};

// The box of opaque white pixels well inside the shape (clear of the white rim): where the
// glyphs were drawn.
struct Box {
  int left = 99, top = 99, right = -1, bottom = -1;
  bool operator==(const Box&) const = default;
};
Box glyph_box(const Badge& b, bool square) {
  Box box;
  for (int y = 5; y <= 26; ++y)
    for (int x = 5; x <= 26; ++x)
      if (at(b, x, y) == kWhite && (square || std::hypot(x - 15.5, y - 15.5) < 14)) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
  return box;
}

TEST(Badge, GlyphsAndShapeFollowTheCount) {
  struct Case {
    std::uint32_t count;
    Box box;      // columns and rows of the text
    bool square;  // a rounded square rather than a disc
  } cases[] = {
      {7, {10, 6, 21, 25}, false},                               // one glyph 12 × 20
      {9, {10, 6, 21, 25}, false}, {1, {10, 6, 21, 25}, false},  // its last row spans the glyph's whole width
      {10, {5, 8, 25, 22}, true},                                // two glyphs at 3 × 3
      {99, {5, 8, 25, 22}, true},  {100, {5, 8, 26, 22}, true},  // "99+" at 2 × 3
      {250, {5, 8, 26, 22}, true}, {4294967295u, {5, 8, 26, 22}, true},
  };
  for (const auto& c : cases) {
    auto b = draw_badge(c.count);
    EXPECT_EQ(glyph_box(b, c.square), c.box) << c.count;
    // A disc leaves the corner region transparent; a rounded square fills it red.
    EXPECT_EQ(at(b, 4, 4) == kRed, c.square) << c.count;
    EXPECT_EQ(at(b, 0, 0).a, 0) << c.count;
    EXPECT_EQ(at(b, 15, 2), kRed) << c.count;  // just inside the rim at the top
  }
}

TEST(Badge, RimFadesToTransparent) {
  auto b = draw_badge(3);
  // Row 15 from the left: the rim fading out, the rim at full white, then red; corners clear.
  EXPECT_EQ(at(b, 0, 15), (Px{255, 255, 255, 125}));
  EXPECT_EQ(at(b, 1, 15), kWhite);
  EXPECT_EQ(at(b, 2, 15), kRed);
  EXPECT_EQ(at(b, 0, 0), (Px{255, 255, 255, 0}));
  // "99+": the plus sign's centre column at row 8 + 3 (its middle row) is white.
  auto plus = draw_badge(100);
  EXPECT_EQ(at(plus, 5 + 16 + 2, 8 + 7), kWhite);
  EXPECT_EQ(at(plus, 5 + 16, 8 + 1), kRed);  // the plus has no top-left pixel
}

TEST(Badge, GreyedKeepsAlphaAndDarkensRed) {
  struct Case {
    std::uint8_t r, g, b, a, grey;
  } cases[] = {
      {255, 255, 255, 255, 255}, {0, 0, 0, 10, 255},      {128, 128, 128, 0, 255}, {255, 0, 0, 200, 128},
      {165, 0, 0, 255, 128},     {100, 20, 40, 255, 194}, {10, 200, 30, 255, 255},
  };
  for (const auto& c : cases) {
    auto out = greyed({c.r, c.g, c.b, c.a});
    EXPECT_EQ(out, (std::vector<std::uint8_t>{c.grey, c.grey, c.grey, c.a}))
        << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(Badge, TooltipShowsTheFullCount) {
  EXPECT_EQ(unread_tooltip(0), "Vantrel Vedov");
  EXPECT_EQ(unread_tooltip(7), "Vantrel Vedov · 안 읽은 멘션·DM·주제 답글 7개");
  EXPECT_EQ(unread_tooltip(4294967295u), "Vantrel Vedov · 안 읽은 멘션·DM·주제 답글 4294967295개");
}

}  // namespace
}  // namespace qm::desktop::platform
