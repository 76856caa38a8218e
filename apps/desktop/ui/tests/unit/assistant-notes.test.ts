import { describe, expect, it, vi } from "vitest";
import { encodeWav } from "../../src/assistant/notes/wav";
import { Resampler } from "../../src/assistant/notes/resample";
import { FRAME, Segmenter, type Utterance } from "../../src/assistant/notes/segmenter";
import { UploadQueue, endedError, type SegmentBody } from "../../src/assistant/notes/uploads";
import { groupCaptions, insertLine, type NoteLine } from "../../src/assistant/notes/captions";
import {
  CAPTURE_FAILED,
  SpeechRecorder,
  shouldCapture,
  type AudioSource,
  type CaptureConditions,
} from "../../src/assistant/notes/capture";
import { CaptureHost, type CaptureInput } from "../../src/assistant/notes/host";

describe("WAV bytes", () => {
  it("writes the 44-byte header and clamped little-endian samples", () => {
    const wav = encodeWav(Float32Array.from([0, 1, -1, 0.5, -0.5, 2, -3]));
    const v = new DataView(wav.buffer);
    const ascii = (at: number) => String.fromCharCode(...wav.subarray(at, at + 4));
    expect(wav.length).toBe(44 + 14);
    expect([ascii(0), v.getUint32(4, true), ascii(8), ascii(12)]).toEqual(["RIFF", 36 + 14, "WAVE", "fmt "]);
    expect([
      v.getUint32(16, true),
      v.getUint16(20, true),
      v.getUint16(22, true),
      v.getUint32(24, true),
      v.getUint32(28, true),
      v.getUint16(32, true),
      v.getUint16(34, true),
    ]).toEqual([16, 1, 1, 16000, 32000, 2, 16]);
    expect([ascii(36), v.getUint32(40, true)]).toEqual(["data", 14]);
    const samples = Array.from({ length: 7 }, (_, i) => v.getInt16(44 + 2 * i, true));
    expect(samples).toEqual([0, 32767, -32768, 16384, -16384, 32767, -32768]);
  });
});

describe("resampler", () => {
  it("averages 48 kHz in threes and carries the leftover into the next block", () => {
    const r = new Resampler(48000);
    expect(Array.from(r.push(Float32Array.from([1, 2, 3, 4, 5, 6, 7, 8])))).toEqual([2, 5]);
    expect(Array.from(r.push(Float32Array.from([9, 10, 11])))).toEqual([8]);
    expect(Array.from(r.push(Float32Array.from([12])))).toEqual([11]);
  });

  it.each([
    [44100, 2048],
    [48000, 2048],
    [16000, 2048],
    [96000, 2048],
  ])("from %i Hz keeps the rate over many %i-sample blocks", (rate, block) => {
    const r = new Resampler(rate);
    let out = 0;
    const blocks = Math.ceil(rate / block) * 4; // about four seconds
    for (let i = 0; i < blocks; i++) out += r.push(new Float32Array(block).fill(0.25)).length;
    const expected = (blocks * block * 16000) / rate;
    expect(Math.abs(out - expected)).toBeLessThan(blocks + 2);
  });

  it("keeps a constant level", () => {
    const r = new Resampler(44100);
    const out = r.push(new Float32Array(2048).fill(0.5));
    expect(out.every((s) => Math.abs(s - 0.5) < 1e-6)).toBe(true);
  });
});

// synthetic 20 ms frames: a quiet room and a voice well above it
const quiet = () => new Float32Array(FRAME).fill(0.0001);
const voice = () => Float32Array.from({ length: FRAME }, (_, i) => 0.3 * Math.sin(i / 3));

function run(plan: [kind: "q" | "v", ms: number][], end = true): Utterance[] {
  const out: Utterance[] = [];
  let t = 0;
  const seg = new Segmenter(
    (u) => out.push(u),
    () => t,
  );
  for (const [kind, ms] of plan)
    for (let i = 0; i < ms / 20; i++) {
      t += 20;
      seg.push(kind === "q" ? quiet() : voice());
    }
  if (end) seg.flush();
  return out;
}

