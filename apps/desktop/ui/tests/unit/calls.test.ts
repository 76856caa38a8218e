import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { blockedStore, initialWorkspace, workspace } from "../../src/store/workspace";
import { FakeRoom } from "./media-room";
import { environmentManager } from "@tanstack/react-query";
import { checked } from "../../src/data/query";

// the cache's polls run as they do in the window, which node would otherwise be taken for a server
environmentManager.setIsServer(() => false);
import { resetVoice, voice, voiceEnv } from "../../src/voice/store";
import {
  acceptCall,
  calls,
  cancelCall,
  declineCall,
  inDndSchedule,
  onInvite,
  resetCalls,
  startCall,
  wireCalls,
} from "../../src/voice/calls/calls";

const ME = "00000000-0000-4000-8000-000000000001";
const PEER = "00000000-0000-4000-8000-000000000002";
const DM = "10000000-0000-4000-8000-000000000009";
const CALL = "40000000-0000-4000-8000-000000000001";
const callPath = `/channels/${DM}/voice/calls/${CALL}`;

const invite = (status: string, caller = PEER, callee = ME) => ({
  id: CALL,
  channel_id: DM,
  caller_id: caller,
  callee_id: callee,
  status,
});

let sent: { method: string; path: string; body: unknown; query: unknown }[];
let answers: Record<string, unknown[]>;
let room: FakeRoom;
let sounds: string[];

beforeEach(async () => {
  vi.useFakeTimers();
  sent = [];
  answers = {};
  room = new FakeRoom();
  sounds = [];
  voiceEnv.play = (name) => void sounds.push(name);
  voiceEnv.request = async (schema, method, p, opts) => {
    const { body, query } = opts ?? {};
    sent.push({ method, path: p, body, query });
    const q = answers[`${method} ${p}`];
    return checked(schema, q && q.length > 1 ? q.shift() : q?.[0]);
  };
  voiceEnv.createRoom = async () => room;
  workspace.replace({
    ...initialWorkspace(),
    phase: "app",
    me: {
      user: { id: ME, username: "me", display_name: "나", is_bot: false },
      permissions: 2 ** 35 - 1,
      invisible: false,
    },
    channels: { [DM]: { id: DM, kind: "dm", name: "", is_private: true, position: 0, membership: {} } },
  });
  blockedStore.replace({ users: {} });
  await resetVoice();
  resetCalls();
  wireCalls();
  sent = [];
});

afterEach(() => {
  resetCalls();
  vi.useRealTimers();
});

function mute() {
  const ch = workspace.get().channels[DM]!;
  workspace.set({ channels: { [DM]: { ...ch, membership: { muted: true } } } });
}

function dnd(profile: Record<string, unknown> = { dnd_until: new Date(Date.now() + 3_600_000).toISOString() }) {
  const user = workspace.get().me!.user;
  workspace.set({
    members: { [ME]: { user, role_ids: [], online: true, is_disabled: false, profile: { away: false, ...profile } } },
  });
}

/** "HH:MM" in UTC, `minutes` from now. */
const utcClock = (minutes: number) => new Date(Date.now() + minutes * 60_000).toISOString().slice(11, 16);
const schedule = (from: number, to: number) => ({
  timezone: "UTC",
  dnd_schedule: { start: utcClock(from), end: utcClock(to) },
});

const deletes = () => sent.filter((s) => s.method === "DELETE");

