"""Voice in the real window: joining the demo's "회의실" plays the demo member's tone through the
native engine into the test's own sound server (checked by its frequency), shows him in the
room with his camera's colour bars drawn in his tile, holds the microphone only while the room
is joined, and leaving stops the engine."""

import math
import select
import subprocess
import time
import unittest

import harness

TONE_HZ = 330.0  # what the demo's second member publishes in "회의실"
OTHER_HZ = (200.0, 500.0)  # where nothing should stand out
RATE = 48_000
RECORD_SECONDS = 1.0
# The demo member's camera: colour bars of this size (left to right, as 8-bit RGB).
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
# The engine's client name at the sound server.
ENGINE = 'application.name = "qm"'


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


class SoundStack(harness.Stack):
    """A stack with a sound server of its own, started before the window so that the window's
    engine plays to its null sink ("speakers") and captures from its sine source ("mic")."""

    def start(self):
        self.start_sound()
        super().start()

    def env(self, **extra):
        return super().env(**{**getattr(self, "pulse", {}), **extra})

    def start_sound(self):
        run = self.tmp / "pulse"
        run.mkdir()
        socket = run / "native"
        self.spawn("sound", ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                             "--log-target=stderr", "--log-level=error",
                             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}",
                             "-L", "module-null-sink sink_name=speakers",
                             "-L", "module-sine-source source_name=mic frequency=880"])
        self.pulse = {"PULSE_SERVER": f"unix:{socket}", "PULSE_RUNTIME_PATH": str(run / "run"),
                      "PULSE_STATE_PATH": str(run / "state")}
        harness.wait_for(lambda: socket.exists(), harness.START, "the sound server")
        for default in (["set-default-sink", "speakers"], ["set-default-source", "mic"]):
            self.pactl(*default)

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


class Voice(harness.WindowTest):
    def setUp(self):
        self.stack = SoundStack(self.id().split(".", 1)[-1])
        self.addCleanup(self.stack.close)
        self.stack.start()

    def tone(self):
        """The tone's amplitude in a fresh recording, and the strongest elsewhere."""
        samples = self.stack.record()
        return amplitude_at(samples, TONE_HZ), max(amplitude_at(samples, hz) for hz in OTHER_HZ)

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

        last = {}

        def bars_drawn():
            seen = user.d.execute_script(CANVAS_BARS, canvas)
            last.update(seen)
            close = all(abs(got - want) <= BAR_TOLERANCE for bar, expected in zip(seen["bars"], BARS)
                        for got, want in zip(bar, expected))
            # decoded at its size, drawn at the tile's with its shape
            shape = abs(seen["width"] * CAMERA_SIZE[1] - seen["height"] * CAMERA_SIZE[0]) <= CAMERA_SIZE[0]
            return seen if seen["frame"] == "%dx%d" % CAMERA_SIZE and shape and close else None

        try:
            harness.wait_for(bars_drawn, harness.WAIT, f"the colour bars at {CAMERA_SIZE} in 박준호's tile")
        finally:
            self.stack.shot("camera")
            self.stack.note(f"his tile's canvas: {last}")
        self.assertEqual(1, self.stack.engine_streams("sink-inputs"), "the engine plays one stream")
        self.assertEqual(1, self.stack.engine_streams("source-outputs"), "the microphone is not open in the room")
        user.settled()
        self.stack.shot("joined")
        self.assertEqual([], user.problems(), "in the room")

        user.click("나가기")
        user.gone("//*[@data-testid='voice-tile']", "the room's tiles")
        harness.wait_for(lambda: self.stack.engine_streams("sink-inputs") == 0
                         and self.stack.engine_streams("source-outputs") == 0,
                         harness.WAIT, "the engine to stop playing and capturing")
        at, _ = self.tone()
        self.assertLess(at, 0.002, "the tone still plays after leaving")


if __name__ == "__main__":
    unittest.main()
