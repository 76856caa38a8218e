"""A conversation as a user has it: send, edit, delete, react, thread, search, a file, and the
colleague's answer arriving live."""

import unittest

import harness
from harness import By, Keys


class Messages(harness.WindowTest):
    def test_send_edit_and_delete_a_message(self):
        user = self.signed_in()
        user.send("배포 일정 공유합니다")
        self.assertClean("sent")

        user.message_menu("배포 일정 공유합니다", "메시지 수정")
        editor = user.textbox("메시지 수정")
        editor.send_keys(" v2")
        editor.send_keys(Keys.ENTER)
        row = user.message("배포 일정 공유합니다 v2")
        user.text("(편집됨)", row)
        self.assertClean("edited")

        user.message_menu("배포 일정 공유합니다 v2", "메시지 삭제")
        user.click("삭제", user.dialog("메시지 삭제"))
        user.gone("//*[@data-testid='message'][contains(., '배포 일정 공유합니다')]", "the deleted message to leave the list")
        self.assertClean("deleted")

    def test_react_and_reply_in_a_thread(self):
        user = self.signed_in()
        row = user.send("점심 같이 하실 분")
        user.hover(row)
        user.click("👍 반응 추가", row)
        reaction = user.one(".//*[@data-testid='reaction']", "the reaction", row)
        self.assertEqual("true", reaction.get_attribute("aria-pressed"))
        self.assertClean("reacted")

        user.message_menu("점심 같이 하실 분", "주제 대화 열기")
        panel = user.one("//*[@data-testid='panel'][@data-panel='thread']", "the thread panel")
        user.text("아직 글이 없습니다", panel)  # the thread has loaded
        box = user.textbox("이 주제에 대해 글 남기기…", panel)
        box.send_keys("저요")
        harness.wait_for(lambda: box.get_attribute("value") == "저요", what="the thread's composer to hold the reply")
        box.send_keys(Keys.ENTER)
        user.text("저요", panel)
        user.text("글 1개", user.message("점심 같이 하실 분"))
        self.assertClean("thread")

    def test_a_thread_is_summed_up_by_the_assistant(self):
        user = self.signed_in()
        user.settled()
        thread = "//*[@data-testid='panel'][@data-panel='thread']"

        def opened():
            # the row's thread line opens the thread; a click a live message's arrival swallowed is made again
            if not user.all(thread):
                user.press(user.one(".//button[contains(@class, 'vq-thread-summary')]", "the thread's line",
                                    user.message("안녕하세요")))
            return (user.all(thread) or [None])[0]

        panel = harness.wait_for(opened, what="the thread panel")
        user.click("주제 요약", panel)
        user.text("데모 서버의 예시 답변입니다. 실제 서비스에서는 이 자리에 답변이 옵니다.", panel)
        self.assertClean("thread-summary")

    def test_search_finds_what_was_just_sent(self):
        user = self.signed_in()
        user.send("분기 보고서 초안 올렸습니다")
        view = user.search("보고서 초안")
        user.settled()
        user.text("분기 보고서 초안 올렸습니다", view)
        self.assertClean("search")

    def test_a_pasted_file_is_uploaded_and_shows_its_card(self):
        user = self.signed_in()
        box = user.composer()
        box.click()
        # The user pastes a file into the composer (the file chooser is the desktop's own dialog).
        self.stack.driver.execute_script("""
            const data = new DataTransfer();
            data.items.add(new File([arguments[1]], "회의록.txt", { type: "text/plain" }));
            arguments[0].dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
        """, box, "1. 일정 확인\n2. 담당 정하기\n")
        dialog = user.one("//*[@role='dialog'][.//*[contains(normalize-space(.), '회의록.txt')]]", "the send dialog")
        user.one(".//button[starts-with(normalize-space(.), '서버에 올리기')]", "the upload button", dialog).click()
        row = user.message("회의록.txt")
        user.one(".//*[contains(@class, 'vq-file-card')]", "the file's card", row)
        self.assertClean("file")

    def test_a_poll_is_posted_voted_on_and_counted(self):
        user = self.signed_in()
        user.click("투표 · 사다리타기")
        dialog = user.dialog("투표 · 사다리타기")
        user.textbox("예) 회식 날짜를 골라 주세요", dialog).send_keys("회식 날짜")
        user.textbox("항목 1", dialog).send_keys("금요일")
        user.textbox("항목 2", dialog).send_keys("토요일")
        self.stack.shot("poll-dialog")
        user.click("투표 올리기", dialog)
        user.gone("//*[@role='dialog']", "the poll dialog to close")

        card = user.one("//*[@data-testid='message-list']//*[@data-testid='poll'][.//b[normalize-space(.)='회식 날짜']]",
                        "the poll's card")
        user.click("투표하기 · 결과 보기", card)
        ballot = user.dialog("회식 날짜")
        user.one(".//label[starts-with(normalize-space(.), '토요일')]//input", "the option 토요일", ballot).click()
        user.click("투표하기", ballot)
        # the vote is counted for the option and the ballot offers to change it
        user.one(".//label[starts-with(normalize-space(.), '토요일')]"
                 "[.//*[contains(@class, 'vq-hint')][normalize-space(.)='1']]", "one vote for 토요일", ballot)
        user.one(".//label[starts-with(normalize-space(.), '금요일')]"
                 "[.//*[contains(@class, 'vq-hint')][normalize-space(.)='0']]", "no vote for 금요일", ballot)
        user.button("투표 변경", ballot)
        self.stack.shot("voted")
        user.dismiss()
        self.assertClean("poll-card")

    def test_the_colleague_answers_a_mention_live(self):
        user = self.signed_in()
        before = len(user.all("//*[@data-testid='message']"))
        user.send("@박준호 회의 자료 확인 부탁드려요")
        user.one(f"(//*[@data-testid='message-list']//*[@data-testid='message'])[position() > {before + 1}]"
                 "[.//*[contains(normalize-space(.), '박준호')]]", "박준호's answer", timeout=90)
        self.assertClean("answered")


if __name__ == "__main__":
    unittest.main()
