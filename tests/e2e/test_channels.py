"""The channel screens in the window against the demo server: the settings' integrations tab
with a GitHub account connected and a project subscribed, the settings' other tabs, and the bulk
channel manager with both of its tabs, each at a roomy and at the window's smallest size, without
an error, a console error, a part running past its dialog or a label run into its field."""

import re
import unittest

import harness

SIZES = [("", (1280, 820)), ("-small", (940, 600))]
# the demo approves github.com of itself; any token is taken
SERVER = "https://github.com"
PROJECT = "dev/app"
# where GitHub's own settings make a token: the tab's own words, not a server's text
TOKEN_HINT = "Personal access tokens"
# The settings' other tabs, each with what shows once it has read what it lists.
OTHER_TABS = [
    ("일반", ".//input[@value='일반']"),
    ("권한", ".//button[normalize-space(.)='저장'][not(@disabled)]"),
    ("웹훅", ".//section[@aria-label='대화 보내기'][.//li or .//*[contains(@class, 'qm-empty')]]"
            "[preceding-sibling::section[@aria-label='메시지 받기']//li]"),
]
# What the channel screens rightly show that the harness takes for a problem: the warning that
# the demo's hook address is this machine, GitHub's English menu names in the token's hint, and
# the host name of an address the webhooks tab lists.
EXPECTED = re.compile(rf"error line: 서버의 웹훅 주소\(|English text: (?:{TOKEN_HINT}|[\w-]+(?:\.[\w-]+)+$)")
# the approval state the connect part shows for the typed server
STATE = ".//*[@data-testid='scm-approval']/p[@role='status'][normalize-space(.)='{}']"
# Parts of a dialog that stand outside it or whose text is cut off, as [what, why] pairs.
OUT_OF_PLACE = """
const box = arguments[0].getBoundingClientRect(), out = [];
for (const e of arguments[0].querySelectorAll("label, input, select, button, p, li, h4, small")) {
  const r = e.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) continue;
  const what = (e.getAttribute("aria-label") || e.textContent || e.outerHTML).trim().slice(0, 60);
  if (r.left < box.left - 1 || r.right > box.right + 1) out.push([what, "past the dialog's sides"]);
  if (e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX === "hidden") out.push([what, "cut off"]);
}
return out;
"""
# The text fields and selects whose label's words run into them without a gap, by label.
GLUED = """
const out = [];
for (const label of arguments[0].querySelectorAll("label")) {
  const field = label.querySelector("input:not([type=checkbox]):not([type=radio]), select");
  if (!field) continue;
  // the label's words: its first piece of text before or beside the field
  const words = [...label.childNodes].filter((n) => !n.contains(field) && n.textContent.trim());
  if (!words.length) continue;
  const range = document.createRange();
  range.selectNodeContents(words[0]);
  const t = range.getBoundingClientRect(), f = field.getBoundingClientRect();
  const beside = t.bottom > f.top && t.top < f.bottom;
  const gap = beside ? Math.max(f.left - t.right, t.left - f.right) : f.top - t.bottom;
  if (gap < 4) out.push(words[0].textContent.trim());
}
return out;
"""


