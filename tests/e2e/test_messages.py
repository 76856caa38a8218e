"""A conversation as a user has it: send, edit, delete, react, thread, search, and the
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

    def test_search_finds_what_was_just_sent(self):
        user = self.signed_in()
        user.send("분기 보고서 초안 올렸습니다")
        view = user.search("보고서 초안")
        user.settled()
        user.text("분기 보고서 초안 올렸습니다", view)
        self.assertClean("search")

    def test_the_colleague_answers_a_mention_live(self):
        user = self.signed_in()
        before = len(user.all("//*[@data-testid='message']"))
        user.send("@박준호 회의 자료 확인 부탁드려요")
        user.one(f"(//*[@data-testid='message-list']//*[@data-testid='message'])[position() > {before + 1}]"
                 "[.//*[contains(normalize-space(.), '박준호')]]", "박준호's answer", timeout=90)
        self.assertClean("answered")


if __name__ == "__main__":
    unittest.main()
