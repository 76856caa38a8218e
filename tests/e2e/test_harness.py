"""The harness's own parts that need no window: a screenshot is saved only once the page has
painted what the test just did, a view is settled only once the page says so, and runs of one
test at once keep their own shots and logs."""

import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from types import SimpleNamespace
from unittest import mock

import harness

# a script that answers once a frame has been painted after the next one
TWO_FRAMES = re.compile(r"requestAnimationFrame\(\s*\(\)\s*=>\s*requestAnimationFrame\(\s*done\s*\)\s*\)")


class Driver:
    """Records what the harness asks of the window, in order."""

    def __init__(self):
        self.asked = []

    def execute_async_script(self, script):
        self.asked.append("two frames" if TWO_FRAMES.search(script) else f"script {script!r}")

    def save_screenshot(self, path):
        self.asked.append("saved")
        Path(path).write_bytes(b"")


class Shot(unittest.TestCase):
    def test_a_shot_waits_for_two_painted_frames_before_it_saves(self):
        with tempfile.TemporaryDirectory() as out:
            stack = SimpleNamespace(driver=Driver(), out=Path(out), shots=0, note=print)
            harness.Stack.shot(stack, "after-a-click")
            self.assertEqual(["two frames", "saved"], stack.driver.asked)
            self.assertTrue((Path(out) / "01-after-a-click.png").exists())



class Page:
    """Answers the settled question as a page would: not yet, a number of times, then settled."""

    def __init__(self, busy):
        self.busy = busy
        self.asked = []

    def execute_async_script(self, script, *args):
        self.asked.append(args)
        if self.busy:
            self.busy -= 1
            return False
        return True


class Settled(unittest.TestCase):
    def test_settled_asks_the_page_until_it_has_nothing_loading_and_no_request_out(self):
        for busy in (0, 3):
            page = Page(busy)
            harness.User(SimpleNamespace(driver=page)).settled()
            self.assertEqual([(harness.LOADING,)] * (busy + 1), page.asked)

    def test_a_wait_that_runs_out_fails_unless_it_is_told_what_to_do_instead(self):
        with self.assertRaisesRegex(AssertionError, "waiting for the thing"):
            harness.wait_for(lambda: False, 0.2, "the thing")
        told = []
        self.assertIsNone(harness.wait_for(lambda: False, 0.2, "the thing", on_timeout=told.append))
        self.assertEqual(1, len(told))
        self.assertIn("waiting for the thing", told[0])
        self.assertEqual(7, harness.wait_for(lambda: 7, 0.2, "the thing", on_timeout=told.append))


class RunFolders(unittest.TestCase):
    NAME = "Case.test_something"

    def setUp(self):
        self.output = Path(tempfile.mkdtemp(prefix="qm-e2e-output-"))
        self.addCleanup(shutil.rmtree, self.output, ignore_errors=True)
        patch = mock.patch.object(harness, "OUTPUT", self.output)
        patch.start()
        self.addCleanup(patch.stop)

    def stack(self):
        stack = harness.Stack(self.NAME)
        self.addCleanup(stack.close)
        return stack

    def usual(self):
        return self.output / self.NAME

    def test_a_run_started_meanwhile_spoils_nothing_of_one_running_and_the_usual_path_shows_the_newest(self):
        # what a harness before runs had folders of their own left at the usual path
        self.usual().mkdir()
        (self.usual() / "01-old.png").write_bytes(b"old")
        first = self.stack()
        self.assertFalse((self.usual() / "01-old.png").exists())
        first.note("the first run's note")
        (first.out / "01-first.png").write_bytes(b"first")
        second = self.stack()
        second.note("the second run's note")
        self.assertNotEqual(first.out, second.out)
        self.assertEqual(b"first", (first.out / "01-first.png").read_bytes())
        self.assertEqual("the first run's note\n", (first.out / "notes.log").read_text())
        self.assertEqual("the second run's note\n", (self.usual() / "notes.log").read_text())
        self.assertFalse((self.usual() / "01-first.png").exists())
        first.close()
        self.assertEqual("the second run's note\n", (self.usual() / "notes.log").read_text())
        self.assertEqual(b"first", (first.out / "01-first.png").read_bytes(), "an ended run is kept for a while")

    def test_ended_runs_beyond_the_newest_few_go_and_a_running_one_stays(self):
        running = self.stack()
        # a run whose process ended without closing its stack, as a crashed one does
        crashed = subprocess.run(
            [sys.executable, "-c", "import os, sys, harness; from pathlib import Path;"
             " harness.OUTPUT = Path(sys.argv[1]); print(harness.Stack(sys.argv[2]).out, flush=True); os._exit(0)",
             str(self.output), self.NAME],
            cwd=Path(harness.__file__).parent, capture_output=True, text=True, check=True).stdout.strip()
        ended = []
        for _ in range(harness.KEEP_RUNS + 2):
            stack = self.stack()
            ended.append(stack.out)
            stack.close()
        runs = set((self.output / ".runs" / self.NAME).iterdir())
        self.assertEqual({running.out, *ended[-harness.KEEP_RUNS:]}, runs)
        self.assertNotIn(Path(crashed), runs)
        self.assertEqual(ended[-1], self.usual().resolve())


class EnglishText(unittest.TestCase):
    def test_a_server_sentence_is_english_text_and_names_of_formats_are_not(self):
        for text, found in [
            ("sealed request expected", ["sealed request expected"]),
            ("권한 없음: permission denied for channel", ["permission denied for channel"]),
            ("JPG, PNG, WebP · 최대 15MB", []),
            ("Not Found", []),
            ("사진 선택", []),
        ]:
            with self.subTest(text=text):
                self.assertEqual(found, harness.english_sentences(text))

if __name__ == "__main__":
    unittest.main()
