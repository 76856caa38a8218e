"""Work items made in the window: a task, a notice and a calendar event each appear once saved."""

import unittest

import harness
from harness import Keys


class Work(harness.WindowTest):
    def open_view(self, user, view):
        user.one(f"//*[@data-testid='nav-entry'][@data-view='{view}']", view).click()
        user.settled()

    def test_create_a_task(self):
        user = self.signed_in()
        self.open_view(user, "tasks")
        field = user.textbox("떠오르는 일을 적고 Enter — 수집함에 들어갑니다")
        field.send_keys("회의록 정리")
        field.send_keys(Keys.ENTER)
        user.one("//*[@data-testid='task'][contains(normalize-space(.), '회의록 정리')]", "the new task")
        self.assertClean("task")

    def test_a_task_made_from_a_message_is_counted_and_listed_at_once(self):
        user = self.signed_in()
        badge = "//*[@data-testid='nav-entry'][@data-view='tasks']//*[contains(@class, 'vq-badge')]"

        def count():
            shown = user.all(badge)
            return int(shown[0].text) if shown else 0

        user.settled()
        before = count()
        user.send("견적서 회신 확인")
        user.message_menu("견적서 회신 확인", "할 일로 추가")
        user.text("할 일 수집함에 추가했습니다")
        # the sidebar counts the new inbox task without the tasks view being opened
        harness.wait_for(lambda: count() == before + 1, what=f"the tasks count to become {before + 1}")
        self.stack.shot("task-counted")
        user.click("보기")
        user.one("//*[@data-testid='task'][contains(normalize-space(.), '견적서 회신 확인')]", "the message's task")
        self.assertClean("task-from-message")

    def test_a_document_to_approve_reads_as_a_person_reads_it(self):
        user = self.signed_in()
        self.open_view(user, "approval")
        # the view's filter stands beside the search field: its words above it, its box level with the field
        choice = user.one("//select[@id=//label[normalize-space(.)='문서 보기']/@for]", "the filter 문서 보기").rect
        search = user.textbox("제목, 양식, 상신자, 문서 번호 검색").rect
        self.assertAlmostEqual(choice["y"], search["y"], delta=1)
        self.assertAlmostEqual(choice["height"], search["height"], delta=1)
        # in the narrowest list (the smallest window beside the assistant) each state stays one word on one line
        self.stack.driver.set_window_rect(width=940, height=600)
        user.press(user.one("//button[normalize-space(.)='AI']", "AI"))
        panel = user.one("//aside[contains(@class, 'qa-panel')]", "the assistant's panel")
        user.settled()
        badges = user.all("//*[@data-testid='approval-doc']//*[contains(@class, 'vq-badge')]")
        self.assertNotEqual([], badges)
        for badge in badges:
            lines = self.stack.driver.execute_script("return arguments[0].getClientRects().length", badge)
            self.assertEqual(1, lines, badge.text)
        # the view's tabs stay on one row
        tabs = user.all("//*[@role='tablist'][contains(@class, 'qw-tabs')]/*[@role='tab']")
        self.assertEqual(4, len(tabs))
        self.assertEqual({tabs[0].rect["y"]}, {tab.rect["y"] for tab in tabs}, [tab.text for tab in tabs])
        self.stack.shot("approval-list-narrow")
        user.click("AI 비서 닫기", panel)
        user.gone("//aside[contains(@class, 'qa-panel')]", "the assistant's panel to close")
        user.press(user.one("//button[contains(normalize-space(.), '배포 일정 협조 요청')]", "the document to approve"))
        detail = user.dialog("결재 문서")
        user.text("플랫폼팀 · 박준호 상신", detail)
        # the times are dates and times, not the record's own format
        self.assertNotRegex(detail.text, r"\d{4}-\d{2}-\d{2}T\d{2}:")
        # the approval history numbers each step once: by its text, without a list's own number
        step = user.one(".//li[starts-with(normalize-space(.), '1. 김민지 · 결재 대기')]", "the first step", detail)
        self.assertEqual("none", self.stack.driver.execute_script("return getComputedStyle(arguments[0]).listStyleType", step))
        self.assertClean("approval-detail")

    def test_a_library_document_shows_its_korean_text(self):
        user = self.signed_in()
        self.open_view(user, "library")
        user.press(user.one("//button[normalize-space(.)='출장비 규정']", "the document 출장비 규정"))
        detail = user.dialog("출장비 규정")
        text = user.one(".//pre[contains(., '출장비 정산 규정')]", "the document's text", detail)
        # the monospace face has no Korean letters: the interface's face must stand behind it
        self.assertIn("Pretendard", self.stack.driver.execute_script("return getComputedStyle(arguments[0]).fontFamily", text))
        self.assertClean("library-document")

    def test_the_library_answers_a_question_about_its_documents(self):
        user = self.signed_in()
        self.open_view(user, "library")
        user.click("AI에게 질문")
        user.click("휴가 신청 절차를 알려 줘")
        user.text("데모 서버의 예시 답변입니다. 실제 서비스에서는 이 자리에 답변이 옵니다.")
        self.assertClean("library-answer")

    def test_a_task_opened_shows_each_field_under_its_words(self):
        user = self.signed_in()
        self.stack.driver.set_window_rect(width=940, height=600)
        self.open_view(user, "tasks")
        user.press(user.one("//*[@data-testid='task']//*[normalize-space(.)='회의록 정리']", "the task 회의록 정리"))
        dialog = user.dialog("할 일")
        title = user.textbox("제목", dialog).rect
        tags = user.textbox("어디서·무엇으로 할 수 있는 일인가요?", dialog)
        # the tags' field is as wide as the title's, under its words, so its hint reads whole
        self.assertAlmostEqual(title["x"], tags.rect["x"], delta=2)
        self.assertAlmostEqual(title["width"], tags.rect["width"], delta=2)
        self.assertLessEqual(self.stack.driver.execute_script(
            "const e = arguments[0], c = document.createElement('canvas').getContext('2d');"
            "const s = getComputedStyle(e); c.font = s.font; return c.measureText(e.placeholder).width;", tags),
            tags.rect["width"])
        # the dialog ends in the shared row of buttons: each as tall as the others, the last at the fields' right edge
        buttons = [b.rect for b in user.all(".//footer//button", dialog)]
        self.assertEqual(3, len(buttons))
        self.assertEqual({buttons[0]["height"]}, {b["height"] for b in buttons})
        self.assertAlmostEqual(title["x"] + title["width"], buttons[-1]["x"] + buttons[-1]["width"], delta=2)
        self.assertClean("task-dialog")

    def test_create_a_notice(self):
        user = self.signed_in()
        self.open_view(user, "notices")
        user.click("공지 등록")
        editor = user.dialog("공지 등록")
        user.textbox("제목", editor).send_keys("사내 행사 안내")
        body = user.textbox("공지 내용", editor)
        body.click()
        body.send_keys("다음 주 금요일 오후입니다.")
        user.click("등록", editor)
        user.gone("//*[@role='dialog'][.//*[normalize-space(.)='공지 등록']]", "the editor to close")
        user.one("//*[@data-testid='notice-row'][contains(normalize-space(.), '사내 행사 안내')]", "the new notice")
        self.assertClean("notice")

    def test_create_a_calendar_event(self):
        user = self.signed_in()
        self.open_view(user, "calendar")
        user.click("새 일정")
        form = user.dialog("새 일정")
        user.textbox("제목", form).send_keys("분기 워크숍")
        user.click("저장", form)
        user.gone("//*[@role='dialog'][.//*[normalize-space(.)='새 일정']]", "the form to close")
        user.text("분기 워크숍")
        self.assertClean("event")


if __name__ == "__main__":
    unittest.main()
