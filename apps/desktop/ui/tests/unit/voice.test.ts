import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "./memoryStorage";
import { canConnect, initialWorkspace, workspace } from "../../src/store/workspace";
import type { Channel, ChannelModeration } from "../../src/model/types";
import type { MediaPeer } from "../../src/model/media";
import { FakeRoom } from "./media-room";
import { environmentManager } from "@tanstack/react-query";
import { checked } from "../../src/data/query";

// the cache's polls run as they do in the window, which node would otherwise be taken for a server
environmentManager.setIsServer(() => false);
import {
  deviceError,
  join,
  leave,
  movedTo,
  reordered,
  requestMic,
  resetOrder,
  resetVoice,
  setMedia,
  setOrder,
  setPeerVolume,
  toggleDeafen,
  toggleMic,
  togglePeerMute,
  voice,
  voiceEnv,
} from "../../src/voice/store";
import { ORDER_KEY, PEERS_KEY, PREFS_KEY } from "../../src/voice/prefs";

const ME = "00000000-0000-4000-8000-000000000001";
const VOICE = "10000000-0000-4000-8000-000000000001";
const OTHER = "10000000-0000-4000-8000-000000000002";
const REQ = "20000000-0000-4000-8000-000000000001";
const ALL = 2 ** 35 - 1;
const NO_SPEAK = ALL - 2 ** 21;

const peer = (n: number): MediaPeer => ({
  identity: `30000000-0000-4000-8000-${String(n).padStart(12, "0")}`,
  micOn: true,
  cameraOn: false,
  screenOn: false,
});
const peers = (n: number) => Array.from({ length: n }, (_, i) => peer(i + 1));

const channel = (id: string, perms = ALL): Channel => ({
  id,
  kind: "voice",
  name: id === VOICE ? "회의실" : "작은 방",
  is_private: false,
  position: 0,
  my_permissions: perms,
  membership: {},
});

type Answer = unknown;
let routes: Record<string, Answer[]>;
let sent: { method: string; path: string; body: unknown; query: unknown }[];
let rooms: FakeRoom[];
let nextRoom: () => FakeRoom;
let grant: { url: string; token: string; mute_on_join?: boolean };
let sounds: string[];

/** The workspace with the voice channels; the user holds every permission but the administrator's unless told. */
function setup(opts: { perms?: number; mod?: Partial<ChannelModeration>; me?: number } = {}) {
  workspace.replace({
    ...initialWorkspace(),
    phase: "app",
    me: {
      user: { id: ME, username: "me", display_name: "나", is_bot: false },
      permissions: opts.me ?? ALL - 1,
      invisible: false,
    },
    channels: { [VOICE]: channel(VOICE, opts.perms), [OTHER]: channel(OTHER) },
    channelMod: opts.mod ? { [VOICE]: { channel_id: VOICE, ...opts.mod } } : {},
  });
}

