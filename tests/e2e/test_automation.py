"""qm-desktop can be driven only when started with --automation."""

import unittest

from selenium.common.exceptions import SessionNotCreatedException

import harness


class Automation(harness.WindowTest):
    def test_a_session_attaches_only_with_the_flag(self):
        with self.assertRaises(SessionNotCreatedException):
            self.stack.session(self.stack.options())
        harness.wait_for(lambda: not self.stack.desktop_pids(), what="the refused qm-desktop to end")

        # The same start with the flag is driven, and shows the application's own page.
        user = self.open()
        self.assertTrue(self.stack.driver.current_url.startswith("app://localhost/"))
        user.one("//h1[normalize-space()='로그인'] | //h2[normalize-space()='로그인']", "the sign-in screen")


if __name__ == "__main__":
    unittest.main()
