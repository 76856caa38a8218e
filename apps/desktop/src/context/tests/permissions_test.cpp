// The built-in operations the page may call, and the opener's address scope.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "context/permissions.hpp"

namespace qm::desktop::context {
namespace {

// Counts the granted operations per group, so adding or removing a grant fails until the numbers
// here are changed too.
TEST(Permissions, GrantsEachGroupItsSet) {
  std::map<std::string, int> per_group;
  // The views point into the static table and stay valid while the set is in use.
  std::set<std::string_view> names;
  for (const auto& g : Permissions::granted()) {
    ASSERT_NE(g.operation.find('|'), std::string_view::npos) << g.operation;
    // insert reports false for a name already seen. The lookup would still work with a duplicate,
    // so only this check reveals one.
    EXPECT_TRUE(names.insert(g.operation).second) << "twice: " << g.operation;
    ++per_group[std::string(g.operation.substr(0, g.operation.find('|')))];
  }
  // The counts add up to 103, the size of the table. Comparing whole maps also catches a group
  // that is not listed here.
  const std::map<std::string, int> expected = {{"app", 8},     {"event", 4},     {"image", 5}, {"menu", 22},
                                               {"path", 9},    {"resources", 1}, {"tray", 16}, {"webview", 4},
                                               {"window", 32}, {"opener", 2}};
  EXPECT_EQ(per_group, expected);
}

TEST(Permissions, DecidesByNameWindowAndOrigin) {
  // The refusals cover each condition in turn: names outside the table, then a wrong window, then
  // a foreign origin. "main2" shows that a label is matched whole. "window|" sorts just before the
  // real window operations, so the search lands on one of them and only the equality test refuses
  // it.
  struct Case {
    std::string_view operation, window;
    bool local, allowed;
  } cases[] = {
      {"window|minimize", "main", true, true},
      {"window|toggle_maximize", "main", true, true},
      {"window|close", "main", true, true},
      {"window|start_dragging", "main", true, true},
      {"window|is_maximized", "main", true, true},
      {"opener|open_url", "main", true, true},
      {"window|set_size", "main", true, false},
      {"window|hide", "main", true, false},
      {"window|create", "main", true, false},
      {"dialog|open", "main", true, false},
      {"dialog|message", "main", true, false},
      {"notification|notify", "main", true, false},
      {"notification|is_permission_granted", "main", true, false},
      {"updater|check", "main", true, false},
      {"updater|download_and_install", "main", true, false},
      {"app|exit", "main", true, false},
      {"window|minimize", "preview", true, false},
      {"window|minimize", "main2", true, false},
      {"window|minimize", "", true, false},
      {"window|minimize", "main", false, false},
      {"send_message", "main", true, false},
      {"window|", "main", true, false},
  };
  for (const auto& c : cases) {
    auto d = Permissions::decide(c.operation, c.window, c.local);
    EXPECT_EQ(d.has_value(), c.allowed) << c.operation << " in " << c.window;
    if (!d) {
      // The refusal text has to name the operation, whichever condition caused it.
      EXPECT_NE(d.error().find(c.operation), std::string::npos) << d.error();
    }
  }
}

TEST(Permissions, OpenerScopeAndGlobs) {
  // The refused addresses include near misses: an upper-case scheme, a leading blank and a single
  // slash.
  struct Case {
    std::string_view url;
    bool allowed;
  } urls[] = {
      {"https://chat.quillmere.test/terms", true},
      {"http://example.test", true},
      {"mailto:a@b.test", true},
      {"tel:+82-10-0000-0000", true},
      {"ftp://example.test/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"HTTPS://x", false},
      {" https://x", false},
      {"https:/x", false},
      {"", false},
  };
  for (const auto& u : urls) EXPECT_EQ(Permissions::opener_allows(u.url), u.allowed) << u.url;
  // "axxbxb" needs a second try after the first "b", "axxbx" runs out of tries, and "*" against ""
  // relies on trailing stars being skipped.
  struct Glob {
    std::string_view pattern, text;
    bool match;
  } globs[] = {{"main", "main", true}, {"main", "mains", false}, {"*", "", true},
               {"a*b", "ab", true},    {"a*b", "axxbxb", true},  {"a*b", "axxbx", false},
               {"*a*", "bab", true},   {"", "", true},           {"", "x", false}};
  for (const auto& g : globs) EXPECT_EQ(glob_match(g.pattern, g.text), g.match) << g.pattern << " ~ " << g.text;
}

}  // namespace
}  // namespace qm::desktop::context