describe("speech segmenter", () => {
  // speech starts on the fourth voiced frame with the 15 frames before it (11 of them quiet),
  // and keeps 15 frames (300 ms) of the silence that ends it
  const LEAD = 220;
  const TAIL = 300;
  it.each<[string, ("q" | "v")[], number[], number[]]>([
    ["a 300 ms burst is dropped", ["q", "v", "q"], [1000, 300, 1000], []],
    ["a 400 ms burst is kept", ["q", "v", "q"], [1000, 400, 1000], [LEAD + 400 + TAIL]],
    ["a 0.5 s pause stays one segment", ["q", "v", "q", "v", "q"], [1000, 2000, 500, 2000, 1000], [LEAD + 4500 + TAIL]],
    [
      "a 0.8 s pause ends it",
      ["q", "v", "q", "v", "q"],
      [1000, 2000, 800, 2000, 1000],
      [LEAD + 2000 + TAIL, 2000 + TAIL],
    ],
    ["40 s becomes 30 s and the rest", ["q", "v", "q"], [1000, 40000, 1000], [30000, 10000 + LEAD + TAIL]],
    [
      "past 25 s a 0.2 s pause ends it",
      ["q", "v", "q", "v", "q"],
      [1000, 26000, 200, 1000, 1000],
      [LEAD + 26200, 1000 + TAIL],
    ],
  ])("%s", (_name, kinds, ms, durations) => {
    expect(run(kinds.map((k, i) => [k, ms[i]!])).map((u) => u.durationMs)).toEqual(durations);
  });
  it("starts with the frames before the voice and ends its samples with the kept silence", () => {
    const [u] = run([
      ["q", 1000],
      ["v", 1000],
      ["q", 1000],
    ]);
    expect(u!.samples.length).toBe((u!.durationMs / 20) * FRAME);
    expect(u!.samples.subarray(-FRAME).every((s) => s === 0.0001 || Math.abs(s - 0.0001) < 1e-9)).toBe(true);
    // the utterance ended where its kept silence ends, not at the end of the pause
    expect(u!.endedAt).toBe(1000 + 1000 + 300);
    expect(u!.durationMs).toBe(LEAD + 1000 + TAIL);
  });

  it("ends the utterance at once when capture stops", () => {
    expect(
      run([
        ["q", 1000],
        ["v", 1000],
      ]).map((u) => u.durationMs),
    ).toEqual([LEAD + 1000]);
    expect(
      run(
        [
          ["q", 1000],
          ["v", 1000],
        ],
        false,
      ),
    ).toEqual([]);
  });

  it("takes samples in blocks that do not line up with frames", () => {
    const out: Utterance[] = [];
    const seg = new Segmenter((u) => out.push(u));
    const all: number[] = [];
    for (let i = 0; i < 50; i++) all.push(...quiet());
    for (let i = 0; i < 50; i++) all.push(...voice());
    for (let i = 0; i < 50; i++) all.push(...quiet());
    for (let at = 0; at < all.length; at += 2048) seg.push(Float32Array.from(all.slice(at, at + 2048)));
    expect(out.map((u) => u.durationMs)).toEqual([LEAD + 1000 + TAIL]);
  });
});

describe("upload queue", () => {
  const utterance = (ms: number, endedAt = 0): Utterance => ({
    samples: new Float32Array((ms / 20) * FRAME),
    durationMs: ms,
    endedAt,
  });

  function queue(send: (id: string, b: SegmentBody) => Promise<unknown>) {
    const ended = vi.fn();
    const q = new UploadQueue({ send, now: () => 5000, onEnded: ended, log: () => undefined });
    return { q, ended };
  }

  it("runs two uploads at once and drops the oldest waiting one past twelve", async () => {
    const sent: number[] = [];
    const release: (() => void)[] = [];
    let most = 0;
    let running = 0;
    const { q } = queue((_id, b) => {
      sent.push(b.duration_ms);
      running++;
      most = Math.max(most, running);
      return new Promise<void>((r) =>
        release.push(() => {
          running--;
          r();
        }),
      );
    });
    for (let i = 1; i <= 15; i++) q.add("n", utterance(i * 20));
    expect(q.sizes).toEqual({ waiting: 12, running: 2 });
    while (release.length) {
      release.shift()!();
      await new Promise((r) => setTimeout(r, 0));
    }
    expect(most).toBe(2);
    // 1 and 2 went at once; of 3..15 the oldest waiting one (3) gave way
    expect(sent).toEqual([1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15].map((i) => i * 20));
  });

  it("sends Base64 WAV, the age of its end and the speaking language only when set", async () => {
    const bodies: SegmentBody[] = [];
    const { q } = queue(async (_id, b) => {
      bodies.push(b);
    });
    q.add("n", utterance(20, 4000), "ko");
    q.add("n", utterance(20, 9000));
    await new Promise((r) => setTimeout(r, 0));
    expect(bodies.map((b) => [b.ago_ms, b.language])).toEqual([
      [1000, "ko"],
      [0, undefined],
    ]);
    expect(Object.keys(bodies[1]!)).toEqual(["audio", "duration_ms", "ago_ms"]);
    expect(atob(bodies[0]!.audio).slice(0, 4)).toBe("RIFF");
    expect(atob(bodies[0]!.audio).length).toBe(44 + 2 * FRAME);
  });

  it("drops the note's waiting segments when the note has ended, and only then", async () => {
    const fails: unknown[] = ["회의록이 끝났습니다", { message: "HTTP 409" }];
    const sentTo: string[] = [];
    const { q, ended } = queue(async (id) => {
      sentTo.push(id);
      if (id === "a") throw fails.shift() ?? "network down";
    });
    for (const id of ["a", "a", "a", "b", "a"]) q.add(id, utterance(20));
    await new Promise((r) => setTimeout(r, 0));
    expect(ended).toHaveBeenCalledWith("a");
    expect(sentTo).toEqual(["a", "a", "b"]);
    expect(q.sizes.waiting).toBe(0);
  });

  it.each([
    ["voice note ended", true],
    ["Conflict", true],
    [{ message: "상태 409" }, true],
    ["이미 끝났습니다", true],
    ["timeout", false],
    [{ message: "server error 500" }, false],
  ])("%j counts as ended: %s", (e, yes) => {
    expect(endedError(e)).toBe(yes);
  });
});

