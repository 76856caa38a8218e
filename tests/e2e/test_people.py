"""The people screens in the window at its smallest size and a common larger one: the user menu, a
profile, the profile dialog, the chart and the colleagues online, and a person picker, each inside
the window and drawn as one line a row."""

import unittest

import harness

SIZES = [(940, 600), (1280, 820)]

# Where each piece stands against the window, and whether its own text runs past its box.
BOX = """
const e = arguments[0], r = e.getBoundingClientRect();
return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
        width: innerWidth, height: innerHeight, clipped: e.scrollWidth > e.clientWidth + 1};
"""

# Each row of a picker against the name and check box it holds, and the rule under it.
ROWS = """
return [...arguments[0].querySelectorAll("li")].map((li) => {
  const row = li.getBoundingClientRect();
  const rule = parseFloat(getComputedStyle(li).borderBottomWidth) || 0;
  const label = li.querySelector("label");
  const parts = [label, ...label.children].map((e) => e.getBoundingClientRect());
  return {name: label.textContent, top: Math.min(...parts.map((b) => b.top)) - row.top,
          bottom: row.bottom - rule - Math.max(...parts.map((b) => b.bottom))};
});
"""


# Each row of a people panel against the panel: where it ends, and how far apart its pieces start.
PANEL_ROWS = """
const panel = arguments[0].getBoundingClientRect();
return [...arguments[0].querySelectorAll(".qm-person, .qm-unit-head")].map((row) => {
  const r = row.getBoundingClientRect();
  const parts = [...row.children].map((e) => e.getBoundingClientRect()).filter((b) => b.height > 0);
  return {row: row.textContent, right: r.right - panel.right,
          tops: Math.max(...parts.map((b) => b.top)) - Math.min(...parts.map((b) => b.top))};
});
"""

# The header's people panels: what opens each, and the panel.
PANELS = [("조직도", "org"), ("접속 중", "online")]


class People(harness.WindowTest):
    def assertInside(self, element, what):
        b = self.stack.driver.execute_script(BOX, element)
        self.assertGreaterEqual(b["left"], -1, what)
        self.assertGreaterEqual(b["top"], -1, what)
        self.assertLessEqual(b["right"], b["width"] + 1, what)
        self.assertLessEqual(b["bottom"], b["height"] + 1, what)
        return b

    def sized(self, width, height):
        self.stack.driver.set_window_rect(width=width, height=height)
        # the page has taken the new size once its own width says so
        harness.wait_for(lambda: abs(self.stack.driver.execute_script("return innerWidth") - width) < 40,
                         what=f"the page at {width}×{height}")

    def test_the_user_menu_and_the_own_profile_fit_the_window_at_every_size(self):
        user = self.signed_in()
        for width, height in SIZES:
            with self.subTest(size=f"{width}x{height}"):
                self.sized(width, height)
                panel = user.testid("user-panel")
                panel.click()
                menu = user.one("//*[@role='menu']", "the user menu")
                self.stack.shot(f"user-menu-{width}x{height}")
                self.assertInside(menu, "the user menu")
                name = panel.find_element(harness.By.CSS_SELECTOR, ".qm-user-name")
                self.assertFalse(self.stack.driver.execute_script(BOX, name)["clipped"], "the user's name")
                user.menuitem("프로필 보기")
                profile = user.one("//*[@data-panel='profile']", "the own profile")
                user.settled()
                self.assertClean(f"profile-{width}x{height}")
                self.assertInside(profile, "the profile")
                heading = profile.find_element(harness.By.XPATH, ".//header/h2")
                self.assertFalse(self.stack.driver.execute_script(BOX, heading)["clipped"], "the profile's name")
                user.dismiss()
                panel.click()
                user.menuitem("프로필 편집…")
                dialog = user.dialog("프로필 편집")
                user.settled()
                # the photo is chosen by a button in the dialog's words, not the engine's own file field
                chooser = user.one(".//label[contains(@class, 'qm-file-button')]", "the photo's chooser", dialog)
                self.assertEqual("사진 선택", chooser.text.strip())
                field = self.stack.driver.execute_script(BOX, chooser.find_element(harness.By.TAG_NAME, "input"))
                self.assertLessEqual(field["right"] - field["left"], 1, "the engine's file field is not drawn")
                self.assertClean(f"profile-dialog-{width}x{height}")
                self.assertInside(dialog, "the profile dialog")
                user.dismiss()

    def test_the_chart_and_the_colleagues_online_show_a_row_a_line(self):
        user = self.signed_in()
        for width, height in SIZES:
            for opener, name in PANELS:
                with self.subTest(size=f"{width}x{height}", panel=name):
                    self.sized(width, height)
                    user.open_channel("#일반")
                    user.one(f"//button[starts-with(normalize-space(.), {harness._literal(opener)})]", opener).click()
                    panel = user.one(f"//aside[@data-panel='{name}']", f"the {name} panel")
                    user.one(".//*[contains(@class, 'qm-person')]", f"a person of the {name} panel", panel)
                    user.settled()
                    self.assertClean(f"{name}-{width}x{height}")
                    self.assertInside(panel, f"the {name} panel")
                    for r in self.stack.driver.execute_script(PANEL_ROWS, panel):
                        self.assertLessEqual(r["right"], 1, f"{r['row']!r} ends inside the panel")
                        # every piece of a row stands on its first line
                        self.assertLess(r["tops"], 12, f"{r['row']!r} is one line")
                    harness.ActionChains(self.stack.driver).send_keys(harness.Keys.ESCAPE).perform()

    def test_a_person_picker_draws_each_name_inside_its_own_row(self):
        user = self.signed_in()
        for width, height in SIZES:
            with self.subTest(size=f"{width}x{height}"):
                self.sized(width, height)
                user.click("채널 메뉴")
                user.menuitem("채널 만들기…")
                dialog = user.dialog("채널 만들기")
                picker = user.one(".//fieldset[contains(@class, 'qm-picker')]", "the person picker", dialog)
                user.one(".//li//input[@type='checkbox']", "a person of the picker", picker)
                self.assertClean(f"picker-{width}x{height}")
                rows = self.stack.driver.execute_script(ROWS, picker)
                self.assertGreater(len(rows), 1)
                for r in rows:
                    self.assertGreaterEqual(r["top"], 0, f"{r['name']} starts inside its row")
                    self.assertGreaterEqual(r["bottom"], 0, f"{r['name']} ends above its row's rule")
                user.dismiss()


if __name__ == "__main__":
    unittest.main()
