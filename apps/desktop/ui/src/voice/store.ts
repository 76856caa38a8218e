// The voice store: at most one media room at a time, how it is joined (directly, after an
// admission request, or for a call), the microphone, headset and camera, and per-person
// volumes. A newer join or a leave invalidates any join in progress: its result is
// discarded and its admission request withdrawn.
import { array, is, looseObject, optional, record, safeParse, string, unknown } from "valibot";
import { commands } from "../contract/commands";
import { request } from "../data/query";
import {
  askAdmission,
  askMicrophone,
  endCall,
  GrantAnswer,
  joinRoom,
  waitingPath,
  requestState,
  watchRecord,
  withdrawRequest,
  type Grant,
  type QueueKind,
} from "../data/voice";
import { errorCode, errorText } from "../contract/errors";
import { has } from "../model/permissions";
import type { Channel, ChannelModeration, Uuid } from "../model/types";
import { createStore } from "../store/store";
import { permissionsIn, select, workspace } from "../store/workspace";
import { createMediaRoom } from "./media";
import type { DeviceKind, MediaEvent, MediaRoom } from "../model/media";
import {
  clampVolume,
  readOrders,
  readPeers,
  readPrefs,
  writeOrder,
  writePeer,
  writePrefs,
  type MediaPrefs,
  type Orders,
  type PeerSetting,
} from "./prefs";
import { audioContext, peerSoundAllowed, playSound, type SoundName } from "./sounds";
import { V } from "./texts";

export type { Grant } from "../data/voice";

export interface VoiceState {
  room: MediaRoom | null;
  channelId: Uuid | null;
  callId: Uuid | null;
  connecting: boolean;
  waiting: boolean;
  reconnecting: boolean;
  error: string | null;
  notice: string | null;
  /** Bumped on every change of the room, so views redraw. */
  version: number;
  speaking: string[];
  /** The others in the room whose microphone is off, as the room last reported them. */
  micsOff: Uuid[];
  /** The microphone request: "sending", the pending request's path, or null. */
  micRequest: string | null;
  peers: Record<Uuid, PeerSetting>;
  deafened: boolean;
  media: { mic: boolean; camera: boolean; screen: boolean };
  prefs: MediaPrefs;
  /** The user's own order of each channel's participants. */
  order: Orders;
}

function initialVoice(): VoiceState {
  return {
    ...idle(),
    error: null,
    notice: null,
    version: 0,
    peers: readPeers(),
    deafened: false,
    prefs: readPrefs(),
    order: readOrders(),
  };
}

export const voice = createStore<VoiceState>(initialVoice());

/** What the store reaches outside itself; tests replace these. */
export const voiceEnv = {
  request,
  voiceJoin: (channelId: Uuid): Promise<unknown> => commands.voice_join({ channelId }),
  createRoom: createMediaRoom,
  play: (name: SoundName) => void playSound(name, audioContext()).catch(() => {}),
  now: () => Date.now(),
};

export const ADMISSION_POLL_MS = 1200;
export const MIC_POLL_MS = 1500;
export const NOTICE_MS = 6000;
export const LARGE_ROOM = 10;

class Superseded extends Error {}

let generation = 0;
/** The admission request of the join in progress, withdrawn when that join ends unused. */
let admission: { gen: number; channelId: Uuid; id: string } | null = null;
let wasMicOn = false;
let stopRoomEvents: (() => void) | null = null;
let noticeTimer: ReturnType<typeof setTimeout> | null = null;
/** Who else was in the room at the last change, and the peer sounds' memory. */
let present = new Set<string>();
let lastPeerSound: number | null = null;
let reconnectedAt: number | null = null;

export function setNotice(text: string | null): void {
  if (noticeTimer) clearTimeout(noticeTimer);
  noticeTimer = text ? setTimeout(() => voice.set({ notice: null }), NOTICE_MS) : null;
  voice.set({ notice: text });
}

function channelOf(id: Uuid | null): Channel | undefined {
  return id ? workspace.get().channels[id] : undefined;
}

function moderationOf(id: Uuid | null): ChannelModeration | undefined {
  return id ? workspace.get().channelMod[id] : undefined;
}

const myId = () => workspace.get().me?.user.id ?? null;

export interface Blocks {
  mic: boolean;
  camera: boolean;
}

