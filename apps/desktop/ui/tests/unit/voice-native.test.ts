import { afterEach, describe, expect, it, vi } from "vitest";
import { installFake } from "./fake";
import { commandCase, eventFixtures } from "./fixtures";
import { nativeDevices, nativeRoom } from "../../src/voice/native";
import { createMediaRoom } from "../../src/voice/media";
import type { CaptureOptions, MediaEvent } from "../../src/model/media";
import type { NativeMediaEvent } from "../../src/contract/events";
import { V } from "../../src/voice/texts";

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
      { identity: them.identity, name: them.name, micOn: them.micOn, cameraOn: false, screenOn: false },
    ]);
    fake.emit(MEDIA, { kind: "peers", peers: [{ ...them, name: "", micOn: false }] });
    expect(room.peers()).toEqual([
      { identity: them.identity, name: undefined, micOn: false, cameraOn: false, screenOn: false },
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

  it("refuses camera and screen, has no microphone track and shows no video", async () => {
    const { room } = await joined();
    await expect(room.setCamera(true)).rejects.toThrow(V.nativeVideo);
    await expect(room.setScreen(true)).rejects.toThrow(V.nativeVideo);
    expect(room.microphoneTrack()).toBeNull();
    const detach = room.attachVideo("peer", "camera", {} as HTMLVideoElement);
    expect(detach).toBeTypeOf("function");
    expect(() => detach()).not.toThrow();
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
