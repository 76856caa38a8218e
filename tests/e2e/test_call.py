"""A one-to-one call in the real window with a guest of the demo (qm-probe voice, which takes its
part in a call through the same requests and gateway events as the window). The guest rings the
user, who declines in the call's prompt, and the guest is told so; it rings again and the user
accepts; then the user rings the guest from their direct message, and the guest accepts. In each call the call screen shows the guest, the window plays the
guest's tone and the guest hears the user's microphone (each checked by frequency, in the
window's speakers and in what the guest recorded); the first call the user hangs up, the second
the guest, and either way it ends on both sides: the guest leaves its room, and the window's call
screen and its bar in the sidebar go."""

import time
import unittest

import harness
from test_voice import (GUEST_HZ, GUEST_NAME, ME, MIC_HZ, OTHER_HZ, RATE, Guest, SoundStack,
                        microphone_on_by_the_join, steady_level)

CLEAR_SECONDS = 4  # how long the window must have played the guest clearly in each call
CALL_SCREEN = f"//section[contains(@class, 'qv-room')][@aria-label='{GUEST_NAME}']"
GUEST_TILE = f"//*[@data-testid='voice-tile'][contains(normalize-space(.), '{GUEST_NAME}')]"
VOICE_BAR = "//*[@data-testid='sidebar']//*[@data-testid='voice-bar']"
CALL_BUTTON = "//header[contains(@class, 'vq-topbar')]//button[normalize-space(.)='음성 통화']"