describe("caption groups", () => {
  const line = (id: string, user: string, at: number, text = "말", duration_ms = 1000): NoteLine => ({
    id,
    user_id: user,
    name: user,
    text,
    at,
    duration_ms,
  });

  it("joins one speaker's lines that start within 8 s of the previous end", () => {
    const groups = groupCaptions([
      line("1", "kim", 0),
      line("2", "kim", 8999), // 1 s long: ends at 1000, 7999 ms later
      line("3", "kim", 18000), // 9001 ms after 2 ended
      line("4", "lee", 19000),
      line("5", "kim", 20000),
    ]);
    expect(groups.map((g) => [g.user_id, g.lines.map((l) => l.id)])).toEqual([
      ["kim", ["1", "2"]],
      ["kim", ["3"]],
      ["lee", ["4"]],
      ["kim", ["5"]],
    ]);
  });

  it("starts a new group once the text reaches 600 characters, and keeps the last groups", () => {
    const long = "가".repeat(599);
    const groups = groupCaptions([line("1", "kim", 0, long), line("2", "kim", 100, "a"), line("3", "kim", 200, "b")]);
    expect(groups.map((g) => g.lines.length)).toEqual([2, 1]);
    const many = Array.from({ length: 40 }, (_, i) => line(String(i), i % 2 ? "kim" : "lee", i * 100));
    expect(groupCaptions(many).map((g) => g.lines[0]!.id)).toEqual(
      Array.from({ length: 30 }, (_, i) => String(i + 10)),
    );
    expect(groupCaptions(many, (l) => l.text, 2)).toHaveLength(2);
  });

  it("inserts lines by spoken time and ignores a known id", () => {
    const a = line("a", "kim", 100);
    const b = line("b", "kim", 300);
    const c = line("c", "kim", 200);
    const lines = insertLine(insertLine(insertLine([], a), b), c);
    expect(lines.map((l) => l.id)).toEqual(["a", "c", "b"]);
    expect(insertLine(lines, { ...a, text: "again" })).toBe(lines);
  });
});