const BlockEntry = looseObject({ user_id: optional(unknown()), mic: optional(unknown()), camera: optional(unknown()) });
const BlockList = array(unknown());
const BlockMap = record(string(), unknown());

/** The channel's blocks for one person, from its moderation record (a map or a list). */
export function blocksOf(mod: ChannelModeration | undefined, userId: Uuid | null): Blocks {
  const all = mod?.blocks;
  const entry = !userId
    ? undefined
    : is(BlockList, all)
      ? all.find((e) => is(BlockEntry, e) && e.user_id === userId)
      : is(BlockMap, all)
        ? all[userId]
        : undefined;
  const b = is(BlockEntry, entry) ? entry : undefined;
  return { mic: b?.mic === true, camera: b?.camera === true };
}

export function blockText(b: Blocks): string | null {
  return b.mic && b.camera ? V.bothBlocked : b.mic ? V.micBlocked : b.camera ? V.cameraBlocked : null;
}

/** The room address must be encrypted, except on this machine. */
export function checkRoomUrl(url: string): void {
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    throw new Error(V.needWss);
  }
  if (u.protocol === "wss:") return;
  if (u.protocol === "ws:" && ["localhost", "127.0.0.1", "[::1]"].includes(u.hostname)) return;
  throw new Error(V.needWss);
}

/** The grant of the native join, read as the server's join answer is. */
function toGrant(answer: unknown): Grant {
  const grant = safeParse(GrantAnswer, answer);
  if (!grant.success) throw new Error(V.noRoomAddress);
  return grant.output;
}

/** The requests being watched until someone decides them, each stopped by its function. */
const watches: Partial<Record<QueueKind, () => void>> = {};

const stopWatch = (kind: QueueKind) => watches[kind]?.();

/**
 * The status the request at `at` ends with once it is no longer pending, read again every `ms`;
 * null when the watch was stopped first.
 */
function decided(kind: QueueKind, channelId: Uuid, requestId: string, ms: number): Promise<string | null> {
  stopWatch(kind);
  return new Promise((resolve, reject) => {
    const end = () => {
      stop();
      if (watches[kind] === cancel) watches[kind] = undefined;
    };
    const cancel = () => {
      end();
      resolve(null);
    };
    const read = () => requestState(voiceEnv, kind, channelId, requestId);
    const stop = watchRecord(["voice", kind, channelId, requestId], read, {
      first: { status: "pending" },
      ms,
      seen: (a) => {
        if (a.status === "pending") return;
        end();
        resolve(a.status ?? "");
      },
      failed: (e) => {
        end();
        reject(e);
      },
    });
    watches[kind] = cancel;
  });
}

function withdraw(gen: number | null): void {
  if (!admission || (gen !== null && admission.gen !== gen)) return;
  const { channelId, id } = admission;
  admission = null;
  withdrawRequest(voiceEnv, "entry", channelId, id).catch(() => {});
}

async function obtainRoom(ch: Channel, callId: Uuid | null, gen: number): Promise<Grant> {
  const check = () => {
    if (gen !== generation) throw new Superseded();
  };
  if (callId) return joinRoom(voiceEnv, ch.id, { call_id: callId });
  if (ch.kind === "dm" || moderationOf(ch.id)?.voice_approval !== true) return toGrant(await voiceEnv.voiceJoin(ch.id));
  const req = await askAdmission(voiceEnv, ch.id);
  check();
  if (req.id === undefined) return toGrant(await voiceEnv.voiceJoin(ch.id));
  admission = { gen, channelId: ch.id, id: req.id };
  let status = req.status;
  if (status === "pending") {
    voice.set({ waiting: true });
    status = (await decided("entry", ch.id, req.id, ADMISSION_POLL_MS)) ?? undefined;
    check();
  }
  if (status === "denied") throw new Error(V.denied);
  if (status !== "approved") throw new Error(V.expired);
  voice.set({ waiting: false });
  return joinRoom(voiceEnv, ch.id, { request_id: req.id });
}

