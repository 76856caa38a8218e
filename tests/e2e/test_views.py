"""Every view of the sidebar and header, and every dialog their menus open, appear without an
error, a server's English text or a console error."""

import unittest

import harness

# The header's buttons and what each opens (its search is a view of its own).
HEADER = [
    ("활동", "//section[contains(@class, 'qm-view')]"),
    ("접속 중", "//aside[@data-panel='online']"),
    ("조직도", "//aside[@data-panel='org']"),
]
# The menus of the sidebar and the channel header: (what opens it, where it sits).
MENUS = [("user-panel", None), ("즐겨찾기 메뉴", None), ("채널 메뉴", None), ("더 보기", "channel-header")]


class Views(harness.WindowTest):
    def test_every_view_appears_cleanly(self):
        user = self.signed_in()
        entries = [e.get_attribute("data-view") for e in user.all("//*[@data-testid='nav-entry']")]
        self.assertIn("notices", entries)
        for view in entries:
            with self.subTest(view=view):
                user.one(f"//*[@data-testid='nav-entry'][@data-view='{view}']", view).click()
                user.settled()
                self.assertClean(f"view-{view}")
        for name, opened in HEADER:
            with self.subTest(header=name):
                user.open_channel("#일반")
                user.one(f"//button[starts-with(normalize-space(.), {harness._literal(name)})]", name).click()
                user.one(opened, f"what {name!r} opens")
                user.settled()
                self.assertClean(f"header-{name}")
                harness.ActionChains(self.stack.driver).send_keys(harness.Keys.ESCAPE).perform()
        with self.subTest(view="search"):
            user.search("회의")
            user.settled()
            self.assertClean("view-search")

    def test_every_dialog_of_the_sidebar_and_header_menus_appears_cleanly(self):
        user = self.signed_in()
        for trigger, within in MENUS:
            items, opener = self.menu(user, trigger, within)
            self.stack.shot(f"menu-{trigger}")
            user.dismiss(opener)
            # An item ending in "…" opens a dialog.
            for item in [i for i in items if i.endswith("…")]:
                with self.subTest(menu=trigger, item=item):
                    _, opener = self.menu(user, trigger, within)
                    user.menuitem(item)
                    user.one("//*[@role='dialog' or @role='alertdialog']", f"the dialog of {item!r}")
                    user.settled()
                    self.assertClean(f"dialog-{item.rstrip('…')}")
                    user.dismiss(opener)

    @staticmethod
    def menu(user, trigger, within):
        """Opens a menu; answers its items and what opened it."""
        if trigger == "user-panel":
            opener = user.testid(trigger)
        else:
            opener = user.button(trigger, user.testid(within) if within else None)
        opener.click()
        user.one("//*[@role='menuitem']", f"the menu of {trigger!r}")
        return [e.get_attribute("textContent").strip() for e in user.all("//*[@role='menuitem']")], opener

    def test_the_smallest_window_keeps_the_channel_header_on_one_line(self):
        user = self.signed_in()
        self.stack.driver.set_window_rect(width=940, height=600)
        user.open_channel("#일반")
        user.settled()
        header = user.testid("channel-header")
        box = header.rect
        menu = user.button("더 보기", header)
        title = header.find_element(harness.By.XPATH, ".//h2")
        # every piece of the header stands on the title's line, inside the header
        for piece in (menu, title, user.testid("member-stack", header)):
            r = piece.rect
            self.assertLessEqual(r["x"] + r["width"], box["x"] + box["width"] + 1, piece.get_attribute("outerHTML")[:80])
            self.assertLess(abs((r["y"] + r["height"] / 2) - (title.rect["y"] + title.rect["height"] / 2)), 8)
        self.assertLess(box["height"], 64)
        self.assertClean("header-smallest")
        user.one("//*[@data-testid='nav-entry'][@data-view='calendar']", "the calendar").click()
        user.one("//aside[contains(@class, 'qm-cal-panel')]", "the calendar's side panel")
        user.settled()
        self.assertClean("calendar-smallest")

    def test_the_smallest_window_keeps_the_top_bar_whole_beside_an_open_panel(self):
        user = self.signed_in()
        self.stack.driver.set_window_rect(width=940, height=600)
        user.open_channel("#일반")
        user.settled()
        sidebar = user.testid("sidebar")
        search = user.one("//button[starts-with(normalize-space(.), '사람, 채널, 메시지, 파일 검색')]", "the search button")
        bar = search.find_element(harness.By.XPATH, "./ancestor::header[1]")
        for opener, panel, closer in (("AI", "//aside[contains(@class, 'qa-panel')]", "AI 비서 닫기"),
                                      ("채널 세부정보", "//*[@data-testid='panel'][@data-panel='details']", "닫기")):
            with self.subTest(panel=opener):
                user.press(user.one(f"//button[normalize-space(.)={harness._literal(opener)}]", opener))
                user.one(panel, f"the panel of {opener!r}")
                user.settled()
                self.stack.shot(f"panel-{opener}-smallest")
                edge = sidebar.rect["x"] + sidebar.rect["width"]
                box = bar.rect
                self.assertGreaterEqual(box["x"] + 1, edge, "the top bar runs under the sidebar")
                # each of the bar's buttons stands whole inside the bar, on one line
                for b in user.all(".//button", bar):
                    r = b.rect
                    self.assertGreaterEqual(r["x"] + 1, box["x"], b.text)
                    self.assertLessEqual(r["x"] + r["width"], box["x"] + box["width"] + 1, b.text)
                    self.assertLessEqual(r["y"] + r["height"], box["y"] + box["height"] + 1, b.text)
                # the panel's headings and paragraphs keep a margin from its edges
                frame = user.one(panel).rect
                for e in user.all(".//h3 | .//p", user.one(panel)):
                    r = e.rect
                    self.assertGreaterEqual(r["x"], frame["x"] + 8, e.text)
                    self.assertLessEqual(r["x"] + r["width"], frame["x"] + frame["width"] - 8, e.text)
                self.assertEqual([], user.problems())
                user.click(closer, user.one(panel))
                user.gone(panel, f"the panel of {opener!r} to close")
        with self.subTest(panel="both"):
            # the details panel and the assistant open together: the conversation keeps a readable width
            user.click("채널 세부정보")
            user.press(user.one("//button[normalize-space(.)='AI']", "AI"))
            user.one("//aside[contains(@class, 'qa-panel')]", "the assistant's panel")
            user.settled()
            self.stack.shot("both-panels-smallest")
            self.assertEqual(0, self.stack.driver.execute_script("return document.scrollingElement.scrollTop"))
            self.assertGreaterEqual(bar.rect["x"] + 1, sidebar.rect["x"] + sidebar.rect["width"])
            self.assertGreaterEqual(user.testid("message-list").rect["width"], 300)
            self.assertGreaterEqual(user.composer().rect["width"], 280)
            # the composer's tools stay on one row inside the narrow conversation
            tools = user.one("//*[@role='toolbar'][@aria-label='서식']", "the composer's tools")
            edge = user.composer().rect
            buttons = [b.rect for b in user.all(".//button", tools)]
            self.assertEqual({buttons[0]["y"]}, {b["y"] for b in buttons})
            self.assertLessEqual(buttons[-1]["x"] + buttons[-1]["width"], edge["x"] + edge["width"] + 1)

    def test_the_direct_message_shows_its_own_history(self):
        user = self.signed_in()
        user.open_channel("@박준호")
        user.one("//textarea[@placeholder='박준호에 메시지 보내기']", "the direct message's composer")
        user.settled()
        self.stack.shot("dm")
        shown = user.testid("message-list").text
        self.assertNotIn("#개발 채널의 맨 처음입니다.", shown)
        self.assertNotIn("#일반 채널의 맨 처음입니다.", shown)
        user.one("//*[@data-testid='message-list']//*[@data-testid='message']", "a message of the direct message")
        self.assertClean("dm-history")


if __name__ == "__main__":
    unittest.main()