describe("incoming calls", () => {
  it("a ringing call prompts; declining DELETEs it with decline true", () => {
    onInvite({ d: invite("ringing") });
    expect(calls.get().pending).toMatchObject({ phase: "incoming", invite: { id: CALL } });
    declineCall();
    expect(calls.get().pending).toBeNull();
    expect(deletes()).toEqual([{ method: "DELETE", path: callPath, body: null, query: { decline: true } }]);
  });

  it.each([
    ["the caller is blocked", () => blockedStore.replace({ users: { [PEER]: true } })],
    [
      "another invitation is pending",
      () => onInvite({ ...invite("ringing"), id: "40000000-0000-4000-8000-0000000000ff" }),
    ],
  ])("is declined without a prompt when %s", (_, before) => {
    before();
    onInvite(invite("ringing"));
    expect(calls.get().pending?.invite.id ?? null).not.toBe(CALL);
    expect(deletes().at(-1)).toMatchObject({ path: callPath, query: { decline: true } });
  });

  it.each([
    ["rings every 3 seconds", () => {}, 3],
    ["stays silent in a muted conversation", () => mute(), 0],
    ["stays silent in do-not-disturb", () => dnd(), 0],
    ["stays silent inside the daily do-not-disturb hours", () => dnd(schedule(-60, 60)), 0],
    ["rings outside the daily do-not-disturb hours", () => dnd(schedule(60, 120)), 3],
  ])("an incoming call %s while the prompt is open", async (_, before, rings) => {
    before();
    onInvite(invite("ringing"));
    await vi.advanceTimersByTimeAsync(6000);
    declineCall();
    await vi.advanceTimersByTimeAsync(6000);
    expect(sounds.filter((x) => x === "peerJoin")).toHaveLength(rings);
  });

  it.each([
    ["23:30", { start: "22:00", end: "08:00" }, true],
    ["07:59", { start: "22:00", end: "08:00" }, true],
    ["08:00", { start: "22:00", end: "08:00" }, false],
    ["12:00", { start: "09:00", end: "18:00" }, true],
    ["18:00", { start: "09:00", end: "18:00" }, false],
    ["12:00", { start: "09:00", end: "09:00" }, false],
    ["12:00", { start: "9시", end: "18:00" }, false],
    ["12:00", null, false],
  ])("at %s UTC the schedule %o holds: %s", (at, sch, inside) => {
    expect(inDndSchedule(sch, new Date(`2026-12-31T${at}:00Z`), "UTC")).toBe(inside);
  });

  it("reads the schedule in the profile's time zone", () => {
    // 23:30 UTC is 08:30 the next morning in Seoul, past the end of 22:00–08:00
    const sch = { start: "22:00", end: "08:00" };
    expect(inDndSchedule(sch, new Date("2026-12-31T23:30:00Z"), "Asia/Seoul")).toBe(false);
    expect(inDndSchedule(sch, new Date("2026-12-31T13:30:00Z"), "Asia/Seoul")).toBe(true);
  });

  it("ignores calls for someone else and records without an id", () => {
    onInvite(invite("ringing", PEER, PEER));
    onInvite({ channel_id: DM, status: "ringing" });
    expect(calls.get().pending).toBeNull();
    expect(sent).toEqual([]);
  });

  it("is read every 2.5 seconds and dropped after 60 seconds", async () => {
    answers[`GET ${callPath}`] = [{ d: invite("ringing") }];
    onInvite(invite("ringing"));
    await vi.advanceTimersByTimeAsync(2499);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent.map((s) => `${s.method} ${s.path}`)).toEqual([`GET ${callPath}`]);
    await vi.advanceTimersByTimeAsync(60_000 - 2500);
    expect(calls.get().pending).toBeNull();
    expect(deletes()).toEqual([]);
    const reads = sent.length;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(sent).toHaveLength(reads);
  });

  it("accepting PUTs the call and joins its room with the call id", async () => {
    answers[`POST /channels/${DM}/voice/join`] = [{ url: "wss://media.example.test", token: "t" }];
    onInvite(invite("ringing"));
    await acceptCall();
    expect(sent.map((s) => `${s.method} ${s.path}`)).toEqual([`PUT ${callPath}`, `POST /channels/${DM}/voice/join`]);
    expect(sent[1]).toMatchObject({ body: undefined, query: { call_id: CALL } });
    expect(voice.get()).toMatchObject({ channelId: DM, callId: CALL });
    expect(workspace.get().activeId).toBe(DM);
  });

  it.each([
    [
      "its event",
      async () => {
        onInvite(invite("accepted"));
        await Promise.resolve();
      },
    ],
    ["the prompt's read", () => vi.advanceTimersByTimeAsync(2500)],
  ])("an accept whose answer comes after %s still joins the call", async (_n, arrive) => {
    answers[`POST /channels/${DM}/voice/join`] = [{ url: "wss://media.example.test", token: "t" }];
    answers[`GET ${callPath}`] = [{ d: invite("accepted") }];
    let answer = () => {};
    const put = voiceEnv.request;
    voiceEnv.request = (schema, method, p, opts) =>
      method === "PUT"
        ? new Promise((resolve) => (answer = () => resolve(put(schema, method, p, opts))))
        : put(schema, method, p, opts);
    onInvite(invite("ringing"));
    const accepting = acceptCall();
    await arrive();
    answer();
    await accepting;
    expect(voice.get()).toMatchObject({ channelId: DM, callId: CALL });
    expect(calls.get().pending).toBeNull();
    expect(deletes()).toEqual([]);
  });
});