/** Joins a channel's room (for a call with its id); ignored when already in or joining it. */
export async function join(channelId: Uuid, callId: Uuid | null = null): Promise<void> {
  const s = voice.get();
  if (s.channelId === channelId && (s.room || s.connecting)) return;
  const ch = channelOf(channelId);
  if (!ch) return;
  if (s.room || s.connecting) await leave(null, true);
  const gen = ++generation;
  voice.set({ channelId, callId, connecting: true, waiting: false, error: null, reconnecting: false });
  let room: MediaRoom | null = null;
  let grant: Grant;
  try {
    grant = await obtainRoom(ch, callId, gen);
    if (gen !== generation) throw new Superseded();
    checkRoomUrl(grant.url);
    room = await voiceEnv.createRoom();
    await room.connect(grant.url, grant.token, voice.get().prefs);
    if (gen !== generation) throw new Superseded();
  } catch (e) {
    withdraw(gen);
    if (room) void room.leave().catch(() => {});
    if (gen !== generation || e instanceof Superseded) return;
    voice.set({ ...idle(), error: V.cannotConnect + errorText(e) });
    return;
  }
  admission = null;
  present = new Set(room.peers().map((p) => p.identity));
  lastPeerSound = reconnectedAt = null;
  voiceEnv.play("join");
  stopRoomEvents = room.on((e) => onRoomEvent(room, e));
  voice.set((v) => ({ room, connecting: false, waiting: false, micsOff: micsOff(room), version: v.version + 1 }));
  applyVolumes();
  await startMicrophone(room, ch, grant.muteOnJoin);
}

/** After connecting: the microphone goes on unless something says to start muted. */
async function startMicrophone(room: MediaRoom, ch: Channel, muteOnJoin: boolean): Promise<void> {
  const s = voice.get();
  if (s.deafened) return;
  if (!has(permissionsIn(ch), "SPEAK") || blocksOf(moderationOf(ch.id), myId()).mic) return;
  if (!room.canPublishMicrophone()) {
    setNotice(V.askForMic);
    return;
  }
  if (muteOnJoin) {
    setNotice(V.mutedByRoom);
    return;
  }
  if (s.prefs.muteLargeRooms && room.peers().length + 1 >= LARGE_ROOM) {
    setNotice(V.mutedLarge);
    return;
  }
  await setMic(room, true);
}

type RoomSlice = Pick<
  VoiceState,
  | "room"
  | "channelId"
  | "callId"
  | "connecting"
  | "waiting"
  | "reconnecting"
  | "speaking"
  | "micsOff"
  | "media"
  | "micRequest"
>;

function idle(): RoomSlice {
  return {
    room: null,
    channelId: null,
    callId: null,
    connecting: false,
    waiting: false,
    reconnecting: false,
    speaking: [],
    micsOff: [],
    media: { mic: false, camera: false, screen: false },
    micRequest: null,
  };
}

/** Leaves the room or stops the join in progress (withdrawing its admission request). */
export async function leave(notice: string | null = null, quiet = false): Promise<void> {
  generation++;
  stopWatch("entry");
  stopWatch("mic");
  withdraw(null);
  const { room, callId, channelId } = voice.get();
  stopRoomEvents?.();
  stopRoomEvents = null;
  voice.set((v) => ({ ...idle(), version: v.version + 1, error: null }));
  if (notice) setNotice(notice);
  if (callId && channelId) endCall(voiceEnv, { id: callId, channel_id: channelId }).catch(() => {});
  if (room && !quiet) voiceEnv.play("leave");
  if (room) await room.leave().catch(() => {});
}

const micsOff = (room: MediaRoom) => room.peers().flatMap((p) => (p.micOn ? [] : [p.identity]));

function onRoomEvent(room: MediaRoom, e: MediaEvent): void {
  if (voice.get().room !== room) return;
  switch (e.kind) {
    case "peers":
      peerSounds(room);
      applyVolumes();
      voice.set((v) => ({ micsOff: micsOff(room), version: v.version + 1 }));
      break;
    case "speaking":
      voice.set({ speaking: e.identities });
      break;
    case "reconnecting":
      voice.set({ reconnecting: true });
      break;
    case "reconnected":
      reconnectedAt = voiceEnv.now();
      voice.set({ reconnecting: false });
      break;
    case "removed":
      void leave(V.removed);
      break;
    case "disconnected":
      void leave();
      break;
    case "deviceError":
      setNotice(e.message);
      break;
  }
}

/** A sound for someone arriving or leaving, unless thinned out. */
function peerSounds(room: MediaRoom): void {
  const now = new Set(room.peers().map((p) => p.identity));
  const came = [...now].some((id) => !present.has(id));
  const went = [...present].some((id) => !now.has(id));
  present = now;
  if (!came && !went) return;
  const at = voiceEnv.now();
  const { deafened, reconnecting } = voice.get();
  if (!peerSoundAllowed({ deafened, reconnecting, lastAt: lastPeerSound, reconnectedAt }, at)) return;
  lastPeerSound = at;
  voiceEnv.play(came ? "peerJoin" : "peerLeave");
}