class Channels(harness.WindowTest):
    def test_the_integrations_tab_connects_an_account_and_subscribes_a_project(self):
        user = self.signed_in()
        user.open_channel("#일반")
        for suffix, size in SIZES:
            self.resize(size)
            dialog = self.settings(user)
            tab = self.tab(user, dialog, "연동")
            if suffix:
                self.ask_for_svn(user, tab)
            else:
                self.connect_and_subscribe(user, tab)
            user.one(f".//li[starts-with(@aria-label, {harness._literal(PROJECT)})]", "the subscription", tab)
            self.assertLooksRight(user, dialog, f"integrations{suffix}")
            user.dismiss()

    def connect_and_subscribe(self, user, tab):
        user.press(user.one(".//label[normalize-space(.)='GitHub']/input[@type='radio']", "GitHub", tab))
        connect = user.one(".//section[@aria-label='GitHub 계정 연결']", "the GitHub connect part", tab)
        user.textbox("주소", connect).send_keys(SERVER)
        user.one(STATE.format("연결할 수 있는 서버입니다."), "the server's approval", connect)
        # the demo holds a GitHub connection of its own already
        rows = f".//li[@aria-label={harness._literal('GitHub ' + SERVER)}]"
        before = len(user.all(rows, tab))
        token = user.textbox("액세스 토큰", connect)
        self.assertEqual("password", token.get_attribute("type"))
        token.send_keys("ghp-demo-token")
        user.click("연결", connect)
        harness.wait_for(lambda: len(user.all(rows, tab)) == before + 1, harness.WAIT, "the new connection's row")
        row = user.all(rows, tab)[0]
        harness.wait_for(lambda: token.get_attribute("value") == "", harness.WAIT, "the token to be forgotten")
        self.stack.shot("integrations-connected")
        user.click("프로젝트 구독", row)
        form = user.one(".//form[@aria-label='구독']", "the subscription form", row)
        user.textbox("저장소", form).send_keys(PROJECT)
        self.stack.shot("integrations-subscribing")
        user.click("구독", form)
        user.gone(".//form[@aria-label='구독']", "the subscription form to close")

    @staticmethod
    def ask_for_svn(user, tab):
        """Types an SVN server the administrators have not approved yet: the tab offers to ask them."""
        user.press(user.one(".//label[normalize-space(.)='SVN']/input[@type='radio']", "SVN", tab))
        connect = user.one(".//section[@aria-label='SVN 저장소 연결']", "the SVN connect part", tab)
        user.textbox("주소", connect).send_keys("https://svn.example.com/repos/erp")
        user.one(STATE.format("처음 연결하는 서버는 관리자 승인이 필요합니다."), "the server's state", connect)
        ask = user.button("관리자 승인 요청", connect)
        user.d.execute_script("arguments[0].scrollIntoView({block: 'end'})", ask)

    def test_the_other_settings_tabs_show_cleanly(self):
        user = self.signed_in()
        user.open_channel("#일반")
        for suffix, size in SIZES:
            self.resize(size)
            dialog = self.settings(user)
            for name, loaded in OTHER_TABS:
                with self.subTest(tab=name, size=size):
                    tab = self.tab(user, dialog, name)
                    user.one(loaded, f"the {name} tab read", tab)
                    self.assertLooksRight(user, dialog, f"settings-{name}{suffix}")
            user.dismiss()

    def test_the_channel_manager_shows_its_channels_and_its_tidying(self):
        user = self.signed_in()
        for suffix, size in SIZES:
            self.resize(size)
            user.click("채널 메뉴")
            user.menuitem("채널 일괄 관리")
            dialog = user.dialog("채널 일괄 관리")
            rows = self.tab(user, dialog, "참여 중인 채널", prefix=True)
            user.one(".//li[.//input[@type='checkbox'][@aria-label='#일반']]", "the row of #일반", rows)
            self.assertLooksRight(user, dialog, f"manager{suffix}")
            tidy = self.tab(user, dialog, "자동 정리 설정")
            user.one(".//input[@type='number']", "the tidying numbers", tidy)
            self.assertLooksRight(user, dialog, f"manager-tidy{suffix}")
            user.dismiss()

    # ---- helpers ----

    def resize(self, size):
        self.stack.driver.set_window_size(*size)
        harness.wait_for(lambda: self.stack.driver.execute_script("return window.innerWidth") <= size[0]
                         and self.stack.driver.execute_script("return window.innerWidth") >= size[0] - 40,
                         harness.WAIT, f"the window at {size[0]} × {size[1]}")

    @staticmethod
    def settings(user):
        user.click("채널 메뉴")
        user.menuitem("채널 설정…")
        return user.dialog("#일반 설정")

    @staticmethod
    def tab(user, dialog, name, prefix=False):
        n = harness._literal(name)
        words = f"starts-with(normalize-space(.), {n})" if prefix else f"normalize-space(.)={n}"
        named = f".//*[@role='tab'][{words}]"
        user.press(user.one(named, name, dialog))
        user.one(f"{named}[@aria-selected='true']", f"the tab {name!r} chosen", dialog)
        user.settled()
        return user.one(".//*[@role='tabpanel']", f"the panel of {name!r}", dialog)

    def assertLooksRight(self, user, dialog, where):
        """The dialog shows without a problem, no part of it stands past its sides or is cut off,
        and every field keeps a gap from its label."""
        self.stack.shot(where)
        self.assertEqual([], [p for p in user.problems() if not EXPECTED.match(p)], where)
        driver = self.stack.driver
        self.assertEqual([], driver.execute_script(OUT_OF_PLACE, dialog), where)
        self.assertEqual([], driver.execute_script(GLUED, dialog), where)


if __name__ == "__main__":
    unittest.main()