describe("speech recorder", () => {
  // a 48 kHz source handing over 2,048-sample blocks of a quiet second, speech and a pause
  function source(seconds: [level: number, s: number][], fail = false): AudioSource & { stopped: boolean } {
    const s = {
      sampleRate: 48000,
      stopped: false,
      start: async (onBlock: (b: Float32Array) => void) => {
        if (fail) throw new Error("NotAllowedError");
        const all: number[] = [];
        for (const [level, secs] of seconds)
          for (let i = 0; i < 48000 * secs; i++) all.push(level * Math.sin(i / 9) + 0.0001);
        for (let at = 0; at < all.length; at += 2048) onBlock(Float32Array.from(all.slice(at, at + 2048)));
        return () => {
          s.stopped = true;
        };
      },
    };
    return s;
  }

  it("uploads the speech of a 48 kHz microphone as one 16 kHz segment with its language", async () => {
    const bodies: [string, SegmentBody][] = [];
    const q = new UploadQueue({ send: async (id, b) => void bodies.push([id, b]), now: () => 0, onEnded: () => {} });
    const rec = new SpeechRecorder(q, () => 0);
    const src = source([
      [0, 1],
      [0.3, 2],
      [0, 1],
    ]);
    await rec.start(src, "note-1", "ko");
    await new Promise((r) => setTimeout(r, 0));
    expect(bodies.map(([id, b]) => [id, b.language, b.duration_ms])).toEqual([["note-1", "ko", 220 + 2000 + 300]]);
    expect(atob(bodies[0]![1].audio).length).toBe(44 + 2 * 16 * (220 + 2000 + 300));
    rec.stop();
    expect(src.stopped).toBe(true);
    expect(rec.recording).toBe(false);
  });

  it("stopping mid-speech queues what was said so far", async () => {
    const sent: number[] = [];
    const q = new UploadQueue({
      send: async (_id, b) => void sent.push(b.duration_ms),
      now: () => 0,
      onEnded: () => {},
    });
    const rec = new SpeechRecorder(q, () => 0);
    await rec.start(
      source([
        [0, 1],
        [0.3, 1],
      ]),
      "n",
      "",
    );
    expect(sent).toEqual([]);
    rec.stop();
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual([220 + 1000]);
  });

  it("reports a source that cannot start in the user's words", async () => {
    const q = new UploadQueue({ send: async () => undefined, now: () => 0, onEnded: () => {} });
    const rec = new SpeechRecorder(q);
    await expect(rec.start(source([], true), "n", "")).rejects.toThrow(CAPTURE_FAILED);
    expect(rec.recording).toBe(false);
  });

  it.each<[Partial<CaptureConditions>, boolean]>([
    [{}, true],
    [{ voiceNotes: false }, false],
    [{ connected: false }, false],
    [{ deafened: true }, false],
    [{ noteLive: false }, false],
    [{ micOn: false }, false],
    [{ trackLive: false }, false],
  ])("records with %j: %s", (change, yes) => {
    const all: CaptureConditions = {
      voiceNotes: true,
      connected: true,
      deafened: false,
      noteLive: true,
      micOn: true,
      trackLive: true,
    };
    expect(shouldCapture({ ...all, ...change })).toBe(yes);
  });
});

describe("capture host", () => {
  const ON: CaptureInput = {
    voiceNotes: true,
    connected: true,
    deafened: false,
    noteLive: true,
    micOn: true,
    trackLive: true,
    track: { readyState: "live" } as MediaStreamTrack,
    noteId: "n1",
    language: "ko",
  };
  /** A host over sources that log their starts and stops; `fail` makes a start throw. */
  function setup(fail = false) {
    const log: string[] = [];
    const q = new UploadQueue({ send: async () => undefined, now: () => 0, onEnded: () => {} });
    const source = (track: MediaStreamTrack): AudioSource => ({
      sampleRate: 16000,
      start: async () => {
        log.push(`start ${(track as { id?: string }).id ?? "mic"}`);
        if (fail) throw new Error("NotSupportedError");
        return () => void log.push("stop");
      },
    });
    const host = new CaptureHost(new SpeechRecorder(q), source, () => log.push(`state ${host.state}`));
    return { host, log };
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it("starts once per track and note, and stops as soon as a condition fails", async () => {
    const { host, log } = setup();
    host.check(ON);
    await settle();
    host.check(ON);
    await settle();
    expect(log).toEqual(["state connecting", "start mic", "state recording"]);
    host.check({ ...ON, micOn: false, trackLive: false });
    expect(log.slice(3)).toEqual(["stop", "state micOff"]);
    // a new note after the first ended restarts on the same track
    host.check(ON);
    await settle();
    host.check({ ...ON, noteId: "n2" });
    await settle();
    expect(log.slice(5)).toEqual([
      "state connecting",
      "start mic",
      "state recording",
      "stop",
      "state connecting",
      "start mic",
      "state recording",
    ]);
  });

  it("a microphone on without a live track or note waits as connecting and records nothing", () => {
    const { host, log } = setup();
    host.check({ ...ON, track: null });
    host.check({ ...ON, noteLive: false });
    expect(log).toEqual(["state connecting"]);
  });

  it("a track that cannot be tapped fails once and is not tried again until it changes", async () => {
    const { host, log } = setup(true);
    host.check(ON);
    await settle();
    host.check(ON);
    await settle();
    expect(log).toEqual(["state connecting", "start mic", "state failed"]);
    host.check({ ...ON, track: { id: "other", readyState: "live" } as MediaStreamTrack });
    await settle();
    expect(log.slice(3)).toEqual(["state connecting", "start other", "state failed"]);
  });
});
