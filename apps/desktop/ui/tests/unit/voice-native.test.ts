import { afterEach, describe, expect, it, vi } from "vitest";
import { installFake } from "./fake";
import { commandCase, eventFixtures } from "./fixtures";
import { nativeDevices, nativeRoom } from "../../src/voice/native";
import { createMediaRoom } from "../../src/voice/media";
import type { CaptureOptions, MediaEvent } from "../../src/model/media";
import type { NativeMediaEvent } from "../../src/contract/events";
import { V } from "../../src/voice/texts";
import { deviceError } from "../../src/voice/store";

const MEDIA = "media://event";
const payloads = () => eventFixtures().find((e) => e.event === MEDIA)!.payloads as NativeMediaEvent[];
const payload = (kind: string) => structuredClone(payloads().find((p) => p.kind === kind)!);

const join = commandCase("media_join", "join");
const grant = join.args as { url: string; token: string; capture: CaptureOptions };

/** A room joined through a fake bridge, with every event it handed on. */
async function joined() {
  const fake = installFake().fixture("media_join", join).fixture("media_leave", commandCase("media_leave", "leave"));
  const room = nativeRoom();
  const seen: MediaEvent[] = [];
  room.on((e) => seen.push(e));
  await room.connect(grant.url, grant.token, grant.capture);
  return { fake, room, seen };
}

afterEach(() => vi.unstubAllGlobals());

/**
 * A decoded frame that counts how often it was closed. A planar one (I420, 4×2) hands out its
 * planes (bytes 1, 2 and 3) when the test lets its copy finish.
 */
class FakeFrame {
  static made: FakeFrame[] = [];
  static planar = false;
  displayWidth = 320;
  displayHeight = 240;
  format: string | null = null;
  visibleRect: { width: number; height: number } | null = null;
  closes = 0;
  copied = () => {};
  constructor(readonly timestamp: number) {
    FakeFrame.made.push(this);
    if (FakeFrame.planar)
      Object.assign(this, { displayWidth: 4, displayHeight: 2, format: "I420", visibleRect: { width: 4, height: 2 } });
  }
  copyTo(buffer: Uint8Array, { layout }: { layout: { offset: number; stride: number }[] }) {
    const rows = [2, 1, 1];
    return new Promise<void>((resolve) => {
      this.copied = () => {
        if (this.closes) throw new Error("copied from a closed frame");
        layout.forEach((p, i) => buffer.fill(i + 1, p.offset, p.offset + p.stride * rows[i]!));
        resolve();
      };
    });
  }
  close() {
    this.closes++;
  }
}

/** A decoder that records what it is given and "decodes" each chunk into a frame of a fixed size. */
class FakeDecoder {
  static made: FakeDecoder[] = [];
  state: "unconfigured" | "configured" | "closed" = "unconfigured";
  config: unknown = null;
  chunks: { type: string; timestamp: number; data: Uint8Array }[] = [];
  constructor(private readonly init: { output: (frame: unknown) => void }) {
    FakeDecoder.made.push(this);
  }
  configure(config: unknown) {
    this.config = config;
    this.state = "configured";
  }
  decode(chunk: { type: string; timestamp: number; data: Uint8Array }) {
    this.chunks.push(chunk);
    this.init.output(new FakeFrame(chunk.timestamp));
  }
  close() {
    this.state = "closed";
  }
}

class FakeChunk {
  type: string;
  timestamp: number;
  data: Uint8Array;
  constructor(init: { type: string; timestamp: number; data: Uint8Array }) {
    this.type = init.type;
    this.timestamp = init.timestamp;
    this.data = new Uint8Array(init.data);
  }
}

/** The page's animation frames, run when the test says the screen is painted. */
const animation = { callbacks: new Map<number, () => void>(), next: 1 };
function paintScreen() {
  const due = [...animation.callbacks.values()];
  animation.callbacks.clear();
  for (const callback of due) callback();
}

