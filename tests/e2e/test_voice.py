"""Voice in the real window: joining the demo's "회의실" plays the demo member's tone through the
native engine into the test's own sound server (checked by its frequency), shows him in the
room with his camera's colour bars drawn in his tile, holds the microphone only while the room
is joined, and leaving stops the engine and takes the user out of the room's list in the
sidebar. The user's own camera (the engine's test pattern, which
QM_CAMERA_SOURCE=pattern puts in place of a camera device) and screen share (the Xvfb display)
are drawn in their own tiles as they are sent. A guest of the demo (qm-probe voice, with a
session of its own) joins the room beside the user: its tile shows, the window plays its tone
beside the member's, and it hears the user's microphone (a tone played into the sound server) until
the user mutes it and again once unmuted, each checked by frequency in what the guest recorded;
once it leaves it is gone from the sidebar's list too, and the assistant's buttons stay."""

import json
import math
import select
import struct
import subprocess
import time
import unittest
import wave

import harness

TONE_HZ = 330.0  # what the demo's second member publishes in "회의실"
OTHER_HZ = (200.0, 500.0)  # where nothing should stand out
RATE = 48_000
RECORD_SECONDS = 1.0
# The demo member's camera: colour bars of this size (left to right, as 8-bit RGB); the user's own
# test pattern has the same bars.
CAMERA_SIZE = (640, 360)
BARS = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255), (255, 0, 0), (0, 0, 255)]
BAR_TOLERANCE = 48  # per channel: the frames are lossy
# The size of the canvas and the colour at the middle of each bar's upper part, read from a copy
# of what the tile shows (its canvas may draw with WebGL or 2D).
CANVAS_BARS = """
const c = arguments[0];
const copy = document.createElement("canvas");
copy.width = c.width;
copy.height = c.height;
const g = copy.getContext("2d");
if (c.width && c.height) g.drawImage(c, 0, 0);
const row = Math.floor(c.height / 3);
const bars = [];
for (let i = 0; i < 7; i++) {
  const p = g.getImageData(Math.floor((i + 0.5) * c.width / 7), row, 1, 1).data;
  bars.push([p[0], p[1], p[2]]);
}
return {frame: c.dataset.frame, painter: c.dataset.painter, width: c.width, height: c.height, bars};
"""
SENT_SIZE = (1280, 720)  # what the window's engine sends of a camera or a screen
# The engine's client name at the sound server.
ENGINE = 'application.name = "qm"'
MIC_HZ = 880.0  # the window's microphone: a steady tone the test plays into it
MIC_AMPLITUDE = 0.5
GUEST_HZ = 620.0  # what the guest publishes
GUEST_NAME = "한지우"  # the demo's first guest
MEETING_ROOM = "0190a1b2-1000-4000-8000-0000000000e1"  # "회의실"'s channel
ME = "0190a1b2-0000-4000-8000-000000000001"  # the demo account, 김민지
JUNHO = "0190a1b2-0000-4000-8000-000000000002"  # the demo's second member, 박준호
# Whom the sidebar lists under "회의실", as the demo seats them.
SEATED = ("//*[@data-testid='sidebar']//li[button[@data-channel-id='" + MEETING_ROOM + "']]"
          "//*[@data-testid='voice-participant'][@data-user-id='{}']")
# The assistant's buttons: the top bar's and the room's meeting-notes one.
ASSISTANT_BUTTONS = ("AI", "AI 회의록 비서 부르기")
SETTLE = 4.0  # seconds a change of the microphone may take to reach the guest


