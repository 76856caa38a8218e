"""Signing in and out, quitting and starting again, and the server going away and coming back."""

import re
import time
import unittest

import harness

# Quitting must not wait on tasks that ignore cancellation: loose enough for a loaded machine,
# tight enough to catch a shutdown that waits out its time-outs.
QUIT_BOUND = 4.0


class Session(harness.WindowTest):
    def test_password_sign_in_then_sign_out_and_in_again(self):
        user = self.signed_in()
        # shown again, the page asks again whether notifications can be shown
        for _ in range(2):
            self.stack.hide_and_show()
        self.assertClean("signed-in")
        user.sign_out()
        self.stack.shot("signed-out")
        user.sign_in()
        self.assertClean("signed-in-again")

    def test_quit_ends_promptly_and_a_new_start_restores_the_workspace(self):
        user = self.open()
        user.one("//label[contains(normalize-space(.), '이 PC에서 자동 로그인')]//input", "the auto sign-in box").click()
        user.sign_in()
        channel = user.one("//*[@data-testid='channel-header']", "the channel header").text
        took = self.stack.quit_desktop()
        self.assertLess(took, QUIT_BOUND, f"qm-desktop took {took:.1f} s to quit")

        user = self.open()
        user.in_workspace()
        self.assertEqual(channel, user.one("//*[@data-testid='channel-header']", "the channel header").text)
        self.assertClean("restored")

    def test_the_window_reconnects_after_the_server_restarts(self):
        user = self.signed_in()
        self.stack.stop_server()
        dialog = user.dialog("서버와 연결이 끊겼습니다")
        first, attempts, seen = self.down_for(dialog), self.attempts(dialog), time.monotonic()
        # A failed retry changes the status; the time since the connection went keeps counting.
        harness.wait_for(lambda: self.attempts(dialog) > attempts and time.monotonic() - seen > 3, 90,
                         "a failed reconnection a few seconds on")
        later, elapsed = self.down_for(dialog), time.monotonic() - seen
        self.stack.shot("disconnected")
        self.assertGreaterEqual(later, first + int(elapsed) - 1, f"끊긴 시간 went from {first} s to {later} s in {elapsed:.0f} s")

        self.stack.start_server(fresh=False)
        user.click("지금 다시 연결", dialog)
        user.gone("//*[@role='dialog'][.//*[normalize-space(.)='끊긴 시간']]", "the disconnection dialog to close", 60)
        user.text("연결됨", user.testid("sidebar"))
        user.in_workspace()
        self.assertClean("reconnected")

    @staticmethod
    def attempts(dialog):
        found = re.search(r"(\d+)번 실패", dialog.text)
        return int(found[1]) if found else 0

    @staticmethod
    def down_for(dialog):
        """The dialog's 끊긴 시간 in seconds."""
        text = dialog.find_element(harness.By.XPATH, ".//dt[normalize-space()='끊긴 시간']/following-sibling::dd[1]").text
        parts = dict((unit, int(n)) for n, unit in re.findall(r"(\d+)(시간|분|초)", text))
        return parts.get("시간", 0) * 3600 + parts.get("분", 0) * 60 + parts.get("초", 0)


if __name__ == "__main__":
    unittest.main()
