// One-to-one calls in direct messages: placing a call, the prompt on both sides while it
// rings, answering, and ending a call whose other side never came or went away.
import { errorText } from "../../contract/errors";
import * as v from "valibot";
import {
  acceptCallRequest,
  CallRecord,
  callState,
  endCall,
  incomingCalls,
  placeCall,
  watchRecord,
  type Invite,
} from "../../data/voice";
import type { Uuid } from "../../model/types";
import { createStore } from "../../store/store";
import { blockedStore, select, workspace } from "../../store/workspace";
import { join, leave, setNotice, voice, voiceEnv } from "../store";
import { CALLS as C } from "../texts";

export type { Invite } from "../../data/voice";

export type CallPhase = "outgoing" | "incoming" | "answering";

export interface CallState {
  pending: { invite: Invite; phase: CallPhase } | null;
  /** The channel being called while the call is placed. */
  sending: Uuid | null;
}

export const calls = createStore<CallState>({ pending: null, sending: null });

export const CALL_POLL_MS = 2500;
export const RING_LIMIT_MS = 60_000;
export const NO_SHOW_MS = 35_000;
export const GONE_MS = 1000;
export const RING_MS = 3000;

/** A call record as an event or a read brings it (wrapped in "d" or not); null for anything else. */
export function toInvite(raw: unknown): Invite | null {
  const inv = v.safeParse(CallRecord, raw);
  return inv.success ? inv.output : null;
}

const myId = () => workspace.get().me?.user.id ?? null;
const inRoom = () => {
  const v = voice.get();
  return !!v.room || v.connecting;
};

let poll: (() => void) | null = null;
let ring: ReturnType<typeof setInterval> | null = null;

const minutesOf = (hhmm: unknown): number | null => {
  const m = typeof hhmm === "string" ? /^(\d{1,2}):(\d{2})$/.exec(hhmm) : null;
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  return h < 24 && min < 60 ? h * 60 + min : null;
};

/** The minute of the day at `now` in the time zone (this device's when it is unknown). */
function minuteOfDay(now: Date, timeZone: unknown): number {
  try {
    const parts = new Intl.DateTimeFormat("en-GB", {
      timeZone: typeof timeZone === "string" && timeZone ? timeZone : undefined,
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    }).formatToParts(now);
    const part = (t: string) => Number(parts.find((p) => p.type === t)?.value);
    return part("hour") * 60 + part("minute");
  } catch {
    return now.getHours() * 60 + now.getMinutes();
  }
}

/** Whether `now` lies inside the daily do-not-disturb schedule, which may wrap past midnight. */
export function inDndSchedule(schedule: unknown, now: Date, timeZone?: unknown): boolean {
  const sch = schedule as { start?: unknown; end?: unknown } | null | undefined;
  const start = minutesOf(sch?.start);
  const end = minutesOf(sch?.end);
  if (start === null || end === null || start === end) return false;
  const t = minuteOfDay(now, timeZone);
  return start < end ? t >= start && t < end : t >= start || t < end;
}

/** An incoming call rings unless its conversation is muted or the user is in do-not-disturb. */
function mayRing(inv: Invite): boolean {
  const s = workspace.get();
  if (s.channels[inv.channel_id]?.membership?.muted) return false;
  const profile = s.me ? s.members[s.me.user.id]?.profile : undefined;
  const until = Date.parse(profile?.dnd_until ?? "");
  const now = new Date();
  return !(until > now.getTime()) && !inDndSchedule(profile?.dnd_schedule, now, profile?.timezone);
}
let limit: ReturnType<typeof setTimeout> | null = null;

function openPrompt(invite: Invite, phase: CallPhase): void {
  closePrompt();
  calls.set({ pending: { invite, phase } });
  if (phase === "incoming" && mayRing(invite)) {
    voiceEnv.play("peerJoin");
    ring = setInterval(() => voiceEnv.play("peerJoin"), RING_MS);
  }
  poll = watchRecord(["voice", "call", invite.id], () => callState(voiceEnv, invite), {
    first: invite,
    ms: CALL_POLL_MS,
    seen: (inv) => {
      if (inv) onInvite(inv);
    },
  });
  limit = setTimeout(() => {
    const p = calls.get().pending;
    if (p?.invite.id !== invite.id) return;
    if (p.phase === "outgoing") cancelCall(C.noAnswer);
    else closePrompt();
  }, RING_LIMIT_MS);
}

function closePrompt(): void {
  poll?.();
  if (ring) clearInterval(ring);
  if (limit) clearTimeout(limit);
  poll = ring = limit = null;
  if (calls.get().pending) calls.set({ pending: null });
}

function drop(inv: Invite, decline: boolean): void {
  endCall(voiceEnv, inv, decline).catch(() => {});
}