/** The device word, then why it failed. */
export function deviceError(word: string, e: unknown): string {
  // the native engine's refusals are whole texts already
  if (errorCode(e) === "media") return errorText(e);
  const name = (e as { name?: unknown } | null)?.name;
  if (name === "NotAllowedError" || name === "SecurityError") return word + V.deniedDevice;
  if (name === "NotFoundError" || name === "OverconstrainedError") return word + V.missingDevice;
  return word + V.failedDevice + errorText(e);
}

async function setMic(room: MediaRoom, on: boolean): Promise<void> {
  try {
    await room.setMicrophone(on);
    voice.set((v) => ({ media: { ...v.media, mic: on } }));
  } catch (e) {
    setNotice(deviceError(V.mic, e));
  }
}

/** Why the microphone may not be turned on now, or null. */
export function micRefusal(): string | null {
  const { room, channelId } = voice.get();
  const block = blocksOf(moderationOf(channelId), myId());
  if (block.mic) return V.micBlocked;
  if (room && !room.canPublishMicrophone()) return V.micApprovalNeeded;
  return null;
}

export async function toggleMic(): Promise<void> {
  const { room, media, deafened } = voice.get();
  if (!room) return;
  if (media.mic) return setMic(room, false);
  const refusal = micRefusal();
  if (refusal) {
    setNotice(refusal);
    return;
  }
  if (deafened) {
    voice.set({ deafened: false });
    applyVolumes();
  }
  await setMic(room, true);
}

/** Deafening silences everyone and the microphone; undeafening restores what is still allowed. */
export async function toggleDeafen(): Promise<void> {
  const { room, deafened, media } = voice.get();
  if (!deafened) {
    wasMicOn = media.mic;
    voice.set({ deafened: true });
    applyVolumes();
    if (room && media.mic) await setMic(room, false);
    return;
  }
  voice.set({ deafened: false });
  applyVolumes();
  if (room && wasMicOn && micRefusal() === null) await setMic(room, true);
  wasMicOn = false;
}

async function toggleVideo(kind: "camera" | "screen", word: string): Promise<void> {
  const { room, media, channelId } = voice.get();
  if (!room) return;
  const on = !media[kind];
  if (on && kind === "camera" && blocksOf(moderationOf(channelId), myId()).camera) {
    setNotice(V.cameraBlocked);
    return;
  }
  try {
    await (kind === "camera" ? room.setCamera(on) : room.setScreen(on));
    voice.set((v) => ({ media: { ...v.media, [kind]: on }, version: v.version + 1 }));
  } catch (e) {
    setNotice(deviceError(word, e));
  }
}

export const toggleCamera = () => toggleVideo("camera", V.camera);
export const toggleScreen = () => toggleVideo("screen", V.screen);

/** The volume one person plays at: 0 while deafened or muted for me, else the stored volume. */
export function playbackVolume(s: Pick<VoiceState, "deafened" | "peers">, userId: string): number {
  const p = s.peers[userId];
  if (s.deafened || p?.muted) return 0;
  return clampVolume(p?.volume ?? 1);
}

function applyVolumes(): void {
  const s = voice.get();
  if (!s.room) return;
  for (const p of s.room.peers()) s.room.setPeerVolume(p.identity, playbackVolume(s, p.identity));
}

function updatePeer(userId: Uuid, change: (p: PeerSetting) => PeerSetting): void {
  const cur = voice.get().peers[userId] ?? { volume: 1, muted: false };
  voice.set({ peers: writePeer(userId, change(cur)) });
  applyVolumes();
}

export const setPeerVolume = (userId: Uuid, volume: number) => updatePeer(userId, (p) => ({ ...p, volume }));
export const togglePeerMute = (userId: Uuid) => updatePeer(userId, (p) => ({ ...p, muted: !p.muted }));
export const resetPeer = (userId: Uuid) => updatePeer(userId, () => ({ volume: 1, muted: false }));

/** Keeps the user's own order of a channel's participants. */
export const setOrder = (channelId: Uuid, ids: readonly Uuid[]) => voice.set({ order: writeOrder(channelId, ids) });
/** Back to the order of arrival. */
export const resetOrder = (channelId: Uuid) => setOrder(channelId, []);