class Call(harness.WindowTest):
    def setUp(self):
        self.stack = SoundStack(self.id().split(".", 1)[-1], guests=1)
        self.addCleanup(self.stack.close)
        self.stack.start()

    def levels(self, samples, what):
        """The steady amplitudes of the guest's tone, the user's microphone and the strongest
        elsewhere, noted."""
        found = {hz: steady_level(samples, hz) for hz in (GUEST_HZ, MIC_HZ)}
        found["elsewhere"] = max(steady_level(samples, hz) for hz in OTHER_HZ)
        self.stack.note(f"{what}: " + ", ".join(f"{k}: {v:.4f}" for k, v in found.items()))
        return found

    def in_call(self, user, guest, shot):
        """Waits until the call screen shows the guest present, the user's microphone is on and
        is on in the guest's room, and the window has played the guest's tone clearly for a few
        seconds in a row; answers when (on the monotonic clock) those seconds were, in which the
        guest's recording is then checked."""
        screen = user.one(CALL_SCREEN, f"the call screen with {GUEST_NAME}")
        user.text("음성 통화 중", screen)
        user.one(GUEST_TILE, f"{GUEST_NAME}'s tile", within=screen)
        microphone_on_by_the_join(user)
        guest.printed("the user's microphone on in the guest's room",
                      lambda e: e.get("event") == "microphone" and e.get("identity") == ME and e.get("on"))
        clear = []  # the seconds in a row in which the window played the guest clearly

        def plays_guest():
            start = time.monotonic()
            found = self.levels(self.stack.record(), "the window's speakers")
            if found[GUEST_HZ] > 0.02 and found[GUEST_HZ] > 4 * found["elsewhere"]:
                clear.append((start, time.monotonic()))
            else:
                clear.clear()
                # what the sound server was playing, for a failure's notes
                self.stack.note("playing: " + self.stack.pactl("list", "short", "sink-inputs").replace("\n", " | "))
            return len(clear) >= CLEAR_SECONDS

        harness.wait_for(plays_guest, 2 * harness.WAIT,
                         f"the guest's {GUEST_HZ:.0f} Hz tone clear on the window's speakers for {CLEAR_SECONDS} s")
        user.settled()
        self.stack.shot(shot)
        self.assertEqual([], user.problems(), "in the call")
        return clear[0][0], clear[-1][1]

    def check_heard(self, guest, began, ended):
        """The guest heard the user's microphone clearly and never itself, in the seconds the
        window heard the guest clearly (in the best second of them: a loaded machine may break
        up the sound now and then). The window's voice processing may take a steady tone for
        noise and turn it down a good deal, so how loud it arrives counts less than that it
        stands well clear of everything else."""
        samples = guest.heard(began, ended)
        seconds = [samples[i:i + RATE] for i in range(0, len(samples) - RATE + 1, RATE // 2)]
        found = [self.levels(second, f"a second of the {guest.name}'s recording") for second in seconds]
        best = max(found, key=lambda f: f[MIC_HZ] - 10 * f["elsewhere"])
        self.assertGreater(best[MIC_HZ], 0.01, f"the {guest.name} does not hear the user: {found}")
        self.assertGreater(best[MIC_HZ], 10 * best["elsewhere"], f"the user is not clear to the {guest.name}: {found}")
        self.assertLess(max(f[GUEST_HZ] for f in found), 0.003, f"the {guest.name} hears its own tone: {found}")

    def call_gone(self, user, what):
        """The window shows no call any more: neither its screen nor its bar, and the direct
        message offers a call again."""
        user.gone(CALL_SCREEN, f"the call screen after {what}")
        user.gone(VOICE_BAR, f"the sidebar's voice bar after {what}")
        user.one(CALL_BUTTON, f"the direct message's call button after {what}")
        user.settled()
        self.assertEqual([], user.problems(), f"after {what}")

    def test_a_call_each_way_is_heard_on_both_sides_and_hanging_up_ends_it_on_both(self):
        user = self.signed_in()
        guest_id, token = self.stack.guests[0]

        # the guest rings the user, who declines: the guest is told, and no call is left
        declined = Guest(self.stack, token, GUEST_HZ, "--call-user", ME, name="declined")
        self.addCleanup(self.stack.end, "declined")
        prompt = user.dialog(GUEST_NAME)
        user.text("음성 통화 요청이 왔습니다", prompt)
        user.click("거절", prompt)
        user.gone(f"//*[@role='dialog'][@aria-label='{GUEST_NAME}']", "the call's prompt after declining")
        harness.wait_for(lambda: not declined.running(), harness.WAIT, "the declined guest to give up")
        self.assertEqual(1, declined.proc.returncode, declined.log.read_text(errors="replace"))
        told = declined.lines()
        self.assertIn("declined", [e["call"]["status"] for e in told if e.get("event") == "call"], told)
        self.assertEqual({"error": "the call was declined"}, told[-1], told)
        self.assertNotIn("joined", [e.get("event") for e in told], told)
        self.stack.end("declined")
        user.gone(VOICE_BAR, "the sidebar's voice bar after declining")
        self.stack.shot("declined")

        # the guest rings again; the user accepts in the prompt
        caller = Guest(self.stack, token, GUEST_HZ, "--call-user", ME, name="caller")
        self.addCleanup(self.stack.end, "caller")
        prompt = user.dialog(GUEST_NAME)
        user.text("음성 통화 요청이 왔습니다", prompt)
        self.stack.shot("ringing")
        user.click("수락", prompt)
        caller.join()
        began, ended = self.in_call(user, caller, "accepted")

        # the user hangs up: the guest's side ends too
        hung_up = time.monotonic()
        user.click("통화 종료")
        self.call_gone(user, "the user hung up")
        self.stack.shot("user-hung-up")
        caller.stop(told=hung_up)
        over = caller.printed("the caller's call to be over", lambda e: e.get("event") == "call_over")
        self.assertIn(over["reason"], ("the call ended", "the other person left"), over)
        caller.printed("the caller to leave its room", lambda e: e.get("event") == "disconnected")
        self.check_heard(caller, began, ended)

        # the user rings the guest from their direct message; the guest accepts
        callee = Guest(self.stack, token, GUEST_HZ, "--answer", name="callee")
        self.addCleanup(self.stack.end, "callee")
        user.open_channel(f"@{GUEST_NAME}")
        user.press(user.one(CALL_BUTTON, "the direct message's call button"))
        callee.printed("the guest's phone to ring", lambda e: e.get("event") == "call"
                       and e["call"]["callee_id"] == guest_id and e["call"]["status"] == "ringing")
        callee.join()
        began, ended = self.in_call(user, callee, "answered")

        # the guest hangs up: the window's call ends
        callee.stop()
        self.call_gone(user, "the guest hung up")
        self.stack.shot("guest-hung-up")
        over = callee.printed("the callee's call to be over", lambda e: e.get("event") == "call_over")
        self.assertEqual("stopped", over["reason"], over)
        self.check_heard(callee, began, ended)


if __name__ == "__main__":
    unittest.main()