/** Places a call in a one-to-one conversation. */
export async function startCall(channelId: Uuid): Promise<void> {
  const v = voice.get();
  if (inRoom()) {
    if (v.channelId === channelId) select(channelId);
    else setNotice(C.busy);
    return;
  }
  if (calls.get().sending || calls.get().pending) return;
  calls.set({ sending: channelId });
  try {
    const inv = await placeCall(voiceEnv, channelId);
    if (!inv) throw new Error(C.cannotConnect);
    openPrompt(inv, "outgoing");
  } catch (e) {
    setNotice(errorText(e));
  } finally {
    calls.set({ sending: null });
  }
}

/** A call record from an event or a read: a new ringing call, or a change of the pending one. */
export function onInvite(raw: unknown): void {
  const inv = toInvite(raw);
  if (!inv) return;
  if (inv.status === "ended" && voice.get().callId === inv.id) void leave();
  const p = calls.get().pending;
  if (p?.invite.id === inv.id) {
    statusChanged(p, inv);
    return;
  }
  if (inv.status !== "ringing" || inv.callee_id !== myId()) return;
  if (inRoom() || p || (inv.caller_id && blockedStore.get().users[inv.caller_id])) {
    drop(inv, true);
    return;
  }
  openPrompt(inv, "incoming");
}

function statusChanged(p: NonNullable<CallState["pending"]>, inv: Invite): void {
  // an accept on its way finishes and joins, however its "accepted" comes back first
  if (inv.status === "ringing" || (inv.status === "accepted" && p.phase === "answering")) return;
  closePrompt();
  if (inv.status === "accepted") {
    if (p.phase === "outgoing") void join(inv.channel_id, inv.id);
    return;
  }
  if (p.phase === "outgoing") setNotice(inv.status === "declined" ? C.declined : C.ended);
}

/** Answers the incoming call: accept it, open the conversation and join its room. */
export async function acceptCall(): Promise<void> {
  const p = calls.get().pending;
  if (p?.phase !== "incoming") return;
  const inv = p.invite;
  calls.set({ pending: { invite: inv, phase: "answering" } });
  let accepted = true;
  try {
    await acceptCallRequest(voiceEnv, inv);
  } catch {
    accepted = false;
  }
  if (calls.get().pending?.invite.id !== inv.id) return;
  closePrompt();
  if (!accepted || !workspace.get().channels[inv.channel_id] || inRoom()) {
    drop(inv, false);
    setNotice(C.cannotConnect);
    return;
  }
  select(inv.channel_id);
  await join(inv.channel_id, inv.id);
}

/** Withdraws the outgoing call. */
export function cancelCall(notice: string | null = null): void {
  const p = calls.get().pending;
  if (!p) return;
  closePrompt();
  drop(p.invite, false);
  if (notice) setNotice(notice);
}

/** Rejects the incoming call. */
export function declineCall(): void {
  const p = calls.get().pending;
  if (!p) return;
  closePrompt();
  drop(p.invite, true);
}

/** On "ready": a call may already be ringing for this user. */
export async function checkIncoming(): Promise<void> {
  try {
    for (const inv of await incomingCalls(voiceEnv)) onInvite(inv);
  } catch {
    // nothing is ringing that can be read now
  }
}

let noShow: ReturnType<typeof setTimeout> | null = null;
let gone: ReturnType<typeof setTimeout> | null = null;
let watched: { callId: Uuid; seen: boolean } | null = null;

function clearCallTimers(): void {
  if (noShow) clearTimeout(noShow);
  if (gone) clearTimeout(gone);
  noShow = gone = null;
}

/** A joined call ends when the other person never comes, or leaves and does not come back. */
function watchCall(): void {
  const { room, callId } = voice.get();
  if (!room || !callId) {
    clearCallTimers();
    watched = null;
    return;
  }
  if (watched?.callId !== callId) {
    clearCallTimers();
    watched = { callId, seen: false };
    noShow = setTimeout(() => {
      if (voice.get().callId === callId && !watched?.seen) void leave(C.noShow);
    }, NO_SHOW_MS);
  }
  const present = room.peers().length > 0;
  if (present) {
    watched.seen = true;
    clearCallTimers();
  } else if (watched.seen && !gone) {
    gone = setTimeout(() => {
      gone = null;
      const v = voice.get();
      if (v.callId === callId && v.room && v.room.peers().length === 0) void leave();
    }, GONE_MS);
  }
}

let unwatch: (() => void) | null = null;

export function wireCalls(): void {
  unwatch ??= voice.subscribe(watchCall);
  if (typeof window !== "undefined") window.addEventListener("pagehide", () => cancelCall());
}

export function resetCalls(): void {
  closePrompt();
  clearCallTimers();
  watched = null;
  calls.replace({ pending: null, sending: null });
}