/** The order shown with one person dropped onto another's place (the end for none). */
export function reordered(shown: readonly Uuid[], moved: Uuid, onto: Uuid | null): Uuid[] {
  const from = shown.indexOf(moved);
  const to = onto ? shown.indexOf(onto) : shown.length - 1;
  if (from < 0 || to < 0 || from === to) return [...shown];
  const rest = shown.filter((id) => id !== moved);
  rest.splice(to, 0, moved);
  return rest;
}

const DEVICE_WORD: Record<DeviceKind, string> = { audioinput: V.mic, audiooutput: V.speaker, videoinput: V.camera };

const CAPTURE_KEYS = ["noiseSuppression", "echoCancellation", "autoGainControl"] as const;

/** Stores the media settings and applies them to a live room at once: devices and capture. */
export async function setMedia(change: Partial<MediaPrefs>): Promise<void> {
  const prefs = { ...voice.get().prefs, ...change };
  writePrefs(prefs);
  voice.set({ prefs });
  const room = voice.get().room;
  if (!room) return;
  if (CAPTURE_KEYS.some((k) => change[k] !== undefined))
    await room.setCapture(prefs).catch((e: unknown) => setNotice(deviceError(V.mic, e)));
  for (const kind of Object.keys(DEVICE_WORD) as DeviceKind[]) {
    const id = change[kind];
    if (id === undefined) continue;
    try {
      await room.switchDevice(kind, id);
    } catch (e) {
      setNotice(deviceError(DEVICE_WORD[kind], e));
    }
  }
}

/** A "voice_move" for the current channel: follow the user into the new one. */
export async function movedTo(d: {
  from_channel_id?: unknown;
  channel_id?: unknown;
  moved_by?: unknown;
}): Promise<void> {
  const from = voice.get().channelId;
  if (!from || d.from_channel_id !== from || typeof d.channel_id !== "string" || d.channel_id === from) return;
  const ws = workspace.get();
  const target = ws.channels[d.channel_id];
  const mover = typeof d.moved_by === "string" ? ws.members[d.moved_by]?.user.display_name : undefined;
  if (ws.view.kind === "channel" && ws.activeId === from && target) select(d.channel_id);
  await join(d.channel_id);
  setNotice(V.movedMe(mover || V.mover, target?.name || V.otherChannel));
}

/** Sign-out: leave the room, then forget everything but the device's own settings. */
export async function resetVoice(): Promise<void> {
  await leave();
  if (noticeTimer) clearTimeout(noticeTimer);
  noticeTimer = null;
  voice.replace(initialVoice());
}

/** The microphone request still pending, withdrawn when the user takes it back. */
let micAsked: { channelId: Uuid; id: string } | null = null;

const MIC_ENDS: Record<string, string> = { approved: V.micApproved, denied: V.micDenied };

/** Asks a moderator to allow the microphone, or withdraws the request still pending. */
export async function requestMic(): Promise<void> {
  const { channelId, micRequest, room } = voice.get();
  if (!channelId || !room || micRequest === "sending") return;
  if (micRequest) {
    stopWatch("mic");
    voice.set({ micRequest: null });
    if (micAsked) withdrawRequest(voiceEnv, "mic", micAsked.channelId, micAsked.id).catch(() => {});
    micAsked = null;
    setNotice(V.micCancelled);
    return;
  }
  voice.set({ micRequest: "sending" });
  let at: string | null = null;
  const current = () => voice.get().room === room && voice.get().micRequest === at;
  try {
    const r = await askMicrophone(voiceEnv, channelId);
    if (voice.get().room !== room) return;
    if (r.id === undefined) throw new Error(V.micExpired);
    at = waitingPath("mic", channelId, r.id);
    micAsked = { channelId, id: r.id };
    voice.set({ micRequest: at });
    let status: string | null = r.status ?? "pending";
    if (status === "pending") status = await decided("mic", channelId, r.id, MIC_POLL_MS);
    if (status === null || !current()) return;
    voice.set({ micRequest: null });
    setNotice(MIC_ENDS[status] ?? V.micExpired);
  } catch (e) {
    if (voice.get().room !== room) return;
    voice.set({ micRequest: null });
    setNotice(errorText(e));
  }
}
