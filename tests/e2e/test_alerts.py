"""Desktop alerts and the unread badge: a colleague's direct message to the hidden window is a
desktop notification with the sender and the text, the tray and the launcher count it, and
reading it in the window takes the count back."""

import re
import subprocess
import unittest

import harness

GUEST_NAME = "한지우"  # the demo's first guest
ME = "0190a1b2-0000-4000-8000-000000000001"  # the demo account
TEXT = "회의 자료 보냈어요"
SEEDED_UNREAD = 3  # the fresh demo account's unread mentions, direct messages and thread replies
UNREAD = re.compile(r" · 안 읽은 멘션·DM·주제 답글 (\d+)개$")


class GuestStack(harness.Stack):
    """A stack whose demo has one guest, who acts through qm-probe with its own session."""

    def __init__(self, name):
        super().__init__(name)
        self.guest_file = self.tmp / "guests.txt"
        self.server_options = ["--guests", "1", "--guest-token-file", str(self.guest_file)]

    def start(self):
        super().start()
        # "USER_ID SESSION_TOKEN", written before the server said it was ready
        self.guest_id, self.guest_token = self.guest_file.read_text().split()

    def as_guest(self, method, path, body=None):
        """One request of the guest through the client's own exchange; answers what it printed."""
        args = {"method": method, "path": path, **({"body": body} if body is not None else {})}
        done = subprocess.run([str(harness.PROBE), "invoke", "api_call", "--server", self.address,
                               "--token", self.guest_token], input=harness.json.dumps(args, ensure_ascii=False),
                              env=self.env(), capture_output=True, text=True, timeout=harness.WAIT)
        assert done.returncode == 0 and done.stdout.startswith("OK "), f"{method} {path}: {done.stdout}{done.stderr}"
        return harness.json.loads(done.stdout[3:])


def unread_of(title):
    """The count the tray's title tells (0 without one)."""
    found = UNREAD.search(title)
    return int(found[1]) if found else 0


class Alerts(harness.WindowTest):
    def setUp(self):
        self.stack = GuestStack(self.id().split(".", 1)[-1])
        self.addCleanup(self.stack.close)
        self.stack.start()

    def tray_count(self):
        titles = self.stack.desktop("tray")
        return unread_of(titles[-1]["title"]) if titles else None

    def launcher_count(self):
        counts = self.stack.desktop("launcher")
        return counts[-1] if counts else 0

    def test_a_direct_message_to_the_hidden_window_is_alerted_and_counted_until_read(self):
        user = self.signed_in()
        before = SEEDED_UNREAD
        harness.wait_for(lambda: self.tray_count() == before and self.launcher_count() == before, harness.WAIT,
                         f"the tray and the launcher to count the workspace's {before} unread")
        self.assertEqual([], self.stack.desktop("notify"), "no alert before the message")

        dm = self.stack.as_guest("POST", "/dms", {"user_id": ME})
        self.stack.hide()
        self.stack.as_guest("POST", f"/channels/{dm['id']}/messages", {"content": TEXT})
        harness.wait_for(lambda: self.stack.desktop("notify"), harness.WAIT, "the desktop notification")
        [alert] = self.stack.desktop("notify")
        self.assertEqual((GUEST_NAME, TEXT), (alert["summary"], alert["body"]))
        self.assertEqual("message-new-instant", alert["sound"])
        harness.wait_for(lambda: self.tray_count() == before + 1 and self.launcher_count() == before + 1,
                         harness.WAIT, f"the tray and the launcher to count {before + 1}")

        self.stack.show()
        user.open_channel(f"@{GUEST_NAME}")
        user.message(TEXT)
        harness.wait_for(lambda: self.tray_count() == before and self.launcher_count() == before,
                         harness.WAIT, f"the count back at {before} once read")
        self.assertEqual([], self.stack.desktop("error"))
        self.assertClean("read")


if __name__ == "__main__":
    unittest.main()