function withFakeDecoder() {
  FakeDecoder.made = [];
  FakeFrame.made = [];
  animation.callbacks.clear();
  vi.stubGlobal("VideoDecoder", FakeDecoder);
  vi.stubGlobal("EncodedVideoChunk", FakeChunk);
  vi.stubGlobal("requestAnimationFrame", (callback: () => void) => {
    animation.callbacks.set(animation.next, callback);
    return animation.next++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => animation.callbacks.delete(id));
}

/** Just enough of a WebGL context: records the frames uploaded and the draws. */
class FakeGl {
  uploaded: unknown[] = [];
  draws = 0;
  links = true;
  refuses = false;
  constructor() {
    return new Proxy(this, {
      get: (target, name) => (name in target ? target[name as keyof FakeGl] : () => ({})),
    });
  }
  getProgramParameter = () => this.links;
  isContextLost = () => false;
  texImage2D = (...args: unknown[]) => {
    if (this.refuses) throw new Error("not a source");
    // a frame as the page converts it, or a plane of bytes with its size
    this.uploaded.push(args.length === 6 ? args[5] : { size: [args[3], args[4]], bytes: [...(args[8] as Uint8Array)] });
  };
  drawArrays = () => this.draws++;
  /** Whether the tile let its context go. */
  lost = false;
  getExtension = (name: string) => (name === "WEBGL_lose_context" ? { loseContext: () => (this.lost = true) } : null);
}

/** Just enough of an element for the tiles (the unit tests run without a DOM). */
class FakeElement {
  className = "";
  hidden = false;
  dataset: Record<string, string> = {};
  width = 0;
  height = 0;
  clientWidth = 0;
  parent: FakeBox | null = null;
  drawn: unknown[] = [];
  /** What getContext("webgl") answers: null where the page has no WebGL. */
  gl: FakeGl | null = null;
  constructor(readonly tag: string) {}
  replaceWith(node: FakeElement) {
    const siblings = this.parent!.children;
    siblings.splice(siblings.indexOf(this), 1, node);
    node.parent = this.parent;
    this.parent = null;
  }
  after(node: FakeElement) {
    const siblings = this.parent!.children;
    siblings.splice(siblings.indexOf(this) + 1, 0, node);
    node.parent = this.parent;
  }
  remove() {
    this.parent?.children.splice(this.parent.children.indexOf(this), 1);
    this.parent = null;
  }
  getContext(kind: string) {
    if (kind === "webgl") return this.gl;
    return kind === "2d" ? { drawImage: (frame: unknown) => this.drawn.push(frame) } : null;
  }
}
class FakeBox {
  children: FakeElement[] = [];
  canvas = () => this.children.find((c) => c.tag === "canvas") ?? null;
}

/** A tile's box with the video element the grid gives the room. */
function tileWithVideo(webgl?: () => FakeGl) {
  vi.stubGlobal("document", {
    createElement: (tag: string) => Object.assign(new FakeElement(tag), { gl: webgl?.() ?? null }),
  });
  const box = new FakeBox();
  const element = new FakeElement("video");
  element.className = "qv-mirror";
  element.parent = box;
  box.children.push(element);
  return { box, element, video: element as unknown as HTMLVideoElement };
}

const frameOf = (identity: string, keyframe: boolean, timestamp: number, bytes: number[]): NativeMediaEvent => ({
  kind: "video",
  identity,
  source: "camera",
  keyframe,
  timestamp,
  data: btoa(String.fromCharCode(...bytes)),
});

/** A joined room with a WebGL tile of "a"'s camera, its key frame (1) drawn or being read. */
async function drawingWithWebgl() {
  const { fake, room } = await joined();
  const gl = new FakeGl();
  const tile = tileWithVideo(() => gl);
  const detach = room.attachVideo("a", "camera", tile.video);
  fake.emit(MEDIA, frameOf("a", true, 1, [1]));
  paintScreen();
  return { fake, gl, tile, detach };
}

describe("the native media room", () => {
  it("joins with the grant and the capture settings, its microphone published off", async () => {
    const { fake } = await joined();
    expect(fake.args("media_join")).toEqual({ ...grant, muted: true });
  });

  it("turns the engine's peers and speaking set into the room's peers and events", async () => {
    const { fake, room, seen } = await joined();
    const peers = payload("peers");
    fake.emit(MEDIA, peers);
    const them = peers.peers![0]!;
    expect(room.peers()).toEqual([
      { identity: them.identity, name: them.name, micOn: them.micOn, cameraOn: them.cameraOn, screenOn: them.screenOn },
    ]);
    fake.emit(MEDIA, { kind: "peers", peers: [{ ...them, name: "", micOn: false, cameraOn: false, screenOn: true }] });
    expect(room.peers()).toEqual([
      { identity: them.identity, name: undefined, micOn: false, cameraOn: false, screenOn: true },
    ]);
    fake.emit(MEDIA, payload("speaking"));
    expect(seen).toEqual([
      { kind: "peers" },
      { kind: "peers" },
      { kind: "speaking", identities: payload("speaking").identities },
    ]);
  });

  it("tells a listener that comes late who speaks already, and nothing once it has gone", async () => {
    const { fake, room } = await joined();
    const speaking = payload("speaking");
    fake.emit(MEDIA, speaking);
    const late: MediaEvent[] = [];
    room.on((e) => late.push(e));
    const gone: MediaEvent[] = [];
    room.on((e) => gone.push(e))();
    await Promise.resolve();
    expect(late).toEqual([{ kind: "speaking", identities: speaking.identities }]);
    expect(gone).toEqual([]);
    fake.emit(MEDIA, { kind: "speaking", identities: [] });
    const after: MediaEvent[] = [];
    room.on((e) => after.push(e));
    await Promise.resolve();
    expect(after).toEqual([]);
  });

  it.each([
    ["reconnecting", { kind: "reconnecting" }],
    ["reconnected", { kind: "reconnected" }],
    ["disconnected", { kind: "disconnected" }],
    ["removed", { kind: "removed" }],
  ])("hands on the engine's %s", async (kind, expected) => {
    const { fake, seen } = await joined();
    fake.emit(MEDIA, payload(kind));
    expect(seen).toEqual([expected]);
  });

  it("hears nothing of a room it left, and tells the engine to leave", async () => {
    const { fake, room, seen } = await joined();
    fake.emit(MEDIA, payload("peers"));
    await room.leave();
    expect(fake.requests("media_leave")).toHaveLength(1);
    expect(room.peers()).toEqual([]);
    fake.emit(MEDIA, payload("speaking"));
    fake.emit(MEDIA, payload("disconnected"));
    expect(seen).toEqual([{ kind: "peers" }]);
  });

  it("rejects a failed join with the engine's reason and listens no further", async () => {
    const failed = commandCase("media_join", "missing microphone");
    const fake = installFake().fixture("media_join", failed);
    const room = nativeRoom();
    const seen: MediaEvent[] = [];
    room.on((e) => seen.push(e));
    await expect(room.connect(grant.url, grant.token, grant.capture)).rejects.toMatchObject({
      message: (failed.error as { message: string }).message,
    });
    fake.emit(MEDIA, payload("peers"));
    expect(seen).toEqual([]);
    expect(room.peers()).toEqual([]);
  });

  it("sends the microphone switch and each peer's volume, kept within 0 to 2", async () => {
    const { fake, room } = await joined();
    fake.fixture("media_microphone", commandCase("media_microphone", "off"));
    await room.setMicrophone(false);
    expect(fake.args("media_microphone")).toEqual({ on: false });
    fake.fixture("media_volume", commandCase("media_volume", "louder"));
    const cases: [number, number][] = [
      [1.5, 1.5],
      [0, 0],
      [3, 2],
      [-1, 0],
    ];
    for (const [given] of cases) room.setPeerVolume("peer", given);
    await Promise.resolve();
    expect(fake.requests("media_volume").map((r) => ("args" in r ? r.args : null))).toEqual(
      cases.map(([, sent]) => ({ identity: "peer", volume: sent })),
    );
  });

  it("shares camera and screen through the engine and rejects with the engine's text", async () => {
    const { fake, room } = await joined();
    const refused = commandCase("media_share", "a camera that cannot open");
    fake.fixture(
      "media_share",
      commandCase("media_share", "camera on"),
      commandCase("media_share", "screen off"),
      refused,
    );
    await room.setCamera(true);
    await room.setScreen(false);
    const failure = await room.setCamera(true).catch((e: unknown) => e);
    expect(deviceError(V.camera, failure)).toBe((refused.error as { message: string }).message);
    expect(fake.requests("media_share").map((r) => ("args" in r ? r.args : null))).toEqual([
      { source: "camera", on: true },
      { source: "screen", on: false },
      { source: "camera", on: true },
    ]);
    expect(room.microphoneTrack()).toBeNull();
  });

  it("draws the user's own video in the own tile from what the engine sends, watched only meanwhile", async () => {
    withFakeDecoder();
    const { fake, room } = await joined();
    fake.fixture("media_video", commandCase("media_video", "watch"));
    const own = payloads().find((p) => p.kind === "video" && p.identity === "")!;
    const tile = tileWithVideo();
    const detach = room.attachVideo("", own.source!, tile.video);
    expect(tile.box.canvas()).not.toBeNull();
    fake.emit(MEDIA, { ...own, keyframe: true });
    fake.emit(MEDIA, frameOf("someone", true, 9, [9])); // another's video: not this tile's
    expect(FakeDecoder.made[0]!.chunks.map((c) => c.timestamp)).toEqual([own.timestamp]);
    detach();
    expect(tile.box.canvas()).toBeNull();
    await Promise.resolve();
    expect(fake.requests("media_video").map((r) => ("args" in r ? r.args : null))).toEqual([
      { identity: "", source: own.source, on: true },
      { identity: "", source: own.source, on: false },
    ]);
  });

  it("asks the engine for a video once while any tile wants it, and lets it go after the last", async () => {
    const { fake, room } = await joined();
    fake.fixture("media_video", commandCase("media_video", "watch"));
    const steps: [string, boolean][] = [
      ["a", true],
      ["a", true],
      ["b", true],
      ["a", false],
      ["a", false],
      ["a", false],
    ];
    for (const [who, on] of steps) room.setVideoSubscribed(who, "camera", on);
    await Promise.resolve();
    expect(fake.requests("media_video").map((r) => ("args" in r ? r.args : null))).toEqual([
      { identity: "a", source: "camera", on: true },
      { identity: "b", source: "camera", on: true },
      { identity: "a", source: "camera", on: false },
    ]);
  });

  it("decodes a watched video in the tile from its first key frame and draws it on a canvas", async () => {
    withFakeDecoder();
    const { fake, room } = await joined();
    const fixture = payload("video");
    const them = fixture.identity!;
    const tile = tileWithVideo();
    const detach = room.attachVideo(them, "camera", tile.video);
    const canvas = tile.box.canvas()!;
    expect(canvas).not.toBeNull();
    expect(canvas.className).toBe("qv-mirror");
    expect(tile.element.hidden).toBe(true);
    const [decoder] = FakeDecoder.made;
    expect(decoder!.config).toMatchObject({ codec: "vp8" });

    fake.emit(MEDIA, frameOf(them, false, 1, [1, 2, 3])); // before any key frame: undecodable
    fake.emit(MEDIA, fixture);
    paintScreen();
    fake.emit(MEDIA, frameOf(them, false, fixture.timestamp! + 66_666, [7, 8]));
    paintScreen();
    fake.emit(MEDIA, frameOf("someone else", true, 5, [9]));
    fake.emit(MEDIA, { ...frameOf(them, true, 6, [9]), source: "screen" });
    const key = Uint8Array.from(atob(fixture.data!), (c) => c.charCodeAt(0));
    expect(decoder!.chunks).toEqual([
      { type: "key", timestamp: fixture.timestamp, data: key },
      { type: "delta", timestamp: fixture.timestamp! + 66_666, data: Uint8Array.from([7, 8]) },
    ]);
    expect([canvas.width, canvas.height]).toEqual([320, 240]);
    expect(canvas.drawn).toHaveLength(2);
    expect(canvas.dataset).toEqual({
      testid: "voice-video",
      identity: them,
      source: "camera",
      painter: "2d",
      frame: "320x240",
    });

    detach();
    expect(tile.box.canvas()).toBeNull();
    expect(tile.element.hidden).toBe(false);
    expect(decoder!.state).toBe("closed");
    fake.emit(MEDIA, fixture);
    expect(decoder!.chunks).toHaveLength(2);
  });

  it("draws a frame at the size its tile shows, never larger than the frame", async () => {
    withFakeDecoder();
    const { fake, room } = await joined();
    const cases: [number, number, [number, number]][] = [
      [160, 1, [160, 120]],
      [160, 2, [320, 240]],
      [1000, 1, [320, 240]],
      [0, 1, [320, 240]], // not laid out yet
    ];
    for (const [clientWidth, ratio, size] of cases) {
      vi.stubGlobal("devicePixelRatio", ratio);
      const tile = tileWithVideo();
      const detach = room.attachVideo("a", "camera", tile.video);
      const canvas = tile.box.canvas()!;
      Object.assign(canvas, { clientWidth });
      fake.emit(MEDIA, frameOf("a", true, 1, [1]));
      paintScreen();
      expect([canvas.width, canvas.height], `${clientWidth} px at ${ratio}`).toEqual(size);
      detach();
    }
  });

  it("draws only the newest frame at each painting and closes every frame exactly once", async () => {
    withFakeDecoder();
    const { fake, room } = await joined();
    const tile = tileWithVideo();
    const detach = room.attachVideo("a", "camera", tile.video);
    const canvas = tile.box.canvas()!;
    for (const [key, t] of [
      [true, 1],
      [false, 2],
      [false, 3],
    ] as const)
      fake.emit(MEDIA, frameOf("a", key, t, [t]));
    expect(canvas.drawn).toEqual([]);
    expect(animation.callbacks.size).toBe(1);
    paintScreen();
    expect(canvas.drawn.map((f) => (f as FakeFrame).timestamp)).toEqual([3]);
    paintScreen(); // nothing new: nothing drawn again
    expect(canvas.drawn).toHaveLength(1);
    expect(FakeFrame.made.map((f) => f.closes)).toEqual([1, 1, 1]);

    fake.emit(MEDIA, frameOf("a", false, 4, [4])); // decoded, not yet shown, when the tile goes
    detach();
    expect(animation.callbacks.size).toBe(0);
    expect(canvas.drawn).toHaveLength(1);
    expect(FakeFrame.made.map((f) => f.closes)).toEqual([1, 1, 1, 1]);
  });

  it("draws with WebGL where the page has it, and on a 2D canvas where not", async () => {
    withFakeDecoder();
    const { fake, room } = await joined();
    const cases: [string, (() => FakeGl) | undefined, string][] = [
      ["WebGL", () => new FakeGl(), "webgl"],
      ["no WebGL", undefined, "2d"],
      ["WebGL whose program does not link", () => Object.assign(new FakeGl(), { links: false }), "2d"],
    ];
    for (const [name, webgl, painter] of cases) {
      const tile = tileWithVideo(webgl);
      const detach = room.attachVideo("a", "camera", tile.video);
      const canvas = tile.box.canvas()!;
      fake.emit(MEDIA, frameOf("a", true, 1, [1]));
      paintScreen();
      const frame = FakeFrame.made.at(-1)!;
      expect(canvas.dataset.painter, name).toBe(painter);
      const shown = painter === "webgl" ? canvas.gl!.uploaded : canvas.drawn;
      expect(shown, name).toEqual([frame]);
      expect(frame.closes, name).toBe(1);
      detach();
      if (canvas.gl) expect(canvas.gl.lost, `${name}: the context let go with the tile`).toBe(painter === "webgl");
    }
  });

  it("draws a planar frame from its three planes, and closes it once they are read", async () => {
    withFakeDecoder();
    FakeFrame.planar = true;
    try {
      const { fake, gl, tile, detach } = await drawingWithWebgl();
      const [first] = FakeFrame.made;
      fake.emit(MEDIA, frameOf("a", false, 2, [2])); // decoded while the first is still read
      paintScreen();
      expect([first!.closes, gl.draws, animation.callbacks.size]).toEqual([0, 0, 0]);
      first!.copied();
      await vi.waitFor(() => expect(first!.closes).toBe(1));
      expect(gl.uploaded).toEqual([
        { size: [4, 2], bytes: [1, 1, 1, 1, 1, 1, 1, 1] },
        { size: [2, 1], bytes: [2, 2] },
        { size: [2, 1], bytes: [3, 3] },
      ]);
      expect(gl.draws).toBe(1);
      // the one decoded meanwhile is drawn at the next painting; the tile goes while it is read
      expect(animation.callbacks.size).toBe(1);
      paintScreen();
      detach();
      FakeFrame.made[1]!.copied();
      await vi.waitFor(() => expect(FakeFrame.made[1]!.closes).toBe(1));
      expect(gl.draws).toBe(1);
      expect(tile.box.canvas()).toBeNull();
    } finally {
      FakeFrame.planar = false;
    }
  });

  it("goes over to a 2D canvas in the tile when WebGL cannot take a frame", async () => {
    withFakeDecoder();
    const { fake, gl, tile, detach } = await drawingWithWebgl();
    expect(gl.draws).toBe(1);
    gl.refuses = true;
    vi.spyOn(console, "warn").mockImplementation(() => {});
    fake.emit(MEDIA, frameOf("a", false, 2, [2]));
    paintScreen();
    const canvas = tile.box.canvas()!;
    expect(tile.box.children.filter((c) => c.tag === "canvas")).toHaveLength(1);
    expect(canvas.dataset).toMatchObject({ testid: "voice-video", identity: "a", painter: "2d", frame: "320x240" });
    expect([canvas.width, canvas.height]).toEqual([320, 240]);
    expect(canvas.drawn).toEqual([FakeFrame.made[1]]);
    fake.emit(MEDIA, frameOf("a", false, 3, [3]));
    paintScreen();
    expect(gl.draws).toBe(1);
    expect(canvas.drawn).toHaveLength(2);
    expect(FakeFrame.made.map((f) => f.closes)).toEqual([1, 1, 1]);
    expect(gl.lost).toBe(true);
    detach();
    expect(tile.box.canvas()).toBeNull();
    expect(tile.element.hidden).toBe(false);
  });

  it("gives every tile of the same video a decoder of its own, each starting from a key frame", async () => {
    withFakeDecoder();
    const { fake, room } = await joined();
    const first = tileWithVideo();
    room.attachVideo("a", "camera", first.video);
    fake.emit(MEDIA, frameOf("a", true, 1, [1]));
    const second = tileWithVideo();
    room.attachVideo("a", "camera", second.video);
    fake.emit(MEDIA, frameOf("a", false, 2, [2]));
    fake.emit(MEDIA, frameOf("a", true, 3, [3]));
    expect(FakeDecoder.made.map((d) => d.chunks.map((c) => c.timestamp))).toEqual([[1, 2, 3], [3]]);
    await room.leave();
    expect(FakeDecoder.made.map((d) => d.state)).toEqual(["closed", "closed"]);
  });

  it("asks the engine again for a watched video when another tile starts showing it", async () => {
    withFakeDecoder();
    const { fake, room } = await joined();
    fake.fixture("media_video", commandCase("media_video", "watch"));
    room.attachVideo("a", "camera", tileWithVideo().video); // not watched: nothing to ask
    room.setVideoSubscribed("a", "camera", true);
    room.setVideoSubscribed("a", "camera", true);
    room.attachVideo("a", "camera", tileWithVideo().video);
    await Promise.resolve();
    // once for the watch, once more for the key frame the second tile starts from
    expect(fake.requests("media_video").map((r) => ("args" in r ? r.args : null))).toEqual([
      { identity: "a", source: "camera", on: true },
      { identity: "a", source: "camera", on: true },
    ]);
  });

  it("applies the media settings at once, sending only the capture's keys", async () => {
    const { fake, room } = await joined();
    fake.fixture("media_capture", commandCase("media_capture", "processing"));
    await room.switchDevice("audioinput", "mic-2");
    await room.setCapture({ ...grant.capture, noiseSuppression: false, muteLargeRooms: true } as CaptureOptions);
    await room.switchDevice("audiooutput", "out-2");
    expect(fake.requests("media_capture").map((r) => ("args" in r ? r.args : null))).toEqual([
      { capture: { ...grant.capture, audioinput: "mic-2" } },
      { capture: { ...grant.capture, noiseSuppression: false } },
      { capture: { ...grant.capture, noiseSuppression: false, audiooutput: "out-2" } },
    ]);
  });

  it("rejects a device switch with the engine's text, and sends nothing outside a room", async () => {
    const refused = commandCase("media_capture", "missing microphone");
    const fake = installFake().fixture("media_capture", refused);
    const room = nativeRoom();
    await room.switchDevice("audioinput", "mic-2");
    await room.setCapture(grant.capture);
    expect(fake.requests("media_capture")).toEqual([]);
    fake.fixture("media_join", join);
    await room.connect(grant.url, grant.token, grant.capture);
    const failure = await room.switchDevice("audioinput", "gone").catch((e: unknown) => e);
    expect(deviceError(V.mic, failure)).toBe((refused.error as { message: string }).message);
  });

  it("tells the room of a device that fails after the join, in the engine's words", async () => {
    const { fake, seen } = await joined();
    const failed = payload("device_error");
    fake.emit(MEDIA, failed);
    expect(seen).toEqual([{ kind: "deviceError", message: failed.message }]);
  });

  it("lists the engine's devices by kind, with the ids the engine opens", async () => {
    const devices = commandCase("media_devices", "devices");
    installFake().fixture("media_devices", devices);
    const all = devices.answer as { kind: string; id: string; label: string }[];
    const of = (kind: string) => all.filter((d) => d.kind === kind).map((d) => ({ deviceId: d.id, label: d.label }));
    expect(await nativeDevices()).toEqual({
      audioinput: of("audioinput"),
      audiooutput: of("audiooutput"),
      videoinput: of("videoinput"),
    });
  });
});

describe("choosing the media room", () => {
  it("takes the native engine's room where the page has no peer connections", async () => {
    const fake = installFake().fixture("media_join", join);
    vi.stubGlobal("RTCPeerConnection", undefined);
    const room = await createMediaRoom();
    await room.connect(grant.url, grant.token, grant.capture);
    expect(fake.requests("media_join")).toHaveLength(1);
  });

  it("takes the client library's room where the page has peer connections", async () => {
    const fake = installFake();
    vi.stubGlobal("RTCPeerConnection", function RTCPeerConnection() {});
    const room = await createMediaRoom();
    expect("library" in room).toBe(true);
    expect(fake.sent).toEqual([]);
  });

  it("keeps the browser tests' own room first", async () => {
    const own = nativeRoom();
    vi.stubGlobal("RTCPeerConnection", undefined);
    vi.stubGlobal("__qmTestMediaRoom", () => own);
    expect(await createMediaRoom()).toBe(own);
  });
});
