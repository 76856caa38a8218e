// The native room's remote videos with a fake decoder and a fake page: which frames reach a
// tile's decoder, and when the engine is asked again for a video (which brings a key frame).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nativeVideos } from "../../src/voice/nativeVideo";

class FakeDecoder {
  static made: FakeDecoder[] = [];
  state: "unconfigured" | "configured" | "closed" = "unconfigured";
  fed: string[] = [];
  constructor(readonly init: { output: (f: unknown) => void; error: (e: Error) => void }) {
    FakeDecoder.made.push(this);
  }
  configure() {
    this.state = "configured";
  }
  decode(chunk: { type: string }) {
    this.fed.push(chunk.type);
  }
  close() {
    this.state = "closed";
  }
  /** The decoder fails as a real one does: closed, then its error callback. */
  fail() {
    this.state = "closed";
    this.init.error(new Error("broken"));
  }
}

class FakeChunk {
  type: string;
  constructor(init: { type: string }) {
    this.type = init.type;
  }
}

/** Just enough of an element for a tile: a canvas goes beside it. */
function fakeElement() {
  const el = {
    className: "",
    hidden: false,
    dataset: {} as Record<string, string>,
    after() {},
    remove() {},
    replaceWith() {},
    getContext: (kind: string) => (kind === "2d" ? { drawImage() {} } : null),
    clientWidth: 100,
    width: 0,
    height: 0,
  };
  return el as unknown as HTMLVideoElement;
}

const frame = (keyframe: boolean) => ({
  identity: "him",
  source: "camera" as const,
  keyframe,
  timestamp: 0,
  data: "AA==",
});

beforeEach(() => {
  FakeDecoder.made = [];
  vi.stubGlobal("VideoDecoder", FakeDecoder);
  vi.stubGlobal("EncodedVideoChunk", FakeChunk);
  vi.stubGlobal("document", { createElement: () => fakeElement() });
  vi.stubGlobal("requestAnimationFrame", () => 1);
  vi.stubGlobal("cancelAnimationFrame", () => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("a tile's decoder starts from a key frame the engine is asked for", () => {
  it("asks again when a tile is put up again while its video stays wanted", () => {
    const asked: boolean[] = [];
    const videos = nativeVideos((_id, _source, on) => asked.push(on));
    videos.setWanted("him", "camera", true);
    const detach = videos.attach("him", "camera", fakeElement());
    videos.frame(frame(true));
    videos.frame(frame(false));
    expect(FakeDecoder.made[0]!.fed).toEqual(["key", "delta"]);

    detach();
    const before = asked.length;
    videos.attach("him", "camera", fakeElement());
    expect(asked.slice(before)).toEqual([true]);
    // the new tile's decoder takes nothing until the key frame that answers
    videos.frame(frame(false));
    videos.frame(frame(true));
    videos.frame(frame(false));
    expect(FakeDecoder.made[1]!.fed).toEqual(["key", "delta"]);
  });

  it("replaces a failed decoder, asks again and decodes from the next key frame", () => {
    const asked: boolean[] = [];
    const videos = nativeVideos((_id, _source, on) => asked.push(on));
    videos.setWanted("him", "camera", true);
    videos.attach("him", "camera", fakeElement());
    videos.frame(frame(true));
    const before = asked.length;

    FakeDecoder.made[0]!.fail();
    expect(asked.slice(before)).toEqual([true]);
    expect(FakeDecoder.made).toHaveLength(2);
    expect(FakeDecoder.made[1]!.state).toBe("configured");
    videos.frame(frame(false));
    videos.frame(frame(true));
    videos.frame(frame(false));
    expect(FakeDecoder.made[0]!.fed).toEqual(["key"]);
    expect(FakeDecoder.made[1]!.fed).toEqual(["key", "delta"]);
  });

  it("asks nothing of a video no longer wanted, and a stopped tile's decoder is not replaced", () => {
    const asked: boolean[] = [];
    const videos = nativeVideos((_id, _source, on) => asked.push(on));
    videos.setWanted("him", "camera", true);
    const detach = videos.attach("him", "camera", fakeElement());
    videos.setWanted("him", "camera", false);
    detach();
    FakeDecoder.made[0]!.fail();
    expect(FakeDecoder.made).toHaveLength(1);
    expect(asked).toEqual([true, false]);
  });
});
