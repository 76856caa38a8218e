"""The workspace administration in the window: the administrator's every tab appears without an
error, a server's English text or a console error, at the window's smallest size too."""

import unittest

import harness

TABS = ["사원관리", "역할", "사용자 그룹", "조직도", "앱", "저장소 승인", "채팅 신고", "서버 설정"]
# the window's smallest size, where every tab's words and buttons must still fit
SMALLEST = (940, 600)
# whether a menu's item shows where it is, inside the window, in a menu with nothing to scroll to
SHOWN_WHOLE = """
const item = arguments[0], menu = item.closest("[role=menu]"), r = item.getBoundingClientRect();
const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
return r.top >= 0 && r.bottom <= innerHeight && menu.scrollHeight <= menu.clientHeight && !!top && item.contains(top);
"""


class Admin(harness.WindowTest):
    def test_every_administration_tab_appears_cleanly(self):
        user = self.signed_in()
        for size in (None, SMALLEST):
            if size:
                self.stack.driver.set_window_size(*size)
                harness.wait_for(lambda: self.stack.driver.execute_script("return window.innerWidth") <= size[0],
                                 harness.WAIT, "the window at its smallest size")
            user.testid("user-panel").click()
            item = user.one("//*[@role='menuitem'][normalize-space(.)='워크스페이스 관리']", "the administration item")
            self.stack.shot(f"user-menu{'-small' if size else ''}")
            self.assertTrue(self.stack.driver.execute_script(SHOWN_WHOLE, item), "the user menu runs past the window")
            item.click()
            dialog = user.dialog("워크스페이스 관리")
            shown = [t.get_attribute("textContent").strip() for t in user.all(".//*[@role='tab']", dialog)]
            self.assertEqual(TABS, shown)
            for tab in TABS:
                with self.subTest(tab=tab, size=size):
                    named = f".//*[@role='tab'][normalize-space(.)={harness._literal(tab)}]"
                    user.press(user.one(named, tab, dialog))
                    user.one(f"{named}[@aria-selected='true']", f"the tab {tab!r} chosen", dialog)
                    user.settled()
                    if tab == "앱":
                        # a colleague's app names its owner
                        user.one(".//li[.//*[normalize-space(.)='빌드 알림']]//*[normalize-space(.)='박준호']",
                                 "the build app's owner", dialog)
                    self.assertTabClean(user, dialog, f"admin-{tab}{'-small' if size else ''}")
            user.dismiss()

    def test_a_member_just_hired_is_listed_with_his_employment(self):
        user = self.signed_in()
        user.testid("user-panel").click()
        user.menuitem("워크스페이스 관리")
        dialog = user.dialog("워크스페이스 관리")
        user.settled()
        user.click("+ 입사 등록", dialog)
        hire = user.dialog("입사 등록")
        for label, value in (("이름 *", "한지민"), ("아이디 (영문) *", "jimin.han"), ("이메일 *", "jimin.han@example.com"),
                             ("임시 비밀번호 (영문·숫자 6자 또는 8자 이상, 첫 로그인 시 변경) *", "abcd1234")):
            user.textbox(label, hire).send_keys(value)
        user.click("입사 등록", hire)
        user.text("한지민 계정을 만들었습니다. 초기 비밀번호를 전달해 주세요.", hire)
        user.click("닫기", hire)
        # the new row shows his employment without the list being read again by hand
        user.one(".//*[@data-testid='member-row'][contains(., '@jimin.han')][.//span[normalize-space(.)='재직']]",
                 "the new member's row with his employment", dialog)
        self.assertTabClean(user, dialog, "admin-hired")

    def assertTabClean(self, user, dialog, where):
        """As assertClean, but a repository server's address that a list shows is its data, not a server's text."""
        self.stack.shot(where)
        addresses = {m for b in user.all(".//*[contains(@class, 'qw-list')]/li/b", dialog)
                     for m in harness.ENGLISH.findall(b.text)}
        problems = [p for p in user.problems() if p.removeprefix("English text: ") not in addresses]
        self.assertEqual([], problems, where)


if __name__ == "__main__":
    unittest.main()
