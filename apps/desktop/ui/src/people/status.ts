import { clearStatus, patchPresence, patchProfile, putStatus, putVisibility } from "../data/people";
import type { Member, UserStatus } from "../model/types";
import { applyEvent, workspace } from "../store/workspace";
import { STATUS_PRESETS as S } from "./texts";

// The user's own status and profile: only what changed is sent, and the server's answer
// (the user's member record) is applied as a member update.

export const DEFAULT_EMOJI = "💬";

export type Expiry = "never" | "30m" | "1h" | "4h" | "today" | "week";

export const PRESETS: [string, string, Expiry][] = [
  ["📅", S.meeting, "1h"],
  ["🚌", S.travelling, "30m"],
  ["🍽️", S.lunch, "1h"],
  ["🏡", S.home, "today"],
  ["🤒", S.sick, "today"],
  ["🌴", S.holiday, "never"],
];

/** When a status chosen at `now` clears: 23:59 today, or 23:59 on the coming Sunday. */
export function expiresAt(e: Expiry, now: Date): string | null {
  const d = new Date(now);
  switch (e) {
    case "never":
      return null;
    case "30m":
      return new Date(now.getTime() + 30 * 60_000).toISOString();
    case "1h":
      return new Date(now.getTime() + 60 * 60_000).toISOString();
    case "4h":
      return new Date(now.getTime() + 4 * 60 * 60_000).toISOString();
    case "today":
      d.setHours(23, 59, 0, 0);
      return d.toISOString();
    case "week":
      d.setDate(d.getDate() + ((7 - d.getDay()) % 7));
      d.setHours(23, 59, 0, 0);
      return d.toISOString();
  }
}

export type StatusAction = { kind: "close" } | { kind: "set"; status: Required<UserStatus> } | { kind: "clear" };

/** What saving the status dialog does. */
export function statusAction(emoji: string, text: string, expiry: Expiry, had: boolean, now: Date): StatusAction {
  const t = text.trim();
  if (t || emoji !== DEFAULT_EMOJI)
    return { kind: "set", status: { emoji, text: t, expires_at: expiresAt(expiry, now) } };
  return had ? { kind: "clear" } : { kind: "close" };
}

const applyMember = (m: Member | null) => {
  if (m) applyEvent({ t: "member_upsert", d: m });
};

export async function saveStatus(a: StatusAction): Promise<void> {
  if (a.kind === "set") applyMember(await putStatus(a.status));
  else if (a.kind === "clear") applyMember(await clearStatus());
}

/** The fields of `next` that differ from `before`. */
export function changedFields<T extends Record<string, unknown>>(before: T, next: T): Partial<T> {
  const out: Partial<T> = {};
  for (const k of Object.keys(next) as (keyof T)[]) if ((before[k] ?? "") !== (next[k] ?? "")) out[k] = next[k];
  return out;
}

export async function saveProfile(changes: Record<string, unknown>): Promise<void> {
  if (Object.keys(changes).length === 0) return;
  applyMember(await patchProfile(changes));
}

export const myMember = (): Member | undefined => {
  const s = workspace.get();
  return s.me ? s.members[s.me.user.id] : undefined;
};

const FALLBACK_ZONES = [
  "Asia/Seoul",
  "Asia/Tokyo",
  "Asia/Shanghai",
  "Asia/Singapore",
  "Europe/London",
  "Europe/Berlin",
  "America/New_York",
  "America/Los_Angeles",
  "UTC",
];

/** The time zones a profile can name: every one the page knows, else a short list. */
export function timeZones(): string[] {
  try {
    const all = Intl.supportedValuesOf("timeZone");
    if (all.length > 0) return all;
  } catch {
    // an engine without the list
  }
  return FALLBACK_ZONES;
}

export const pageTimeZone = () => Intl.DateTimeFormat().resolvedOptions().timeZone || "Asia/Seoul";

/** Changes the user's away flag, pause end or daily schedule; the answer is the member record. */
export async function savePresence(fields: Record<string, unknown>): Promise<void> {
  applyMember(await patchPresence(fields));
}

/** Shows or hides the user's presence on every device. */
export async function saveVisibility(invisible: boolean): Promise<void> {
  applyMember(await putVisibility(invisible));
  const me = workspace.get().me;
  // the server's own record follows as an update; until then the panel shows the choice
  if (me) applyEvent({ t: "me_update", d: { ...me, invisible } });
}

/** The page-wide event on which the consent record is loaded again and its dialog shown. */
export const TRANSFER_SETTINGS_EVENT = "vq-transfer-settings";
