/*
 * Decides by table lookup whether a page may call a built-in operation, and by patterns whether an
 * address may be opened. The table is built and sorted at compile time, which lets decide use a
 * binary search and hand out pointers that stay valid for the whole run. Both decisions rest on
 * glob_match: decide applies it to the window label, opener_allows to the address.
 */
#include "context/permissions.hpp"

#include <algorithm>
#include <array>

namespace qm::desktop::context {

namespace {

// The default set of each built-in group, the window group's four operations of the page's own
// title bar, and the opener's default set. Nothing of the dialog, notification or update
// groups, and nothing that creates, moves, resizes, hides or restyles a window.
constexpr auto kGranted = [] {
  // The size must equal the number of rows. Too many rows do not compile, but too few would leave
  // entries with an empty operation name, which sort to the front of the table. A row that gives
  // no window keeps the default "main".
  std::array<Grant, 103> g{{
      {"app|app_hide_allowed_check"},
      {"app|identifier"},
      {"app|name"},
      {"app|package_kind"},
      {"app|register_listener"},
      {"app|remove_listener"},
      {"app|shell_version"},
      {"app|version"},
      {"event|emit"},
      {"event|emit_to"},
      {"event|listen"},
      {"event|unlisten"},
      {"image|from_bytes"},
      {"image|from_path"},
      {"image|new"},
      {"image|rgba"},
      {"image|size"},
      {"menu|append"},
      {"menu|create_default"},
      {"menu|get"},
      {"menu|insert"},
      {"menu|is_checked"},
      {"menu|is_enabled"},
      {"menu|items"},
      {"menu|new"},
      {"menu|popup"},
      {"menu|prepend"},
      {"menu|remove"},
      {"menu|remove_at"},
      {"menu|set_accelerator"},
      {"menu|set_as_app_menu"},
      {"menu|set_as_help_menu"},
      {"menu|set_as_window_menu"},
      {"menu|set_as_windows_menu"},
      {"menu|set_checked"},
      {"menu|set_enabled"},
      {"menu|set_icon"},
      {"menu|set_text"},
      {"menu|text"},
      {"opener|open_url"},
      {"opener|reveal_item_in_dir"},
      {"path|basename"},
      {"path|dirname"},
      {"path|extname"},
      {"path|is_absolute"},
      {"path|join"},
      {"path|normalize"},
      {"path|resolve"},
      {"path|resolve_directory"},
      {"path|resolve_side_executable"},
      {"resources|close"},
      {"tray|get_by_id"},
      {"tray|new"},
      {"tray|remove_by_id"},
      {"tray|set_icon"},
      {"tray|set_icon_as_template"},
      {"tray|set_icon_with_as_template"},
      {"tray|set_menu"},
      {"tray|set_menu_on_left_click"},
      {"tray|set_show_menu_on_left_click"},
      {"tray|set_temp_dir_path"},
      {"tray|set_title"},
      {"tray|set_tooltip"},
      {"tray|set_visible"},
      {"tray|set_visible_on_left_click"},
      {"tray|show_menu_on_click"},
      {"tray|title"},
      {"webview|get_all_webviews"},
      {"webview|internal_toggle_devtools"},
      {"webview|webview_position"},
      {"webview|webview_size"},
      {"window|available_monitors"},
      {"window|close"},
      {"window|current_monitor"},
      {"window|cursor_position"},
      {"window|get_all_windows"},
      {"window|inner_position"},
      {"window|inner_size"},
      {"window|internal_toggle_maximize"},
      {"window|is_always_on_top"},
      {"window|is_closable"},
      {"window|is_decorated"},
      {"window|is_enabled"},
      {"window|is_focused"},
      {"window|is_fullscreen"},
      {"window|is_maximizable"},
      {"window|is_maximized"},
      {"window|is_minimizable"},
      {"window|is_minimized"},
      {"window|is_resizable"},
      {"window|is_visible"},
      {"window|minimize"},
      {"window|monitor_from_point"},
      {"window|outer_position"},
      {"window|outer_size"},
      {"window|primary_monitor"},
      {"window|scale_factor"},
      {"window|start_dragging"},
      {"window|theme"},
      {"window|title"},
      {"window|toggle_maximize"},
      {"window|monitor_work_area"},
      {"window|current_window"},
  }};
  // The binary search in decide needs this order; the rows above are not fully sorted, as
  // "window|current_window" stands last.
  std::ranges::sort(g, {}, &Grant::operation);
  return g;
}();

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy match with backtracking to the last "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  // For "a*b" against "axxbxb", the star first takes "xx" and the "b" at index 3 matches, but text
  // remains. The match goes back to the star, which grows to "xxbx", and the last "b" then ends
  // both.
  while (t < text.size()) {
    // The star is tested before the literal comparison, so a "*" in the text cannot use up the
    // pattern's star as an ordinary character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character and retries the pattern right after it.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up; what remains of the pattern may only be stars, so "*" matches "" while
  // "a*b" does not match "a".
  return p == pattern.size();
}

std::span<const Grant> Permissions::granted() { return kGranted; }

std::expected<const Grant*, std::string> Permissions::decide(std::string_view operation, std::string_view window_label,
                                                             bool local_origin) {
  // The search yields the first name not less than the wanted one, which may be another operation:
  // "window|hide" lands on "window|inner_position". Hence the equality test, made only after the
  // end check.
  auto it = std::ranges::lower_bound(kGranted, operation, {}, &Grant::operation);
  if (it == kGranted.end() || it->operation != operation || !local_origin || !glob_match(it->window, window_label))
    return std::unexpected(std::string(operation) + " not allowed");
  return &*it;
}

bool Permissions::opener_allows(std::string_view url) {
  return std::ranges::any_of(kOpenerScope, [&](std::string_view p) { return glob_match(p, url); });
}

}  // namespace qm::desktop::context