describe("outgoing calls", () => {
  it("POSTs the call; cancelling DELETEs it without decline", async () => {
    answers[`POST /channels/${DM}/voice/calls`] = [{ d: invite("ringing", ME, PEER) }];
    await startCall(DM);
    expect(calls.get().pending).toMatchObject({ phase: "outgoing" });
    cancelCall();
    expect(deletes()).toEqual([{ method: "DELETE", path: callPath, body: null, query: undefined }]);
  });

  it("is cancelled after 60 seconds without an answer", async () => {
    answers[`POST /channels/${DM}/voice/calls`] = [{ d: invite("ringing", ME, PEER) }];
    answers[`GET ${callPath}`] = [{ d: invite("ringing", ME, PEER) }];
    await startCall(DM);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(deletes()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(deletes()).toHaveLength(1);
    expect(voice.get().notice).toBe("상대방이 응답하지 않았습니다.");
  });

  it.each([
    ["declined", "상대방이 통화를 거절했습니다."],
    ["ended", "통화 요청이 종료되었습니다."],
  ])("a call %s on the other side tells the caller", async (status, text) => {
    answers[`POST /channels/${DM}/voice/calls`] = [{ d: invite("ringing", ME, PEER) }];
    answers[`GET ${callPath}`] = [{ d: invite(status, ME, PEER) }];
    await startCall(DM);
    await vi.advanceTimersByTimeAsync(2500);
    expect(calls.get().pending).toBeNull();
    expect(voice.get().notice).toBe(text);
  });
});

describe("a joined call", () => {
  async function joined() {
    answers[`POST /channels/${DM}/voice/calls`] = [{ d: invite("ringing", ME, PEER) }];
    answers[`GET ${callPath}`] = [{ d: invite("accepted", ME, PEER) }];
    answers[`POST /channels/${DM}/voice/join`] = [{ url: "wss://media.example.test", token: "t" }];
    await startCall(DM);
    await vi.advanceTimersByTimeAsync(2500);
    expect(voice.get()).toMatchObject({ callId: CALL });
    sent = [];
  }

  it("ends after 35 seconds when the other person never came, and DELETEs the call", async () => {
    await joined();
    await vi.advanceTimersByTimeAsync(34_999);
    expect(voice.get().room).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(voice.get()).toMatchObject({ room: null, notice: "상대방과 연결되지 않아 통화를 종료했습니다." });
    expect(deletes().map((s) => s.path)).toEqual([callPath]);
  });

  it("leaves 1 second after the other person left, unless they came back", async () => {
    await joined();
    room.arrive([PEER]);
    await vi.advanceTimersByTimeAsync(40_000);
    expect(voice.get().room).not.toBeNull();
    room.arrive([]);
    await vi.advanceTimersByTimeAsync(500);
    room.arrive([PEER]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(voice.get().room).not.toBeNull();
    room.arrive([]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(voice.get().room).toBeNull();
    expect(room.calls).toContain("leave");
  });

  it("an incoming call while in the room is declined at once", async () => {
    await joined();
    onInvite({ ...invite("ringing"), id: "40000000-0000-4000-8000-000000000002" });
    expect(calls.get().pending).toBeNull();
    expect(deletes()[0]).toMatchObject({ query: { decline: true } });
  });
});