def amplitude_at(samples, hz):
    """The amplitude (0 to 1) of the component at hz in 16-bit samples (Goertzel)."""
    if not samples:
        return 0.0
    k = 2.0 * math.cos(2.0 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x / 32768.0 + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2.0 * math.sqrt(max(power, 0.0)) / len(samples)


def steady_level(samples, hz, block=RATE // 10):
    """The amplitude at hz that most 100 ms blocks of the samples reach (the median over the
    blocks, each through a Hann window): a tone carried through an encoder and a jitter buffer
    keeps its level but not its phase, which a measure over seconds would count against it."""
    window = [0.5 - 0.5 * math.cos(2.0 * math.pi * i / block) for i in range(block)]
    levels = sorted(2.0 * amplitude_at([x * w for x, w in zip(samples[i:i + block], window)], hz)
                    for i in range(0, len(samples) - block + 1, block))
    return levels[len(levels) // 2] if levels else 0.0


class SoundStack(harness.Stack):
    """A stack with a sound server of its own, started before the window so that the window's
    engine plays to its null sink ("speakers") and captures a steady tone of MIC_HZ ("mic");
    with camera_pattern, the window's camera is the engine's test pattern; with guests, the demo
    has that many guests."""

    def __init__(self, name, camera_pattern=False, guests=0):
        super().__init__(name)
        self.camera_pattern = camera_pattern
        self.guest_file = self.tmp / "guests.txt"
        if guests:
            self.server_options = ["--guests", str(guests), "--guest-token-file", str(self.guest_file)]
        self.guests = []

    def start(self):
        self.start_sound()
        super().start()
        if self.server_options:
            # "USER_ID SESSION_TOKEN" a line, written before the server said it was ready
            self.guests = [line.split(" ") for line in self.guest_file.read_text().splitlines()]

    def env(self, **extra):
        pattern = {"QM_CAMERA_SOURCE": "pattern"} if getattr(self, "camera_pattern", False) else {}
        return super().env(**{**getattr(self, "pulse", {}), **pattern, **extra})

    def start_sound(self):
        run = self.tmp / "pulse"
        run.mkdir()
        socket = run / "native"
        # The microphone "mic" is what a player of the test plays to the null sink "voice": a
        # steady tone at the pace of the sound server's clock, as a device's capture comes (the
        # server's own sine source hands out its sound in bursts of seconds ahead of time).
        self.spawn("sound", ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                             "--log-target=stderr", "--log-level=error",
                             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}",
                             "-L", "module-null-sink sink_name=speakers",
                             "-L", "module-null-sink sink_name=voice",
                             "-L", "module-remap-source source_name=mic master=voice.monitor channels=1"])
        self.pulse = {"PULSE_SERVER": f"unix:{socket}", "PULSE_RUNTIME_PATH": str(run / "run"),
                      "PULSE_STATE_PATH": str(run / "state")}
        harness.wait_for(lambda: socket.exists(), harness.START, "the sound server")
        for default in (["set-default-sink", "speakers"], ["set-default-source", "mic"]):
            self.pactl(*default)
        # one second of the tone holds a whole number of its periods: played again and again, seamless
        tone = run / "mic.raw"
        peak = MIC_AMPLITUDE * 32767
        tone.write_bytes(b"".join(struct.pack("<h", round(peak * math.sin(2 * math.pi * MIC_HZ * i / RATE)))
                                  for i in range(RATE)))
        self.spawn("mic", ["sh", "-c", f'while cat "{tone}"; do :; done | pacat --playback -d voice --rate={RATE} '
                                        "--channels=1 --format=s16le --raw --latency-msec=20"])

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env(), capture_output=True, text=True, check=True,
                              timeout=harness.WAIT).stdout

    def engine_streams(self, kind):
        """How many of the engine's streams of kind ("sink-inputs": playing, "source-outputs":
        capturing) the sound server holds."""
        return self.pactl("list", kind).count(ENGINE)

    def record(self, seconds=RECORD_SECONDS):
        """What the speakers played for the next few seconds, as 16-bit samples."""
        want = int(RATE * seconds) * 2
        proc = subprocess.Popen(["parec", "-d", "speakers.monitor", f"--rate={RATE}", "--channels=1",
                                 "--format=s16le", "--raw", "--latency-msec=20"],
                                env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        data = b""
        end = time.monotonic() + seconds + harness.WAIT
        try:
            while len(data) < want and time.monotonic() < end:
                if select.select([proc.stdout], [], [], 1.0)[0]:
                    chunk = proc.stdout.read1(want - len(data))
                    if not chunk:
                        break
                    data += chunk
        finally:
            proc.kill()
            proc.wait()
        count = len(data) // 2
        return list(memoryview(data[:count * 2]).cast("h"))


class Guest:
    """A guest of the demo through qm-probe voice, with its own session: publishes a tone of hz and
    records what it hears until it ends. It joins "회의실" the way the window joins, or takes part
    as `how` says (a call: "--answer", or "--call-user" and whom it rings); `name` names its log."""

    def __init__(self, stack, token, hz, *how, name="guest"):
        self.stack = stack
        self.name = name
        self.wav = stack.tmp / f"{name}.wav"
        self.log = stack.out / f"{name}.log"
        self.began = time.monotonic()
        self.proc = stack.spawn(name, [str(harness.PROBE), "voice", "--server", stack.address, "--session", token,
                                       *(how or ("--channel", MEETING_ROOM)), "--tone", str(int(hz)), "--record",
                                       str(self.wav), "--seconds", "600"])
        self.joined = None
        self.samples = None

    def running(self):
        return self.proc.poll() is None

    def lines(self):
        """What it printed so far, one event a line (a line still being written is left for later)."""
        found = []
        for line in self.log.read_text(errors="replace").splitlines():
            try:
                found.append(json.loads(line) if line.startswith("{") else None)
            except json.JSONDecodeError:
                continue
        return [e for e in found if isinstance(e, dict)]

    def printed(self, what, test, timeout=harness.WAIT):
        """Waits until it printed a line that passes test and answers it."""
        found = harness.wait_for(lambda: next((e for e in self.lines() if test(e)), None) or not self.running(),
                                 timeout, what)
        assert found is not True, f"the {self.name} ended before {what}: {self.log.read_text(errors='replace')}"
        return found

    def join(self):
        """Waits until it has joined its room."""
        self.printed(f"the {self.name} to join", lambda e: e.get("event") == "joined", harness.START)
        # the recording began after the launch and before the join was printed
        self.joined = time.monotonic()

    def stop(self, told=None):
        """Leaves the room (SIGTERM) and reads what it heard; with told (when the other side hung
        up), waits for it to leave by itself."""
        if told is None:
            told = time.monotonic()
        else:
            harness.wait_for(lambda: not self.running(), harness.WAIT, f"the {self.name} to end by itself")
        self.stack.end(self.name)
        ended = time.monotonic()
        assert self.proc.wait() == 0, f"the {self.name} ended with {self.proc.returncode}"
        with wave.open(str(self.wav), "rb") as w:
            assert (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (RATE, 1, 2)
            data = w.readframes(w.getnframes())
        self.samples = list(memoryview(data).cast("h"))
        # The recording began between the launch and the join, and ended between the stop
        # signal and the exit: its first sample is no earlier and no later than both say.
        length = len(self.samples) / RATE
        self.first_from = max(self.began, told - length)
        self.first_until = min(self.joined, ended - length)
        if self.first_from > self.first_until:  # the clocks disagree a little: the launch and the join alone
            self.first_from, self.first_until = self.began, self.joined
        self.stack.note(f"the {self.name}'s recording: {length:.1f} s, its start known to within "
                        f"{self.first_until - self.first_from:.2f} s")

    def heard(self, start, end):
        """What it heard between two moments of the monotonic clock, wherever its first sample
        fell in the moments it may have."""
        first = max(0, int((start - self.first_from) * RATE))
        last = min(len(self.samples), int((end - self.first_until) * RATE))
        assert last - first >= RATE, f"less than a second of the {self.name}'s recording in {start:.1f}..{end:.1f}"
        return self.samples[first:last]


def microphone_on_by_the_join(user):
    """Waits until the room's microphone shows on: joining turns it on by itself (a press
    meanwhile could land after that and turn it off)."""
    harness.wait_for(lambda: user.button("마이크").get_attribute("aria-pressed") == "true", harness.WAIT,
                     "the microphone shown on by the join")


def microphone(user, on):
    """Turns the user's microphone on or off with the room's button and waits until it shows so."""
    button = user.button("마이크")
    if (button.get_attribute("aria-pressed") == "true") != on:
        user.press(button)
    harness.wait_for(lambda: user.button("마이크").get_attribute("aria-pressed") == ("true" if on else "false"),
                     harness.WAIT, f"the microphone shown {'on' if on else 'off'}")
    return time.monotonic()


def bars_close(seen, expected):
    return all(abs(got - want) <= BAR_TOLERANCE for bar, bars in zip(seen, expected) for got, want in zip(bar, bars))


class Voice(harness.WindowTest):
    def setUp(self):
        name = self.id().split(".", 1)[-1]
        self.stack = SoundStack(name, camera_pattern="own_camera" in name, guests=1 if "guest" in name else 0)
        self.addCleanup(self.stack.close)
        self.stack.start()

    def drawn(self, user, canvas, frame, check, what, shot):
        """Waits until the canvas draws frames of that size whose bars pass check; keeps a
        screenshot and what the canvas last showed."""
        last = {}

        def ok():
            seen = user.d.execute_script(CANVAS_BARS, canvas)
            last.update(seen)
            return seen if seen["frame"] == "%dx%d" % frame and check(seen["bars"]) else None

        try:
            return harness.wait_for(ok, harness.WAIT, what)
        finally:
            self.stack.shot(shot)
            self.stack.note(f"{what}: {last}")

    def tone(self):
        """The tone's amplitude in a fresh recording, and the strongest elsewhere."""
        samples = self.stack.record()
        return amplitude_at(samples, TONE_HZ), max(amplitude_at(samples, hz) for hz in OTHER_HZ)

    def levels(self, samples, what, measure=amplitude_at):
        """The amplitudes of the member's tone, the user's microphone, the guest's tone and the
        strongest elsewhere, noted."""
        found = {hz: measure(samples, hz) for hz in (TONE_HZ, MIC_HZ, GUEST_HZ)}
        found["elsewhere"] = max(measure(samples, hz) for hz in OTHER_HZ)
        self.stack.note(f"{what}: " + ", ".join(f"{k}: {v:.4f}" for k, v in found.items()))
        return found

    def test_joining_the_meeting_room_plays_the_members_tone_and_leaving_stops_the_engine(self):
        user = self.signed_in()
        self.assertEqual(0, self.stack.engine_streams("source-outputs"), "the microphone is open before any room")
        user.open_channel("회의실")
        user.click("참여하기")
        tile = user.one("//*[@data-testid='voice-tile'][contains(normalize-space(.), '박준호')]",
                        "박준호 in the room")
        self.assertTrue(tile.is_displayed())
        # his microphone is on: his tile carries no mark of it being off
        harness.wait_for(lambda: "마이크 꺼짐" not in tile.text, harness.WAIT, "박준호's microphone shown on")

        def heard():
            at, elsewhere = self.tone()
            return at > 0.02 and at > 4 * elsewhere

        harness.wait_for(heard, harness.WAIT, f"the {TONE_HZ:.0f} Hz tone on the speakers")

        # his camera: decoded in the page and drawn in his tile at its size, with its colours
        canvas = user.one(".//canvas[@data-testid='voice-video'][@data-source='camera']", "박준호's camera",
                          within=tile)

        seen = self.drawn(user, canvas, CAMERA_SIZE, lambda bars: bars_close(bars, BARS),
                          f"the colour bars at {CAMERA_SIZE} in 박준호's tile", "camera")
        # decoded at its size, drawn at the tile's with its shape
        self.assertLessEqual(abs(seen["width"] * CAMERA_SIZE[1] - seen["height"] * CAMERA_SIZE[0]), CAMERA_SIZE[0],
                             f"his camera drawn out of shape: {seen}")
        self.assertEqual(1, self.stack.engine_streams("sink-inputs"), "the engine plays one stream")
        self.assertEqual(1, self.stack.engine_streams("source-outputs"), "the microphone is not open in the room")
        user.settled()
        self.stack.shot("joined")
        self.assertEqual([], user.problems(), "in the room")

        user.one(SEATED.format(ME), "the user under 회의실 in the sidebar")
        user.click("나가기")
        user.gone("//*[@data-testid='voice-tile']", "the room's tiles")
        # the demo ends the seat as the window leaves the media room; 박준호 stays
        user.gone(SEATED.format(ME), "the user under 회의실 in the sidebar after leaving")
        user.one(SEATED.format(JUNHO), "박준호 under 회의실 in the sidebar after the user left")
        self.stack.shot("left")
        harness.wait_for(lambda: self.stack.engine_streams("sink-inputs") == 0
                         and self.stack.engine_streams("source-outputs") == 0,
                         harness.WAIT, "the engine to stop playing and capturing")
        at, _ = self.tone()
        self.assertLess(at, 0.002, "the tone still plays after leaving")

    def test_a_guest_hears_the_user_until_muted_and_again_unmuted_and_is_heard_beside_the_member(self):
        user = self.signed_in()
        user.open_channel("회의실")
        user.click("참여하기")
        user.one("//*[@data-testid='voice-tile'][contains(normalize-space(.), '박준호')]", "박준호 in the room")
        microphone_on_by_the_join(user)
        guest_id, token = self.stack.guests[0]
        guest = Guest(self.stack, token, GUEST_HZ)
        guest.join()
        self.addCleanup(self.stack.end, "guest")
        tile = user.one(f"//*[@data-testid='voice-tile'][contains(normalize-space(.), '{GUEST_NAME}')]",
                        f"the guest {GUEST_NAME} in the room")
        harness.wait_for(lambda: "마이크 꺼짐" not in tile.text, harness.WAIT, "the guest's microphone shown on")

        # the window plays the guest's tone beside the member's
        def both():
            found = self.levels(self.stack.record(), "the window's speakers")
            return all(found[hz] > 0.02 and found[hz] > 4 * found["elsewhere"] for hz in (TONE_HZ, GUEST_HZ))

        harness.wait_for(both, harness.WAIT, f"the {GUEST_HZ:.0f} Hz guest beside the {TONE_HZ:.0f} Hz member")
        user.one(SEATED.format(guest_id), "the guest under 회의실 in the sidebar")
        for name in ASSISTANT_BUTTONS:
            user.button(name)
        user.settled()
        self.stack.shot("guest-joined")

        # heard, muted, unmuted: each stretch long enough to check after the change has settled
        heard_from = time.monotonic()
        time.sleep(2 * SETTLE)
        muted_at = microphone(user, False)
        time.sleep(2 * SETTLE)
        self.stack.shot("muted")
        unmuted_at = microphone(user, True)
        time.sleep(2 * SETTLE)
        ended_at = time.monotonic()
        self.stack.shot("unmuted")
        self.assertEqual([], user.problems(), "with the guest in the room")
        guest.stop()

        stretches = {"before the mute": guest.heard(heard_from, muted_at),
                     "while muted": guest.heard(muted_at + SETTLE, unmuted_at),
                     "after the unmute": guest.heard(unmuted_at + SETTLE, ended_at)}
        found = {what: self.levels(samples, f"the guest {what}", steady_level) for what, samples in stretches.items()}
        for what in ("before the mute", "after the unmute"):
            f = found[what]
            self.assertGreater(f[MIC_HZ], 0.1, f"the guest does not hear the user's microphone {what}: {f}")
            self.assertGreater(f[MIC_HZ], 10 * f["elsewhere"], f"the user's microphone is not clear {what}: {f}")
        muted = found["while muted"]
        self.assertLess(muted[MIC_HZ], 0.001, f"the guest still hears the muted microphone: {muted}")
        # the guest's recording went on meanwhile: the member is heard through the mute
        self.assertGreater(muted[TONE_HZ], 0.02, f"the guest heard nothing while the user was muted: {muted}")
        for what, f in found.items():
            self.assertLess(f[GUEST_HZ], 0.003, f"the guest hears its own tone {what}: {f}")

        user.gone(f"//*[@data-testid='voice-tile'][contains(normalize-space(.), '{GUEST_NAME}')]",
                  "the guest's tile after it left")
        user.gone(SEATED.format(guest_id), "the guest under 회의실 in the sidebar after it left")
        user.one(SEATED.format(ME), "the user still under 회의실 in the sidebar")
        # the participants changing leaves the assistant's buttons where they were
        for name in ASSISTANT_BUTTONS:
            user.button(name)
        user.settled()
        self.stack.shot("guest-left")

    def test_the_own_camera_and_screen_share_are_drawn_in_the_users_own_tiles(self):
        user = self.signed_in()
        user.open_channel("회의실")
        user.click("참여하기")
        user.one("//*[@data-testid='voice-tile'][contains(normalize-space(.), '박준호')]", "박준호 in the room")
        user.one("//canvas[@data-testid='voice-video'][@data-source='camera']", "박준호's camera")

        user.click("카메라")
        own = "//canvas[@data-testid='voice-video'][@data-identity='']"
        camera = user.one(own + "[@data-source='camera']", "the user's own camera tile")
        self.drawn(user, camera, SENT_SIZE, lambda bars: bars_close(bars, BARS),
                   f"the test pattern at {SENT_SIZE} in the user's own tile", "own-camera")

        # the screen: the display the window is on, whatever it shows, drawn as it is sent
        user.click("화면 공유")
        screen = user.one(own + "[@data-source='screen']", "the user's own screen share")
        self.drawn(user, screen, SENT_SIZE, lambda bars: any(sum(bar) > 0 for bar in bars),
                   f"the screen at {SENT_SIZE} in the user's own share", "own-screen")
        self.assertEqual([], user.problems(), "sharing camera and screen")

        user.click("화면 공유")
        user.gone(own + "[@data-source='screen']", "the own screen share after stopping it")
        user.click("카메라")
        user.gone(own + "[@data-source='camera']", "the own camera tile after turning it off")
        # the tiles are back as they were: 박준호's camera is drawn again
        his = user.one("//canvas[@data-testid='voice-video'][@data-source='camera'][@data-identity!='']",
                       "박준호's camera after the share")
        self.drawn(user, his, CAMERA_SIZE, lambda bars: bars_close(bars, BARS),
                   "박준호's colour bars after the share", "stopped")
        self.assertEqual([], user.problems(), "after stopping camera and screen")


if __name__ == "__main__":
    unittest.main()