beforeEach(async () => {
  vi.useFakeTimers();
  vi.stubGlobal("localStorage", new MemoryStorage());
  routes = {};
  sent = [];
  rooms = [];
  grant = { url: "wss://media.example.test/rtc", token: "tok-1" };
  nextRoom = () => new FakeRoom();
  sounds = [];
  voiceEnv.play = (name) => void sounds.push(name);
  voiceEnv.now = () => Date.now();
  voiceEnv.request = async (schema, method, p, opts) => {
    const { body, query } = opts ?? {};
    sent.push({ method, path: p, body, query });
    const q = routes[`${method} ${p}`];
    if (!q || q.length === 0) throw { message: `no answer for ${method} ${p}` };
    const a = q.length > 1 ? q.shift() : q[0];
    return checked(schema, typeof a === "function" ? (a as (b: unknown) => unknown)(body) : a);
  };
  voiceEnv.voiceJoin = async (channelId) => {
    sent.push({ method: "voice_join", path: channelId, body: null, query: null });
    return grant;
  };
  voiceEnv.createRoom = async () => {
    const r = nextRoom();
    rooms.push(r);
    return r;
  };
  setup();
  await resetVoice();
  sent = [];
  sounds = [];
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const admission = `/channels/${VOICE}/voice/admission`;
const requestPath = `${admission}/${REQ}`;
const joinPath = `/channels/${VOICE}/voice/join`;

describe("joining", () => {
  it("joins directly with the url and token of voice_join and turns the microphone on", async () => {
    await join(VOICE);
    expect(sent.map((s) => `${s.method} ${s.path}`)).toEqual([`voice_join ${VOICE}`]);
    expect(rooms[0]!.calls).toEqual(["connect wss://media.example.test/rtc tok-1", "mic true"]);
    expect(voice.get()).toMatchObject({ channelId: VOICE, connecting: false, media: { mic: true } });
  });

  it.each([
    ["wss://media.example.test", true],
    ["ws://localhost:7880", true],
    ["ws://127.0.0.1:7880", true],
    ["ws://[::1]:7880", true],
    ["ws://media.example.test", false],
    ["http://media.example.test", false],
    ["not a url", false],
  ])("the room address %s is accepted: %s", async (url, ok) => {
    grant = { url, token: "t" };
    await join(VOICE);
    if (ok) {
      expect(voice.get().room).not.toBeNull();
    } else {
      expect(rooms).toEqual([]);
      expect(voice.get().error).toBe(
        "음성 채널에 연결할 수 없습니다. 외부 음성 서버에는 암호화된 WSS 주소가 필요합니다.",
      );
    }
  });

  it("a refused join reads the connect text and the error", async () => {
    voiceEnv.voiceJoin = async () => {
      throw { message: "voice server unavailable" };
    };
    await join(VOICE);
    expect(voice.get()).toMatchObject({
      room: null,
      connecting: false,
      error: "음성 채널에 연결할 수 없습니다. voice server unavailable",
    });
  });

  it("waits for admission, reads the request every 1.2 seconds and joins with its id", async () => {
    setup({ mod: { voice_approval: true } });
    routes[`POST ${admission}`] = [{ id: REQ, status: "pending" }];
    routes[`GET ${requestPath}`] = [{ status: "pending" }, { status: "approved" }];
    routes[`POST ${joinPath}`] = [grant];
    const done = join(VOICE);
    await vi.advanceTimersByTimeAsync(0);
    expect(voice.get()).toMatchObject({ waiting: true, connecting: true });
    await vi.advanceTimersByTimeAsync(1199);
    expect(sent.filter((s) => s.method === "GET")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent.filter((s) => s.method === "GET")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1200);
    await done;
    expect(sent.at(-1)).toMatchObject({ method: "POST", path: joinPath, query: { request_id: REQ } });
    expect(sent.at(-1)!.body).toBeUndefined();
    expect(voice.get()).toMatchObject({ waiting: false, connecting: false, channelId: VOICE });
    expect(rooms).toHaveLength(1);
  });

  it("an admission answer without an id means no approval is needed", async () => {
    setup({ mod: { voice_approval: true } });
    routes[`POST ${admission}`] = [{}];
    await join(VOICE);
    expect(sent.map((s) => s.method)).toEqual(["POST", "voice_join"]);
    expect(voice.get().room).not.toBeNull();
  });

  it.each([
    ["denied", "방 관리자가 입장 요청을 거절했습니다."],
    ["expired", "입장 요청이 만료되었거나 방 설정이 변경되었습니다. 다시 참여해 주세요."],
  ])("a request that ends %s fails with its text and connects nowhere", async (status, text) => {
    setup({ mod: { voice_approval: true } });
    routes[`POST ${admission}`] = [{ id: REQ, status: "pending" }];
    routes[`GET ${requestPath}`] = [{ status }];
    routes[`DELETE ${requestPath}`] = [null];
    const done = join(VOICE);
    await vi.advanceTimersByTimeAsync(1200);
    await done;
    expect(voice.get().error).toBe("음성 채널에 연결할 수 없습니다. " + text);
    expect(rooms).toEqual([]);
    expect(sent.some((s) => s.path === joinPath)).toBe(false);
  });

  it("leaving while waiting withdraws the request at once and stops polling", async () => {
    setup({ mod: { voice_approval: true } });
    routes[`POST ${admission}`] = [{ id: REQ, status: "pending" }];
    routes[`GET ${requestPath}`] = [{ status: "approved" }];
    routes[`DELETE ${requestPath}`] = [null];
    const done = join(VOICE);
    await vi.advanceTimersByTimeAsync(0);
    await leave();
    expect(sent.at(-1)).toMatchObject({ method: "DELETE", path: requestPath });
    await vi.advanceTimersByTimeAsync(5000);
    await done;
    expect(sent.filter((s) => s.method === "GET" || s.path === joinPath)).toEqual([]);
    expect(voice.get()).toMatchObject({ channelId: null, waiting: false, connecting: false, error: null });
  });

  it("a newer join supersedes one waiting for admission: its request is withdrawn", async () => {
    setup({ mod: { voice_approval: true } });
    routes[`POST ${admission}`] = [{ id: REQ, status: "pending" }];
    routes[`GET ${requestPath}`] = [{ status: "approved" }];
    routes[`DELETE ${requestPath}`] = [null];
    const first = join(VOICE);
    await vi.advanceTimersByTimeAsync(0);
    await join(OTHER);
    await vi.advanceTimersByTimeAsync(3000);
    await first;
    expect(sent.filter((s) => s.method === "DELETE").map((s) => s.path)).toEqual([requestPath]);
    expect(sent.some((s) => s.path === joinPath)).toBe(false);
    expect(voice.get()).toMatchObject({ channelId: OTHER, error: null });
    expect(rooms).toHaveLength(1);
  });

  it("a join that connects after being superseded leaves its room", async () => {
    let release!: () => void;
    nextRoom = () => {
      const r = new FakeRoom();
      r.connect = async () => new Promise<void>((ok) => (release = ok));
      return r;
    };
    const first = join(VOICE);
    await vi.advanceTimersByTimeAsync(0);
    nextRoom = () => new FakeRoom();
    const second = join(OTHER);
    release();
    await Promise.all([first, second]);
    expect(rooms[0]!.calls).toContain("leave");
    expect(voice.get()).toMatchObject({ channelId: OTHER });
    expect(voice.get().room).toBe(rooms[1]);
  });

  it("joining the channel already joined does nothing", async () => {
    await join(VOICE);
    await join(VOICE);
    expect(sent).toHaveLength(1);
  });
});

describe("the right to join", () => {
  const ADMINISTRATOR = 1;
  const NO_CONNECT = ALL - 2 ** 20;
  it.each([
    ["holds it in the channel", ALL - ADMINISTRATOR, ALL, true],
    ["lacks it in the channel", ALL - ADMINISTRATOR, NO_CONNECT, false],
    ["is an administrator, whom no channel setting binds", ADMINISTRATOR, NO_CONNECT, true],
    ["holds every workspace permission below bit 32, the administrator's among them", 4294967295, 261120, true],
  ])("a user who %s: may join as the table says", (_n, mine, inChannel, want) => {
    setup({ perms: inChannel, me: mine });
    expect(canConnect(workspace.get().channels[VOICE])).toBe(want);
  });
});

describe("the microphone on entering", () => {
  it.each([
    { others: 8, large: true, mic: true, notice: null },
    { others: 9, large: true, mic: false, notice: "참가자가 많아 마이크를 끄고 입장했습니다. 발언할 때 켜 주세요." },
    { others: 9, large: false, mic: true, notice: null },
  ])(
    "with $others others and muteLargeRooms $large the microphone is on: $mic",
    async ({ others, large, mic, notice }) => {
      await setMedia({ muteLargeRooms: large });
      nextRoom = () => new FakeRoom(peers(others));
      await join(VOICE);
      expect(voice.get().media.mic).toBe(mic);
      expect(voice.get().notice).toBe(notice);
    },
  );

  it.each([
    [
      "the room forbids publishing it",
      () => ({ publish: false }),
      "마이크를 켜려면 방장이나 관리자에게 승인을 요청하세요.",
    ],
    [
      "the join's answer says the room mutes on join",
      () => ({ muteOnJoin: true }),
      "방 설정에 따라 마이크를 끄고 입장했습니다. 발언할 때 켜 주세요.",
    ],
    ["the user may not speak", () => ({ perms: NO_SPEAK }), null],
    ["the microphone is blocked", () => ({ mod: { blocks: { [ME]: { mic: true } } } }), null],
  ])("stays off when %s", async (_, opts, notice) => {
    const o = opts() as { publish?: boolean; perms?: number; mod?: Partial<ChannelModeration>; muteOnJoin?: boolean };
    setup({ perms: o.perms, mod: o.mod });
    if (o.muteOnJoin) grant = { ...grant, mute_on_join: true };
    nextRoom = () => new FakeRoom([], o.publish ?? true);
    await join(VOICE);
    expect(voice.get().room).not.toBeNull();
    expect(rooms[0]!.calls).not.toContain("mic true");
    expect(voice.get().notice).toBe(notice);
  });

  it("nothing is turned on while deafened", async () => {
    await toggleDeafen();
    await join(VOICE);
    expect(rooms[0]!.calls).not.toContain("mic true");
  });
});

describe("in the room", () => {
  it("refuses the microphone when blocked or unapproved, with the reason", async () => {
    await join(VOICE);
    await toggleMic();
    expect(voice.get().media.mic).toBe(false);
    workspace.set({ channelMod: { [VOICE]: { channel_id: VOICE, blocks: { [ME]: { mic: true } } } } });
    await toggleMic();
    expect(voice.get()).toMatchObject({ media: { mic: false }, notice: "관리자가 마이크를 껐습니다" });
    workspace.set({ channelMod: {} });
    rooms[0]!.publishMic = false;
    await toggleMic();
    expect(voice.get()).toMatchObject({ media: { mic: false }, notice: "마이크 켜기 승인이 필요합니다." });
  });

  it("deafening silences everyone and the microphone, undeafening restores both", async () => {
    const a = peer(1);
    nextRoom = () => new FakeRoom([a]);
    await join(VOICE);
    setPeerVolume(a.identity, 1.5);
    expect(rooms[0]!.volumes[a.identity]).toBe(1.5);
    await toggleDeafen();
    expect(rooms[0]!.volumes[a.identity]).toBe(0);
    expect(voice.get().media.mic).toBe(false);
    await toggleDeafen();
    expect(rooms[0]!.volumes[a.identity]).toBe(1.5);
    expect(voice.get().media.mic).toBe(true);
  });

  it("undeafening leaves the microphone off when it was off, and turning it on undeafens", async () => {
    await join(VOICE);
    await toggleMic();
    await toggleDeafen();
    await toggleDeafen();
    expect(voice.get().media.mic).toBe(false);
    await toggleDeafen();
    await toggleMic();
    expect(voice.get()).toMatchObject({ deafened: false, media: { mic: true } });
  });

  it("removal by the server leaves with its notice; a device switch reaches the live room", async () => {
    await join(VOICE);
    await setMedia({ audioinput: "mic-2" });
    expect(rooms[0]!.calls).toContain("device audioinput mic-2");
    expect(JSON.parse(localStorage.getItem(PREFS_KEY)!)).toMatchObject({ audioinput: "mic-2", muteLargeRooms: true });
    rooms[0]!.emit({ kind: "reconnecting" });
    expect(voice.get().reconnecting).toBe(true);
    rooms[0]!.emit({ kind: "reconnected" });
    expect(voice.get().reconnecting).toBe(false);
    // a device that fails in the room is shown, and the room stays
    rooms[0]!.emit({ kind: "deviceError", message: "스피커 장치를 찾을 수 없습니다." });
    expect(voice.get()).toMatchObject({ channelId: VOICE, notice: "스피커 장치를 찾을 수 없습니다." });
    rooms[0]!.emit({ kind: "removed" });
    await vi.advanceTimersByTimeAsync(0);
    expect(voice.get()).toMatchObject({
      room: null,
      channelId: null,
      notice: "관리자가 음성 채널에서 나를 내보냈습니다.",
    });
    expect(rooms[0]!.calls).toContain("leave");
    await vi.advanceTimersByTimeAsync(6000);
    expect(voice.get().notice).toBeNull();
  });

  it("a move for the current channel joins the new one; a move elsewhere changes nothing", async () => {
    await join(VOICE);
    await movedTo({ from_channel_id: OTHER, channel_id: VOICE });
    expect(rooms).toHaveLength(1);
    await movedTo({ from_channel_id: VOICE, channel_id: OTHER, moved_by: "nobody" });
    expect(voice.get().channelId).toBe(OTHER);
    expect(voice.get().notice).toBe("관리자님이 나를 '작은 방' 채널로 옮겼습니다");
    expect(rooms[0]!.calls).toContain("leave");
  });
});

describe("the microphone request", () => {
  const micPath = `/channels/${VOICE}/voice/mic`;
  const reqPath = `${micPath}/${REQ}`;

  it.each([
    ["approved", "승인되었습니다. 직접 마이크를 켜 주세요."],
    ["denied", "관리자가 마이크 요청을 거절했습니다."],
    ["gone", "마이크 요청이 만료되었거나 설정이 변경되었습니다."],
  ])("is read every 1.5 seconds until it ends %s", async (status, text) => {
    nextRoom = () => new FakeRoom([], false);
    await join(VOICE);
    routes[`POST ${micPath}`] = [{ id: REQ, status: "pending" }];
    routes[`GET ${reqPath}`] = [{ status: "pending" }, { status }];
    sent = [];
    const done = requestMic();
    await vi.advanceTimersByTimeAsync(0);
    expect(voice.get().micRequest).toBe(reqPath);
    await vi.advanceTimersByTimeAsync(1499);
    expect(sent.map((x) => x.method)).toEqual(["POST"]);
    await vi.advanceTimersByTimeAsync(1501);
    await done;
    expect(sent.map((x) => `${x.method} ${x.path}`)).toEqual([`POST ${micPath}`, `GET ${reqPath}`, `GET ${reqPath}`]);
    expect(voice.get()).toMatchObject({ micRequest: null, notice: text });
  });

  it("pressing again while pending DELETEs it and stops reading", async () => {
    await join(VOICE);
    routes[`POST ${micPath}`] = [{ id: REQ, status: "pending" }];
    routes[`GET ${reqPath}`] = [{ status: "approved" }];
    routes[`DELETE ${reqPath}`] = [null];
    sent = [];
    const done = requestMic();
    await vi.advanceTimersByTimeAsync(0);
    await requestMic();
    await vi.advanceTimersByTimeAsync(5000);
    await done;
    expect(sent.map((x) => `${x.method} ${x.path}`)).toEqual([`POST ${micPath}`, `DELETE ${reqPath}`]);
    expect(voice.get()).toMatchObject({ micRequest: null, notice: "마이크 요청을 취소했습니다." });
  });
});

describe("sounds", () => {
  it("joining and leaving sound; switching rooms plays no leave sound in between", async () => {
    await join(VOICE);
    await join(OTHER);
    await leave();
    expect(sounds).toEqual(["join", "join", "leave"]);
  });

  it("peer sounds are 250 ms apart, and silent while deafened, reconnecting or 2 s after it", async () => {
    const [a, b] = [peer(1).identity, peer(2).identity];
    await join(VOICE);
    const r = rooms[0]!;
    const step = async (ms: number, ids: string[]) => {
      await vi.advanceTimersByTimeAsync(ms);
      r.arrive(ids);
    };
    await step(0, [a]);
    await step(100, [a, b]);
    await step(150, [a]);
    expect(sounds).toEqual(["join", "peerJoin", "peerLeave"]);
    await toggleDeafen();
    await step(300, [a, b]);
    await toggleDeafen();
    r.emit({ kind: "reconnecting" });
    await step(300, [a]);
    r.emit({ kind: "reconnected" });
    await step(1999, [a, b]);
    await step(1, [a]);
    expect(sounds).toEqual(["join", "peerJoin", "peerLeave", "peerLeave"]);
  });
});

describe("per-person settings", () => {
  it("stores 150 % as 1.5 and removes the entry at 100 % unmuted", async () => {
    const id = peer(1).identity;
    setPeerVolume(id, 1.5);
    expect(JSON.parse(localStorage.getItem(PEERS_KEY)!)).toEqual({ [id]: { volume: 1.5, muted: false } });
    togglePeerMute(id);
    setPeerVolume(id, 1);
    expect(JSON.parse(localStorage.getItem(PEERS_KEY)!)).toEqual({ [id]: { volume: 1, muted: true } });
    togglePeerMute(id);
    expect(JSON.parse(localStorage.getItem(PEERS_KEY)!)).toEqual({});
    setPeerVolume(id, 7);
    expect(voice.get().peers[id]!.volume).toBe(2);
  });

  it("keeps each channel's own order of participants, at most 200, and drops it on reset", () => {
    const ids = peers(3).map((p) => p.identity);
    setOrder(VOICE, [ids[2]!, ids[0]!, ids[2]!]);
    setOrder(OTHER, ids);
    const stored = () => JSON.parse(localStorage.getItem(ORDER_KEY) ?? "null") as Record<string, string[]>;
    expect(stored()).toEqual({ [VOICE]: [ids[2], ids[0]], [OTHER]: ids });
    resetOrder(VOICE);
    expect(stored()).toEqual({ [OTHER]: ids });
    expect(voice.get().order).toEqual({ [OTHER]: ids });
    setOrder(
      VOICE,
      peers(250).map((p) => p.identity),
    );
    expect(stored()[VOICE]).toHaveLength(200);
    // a broken store reads as no order at all
    localStorage.setItem(ORDER_KEY, "{not json");
    setOrder(OTHER, [ids[1]!]);
    expect(stored()).toEqual({ [OTHER]: [ids[1]] });
  });

  it.each([
    ["down onto the next", "b", "c", ["a", "c", "b", "d"]],
    ["up onto the first", "d", "a", ["d", "a", "b", "c"]],
    ["to the end", "a", null, ["b", "c", "d", "a"]],
    ["onto itself", "b", "b", ["a", "b", "c", "d"]],
    ["onto someone gone", "b", "x", ["a", "b", "c", "d"]],
  ])("dropping a person %s", (_, moved, onto, order) => {
    expect(reordered(["a", "b", "c", "d"], moved, onto)).toEqual(order);
  });

  it.each([
    [{ name: "NotAllowedError" }, "마이크 권한이 거부되었습니다. 시스템 설정 > 개인정보 보호에서 허용해 주세요."],
    [{ name: "NotFoundError" }, "마이크 장치를 찾을 수 없습니다."],
    [new Error("busy"), "마이크를 켤 수 없습니다: busy"],
  ])("a device failure %o reads %s", (e, text) => {
    expect(deviceError("마이크", e)).toBe(text);
  });
});
