// What the user menu computes: pause ends, the panel's presence line and the do-not-disturb
// schedule.
import type { Member } from "../model/types";
import { presenceOf } from "../store/workspace";
import { PAUSE_LABELS, USER_MENU as T } from "./texts";

export type PausePreset = "30m" | "1h" | "2h" | "tomorrow" | "nextWeek";

export const PAUSE_PRESETS = Object.entries(PAUSE_LABELS) as [PausePreset, string][];

/** The local start of a working morning (09:00) that ends "until tomorrow" and "until next week". */
const MORNING = 9;

/** When a pause chosen at `now` ends: after a span, tomorrow 09:00, or next Monday 09:00. */
export function pauseUntil(p: PausePreset, now: Date): string {
  const minutes = { "30m": 30, "1h": 60, "2h": 120 } as Record<PausePreset, number | undefined>;
  const span = minutes[p];
  if (span !== undefined) return new Date(now.getTime() + span * 60_000).toISOString();
  const d = new Date(now);
  // Monday is day 1; from a Monday "next week" is seven days on
  const days = p === "tomorrow" ? 1 : (8 - d.getDay()) % 7 || 7;
  d.setDate(d.getDate() + days);
  d.setHours(MORNING, 0, 0, 0);
  return d.toISOString();
}

/** Whether the do-not-disturb end time lies in the future. */
export const paused = (m: Member, now: number): boolean => {
  const t = m.profile.dnd_until ? Date.parse(m.profile.dnd_until) : NaN;
  return !Number.isNaN(t) && t > now;
};

/** The user panel's presence line. */
export function panelPresence(m: Member, invisible: boolean, now: number): string {
  if (invisible) return T.invisible;
  if (paused(m, now)) return T.paused;
  const p = presenceOf(m, now);
  return p === "offline" ? T.offline : p === "away" ? T.away : T.active;
}

export interface DndSchedule {
  start: string;
  end: string;
}

const HHMM = /^([01]\d|2[0-3]):[0-5]\d$/;

/** The profile's daily schedule when it names two valid, different times. */
export function scheduleOf(m: Member): DndSchedule | null {
  const s = m.profile.dnd_schedule as { start?: unknown; end?: unknown } | null | undefined;
  if (typeof s?.start !== "string" || typeof s.end !== "string") return null;
  return HHMM.test(s.start) && HHMM.test(s.end) && s.start !== s.end ? { start: s.start, end: s.end } : null;
}

export const DEFAULT_SCHEDULE: DndSchedule = { start: "22:00", end: "08:00" };

/** What saving the schedule dialog sends: null when switched off; a bad time is refused. */
export function scheduleBody(on: boolean, start: string, end: string): DndSchedule | null | Error {
  if (!on) return null;
  if (!HHMM.test(start) || !HHMM.test(end) || start === end) return new Error(T.sameTimes);
  return { start, end };
}
