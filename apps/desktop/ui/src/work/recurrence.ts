// The occurrences of recurring events inside a shown range, and the ranges the calendar modes show.
//
// A rule repeats in the wall time of the event's own offset ("tz_offset", minutes east of UTC), so a
// weekly meeting on Mondays at 09:00 in Seoul stays on Mondays whatever the viewer's zone. All-day
// events carry their dates as midnight UTC and repeat by date.

import { TZ_OFFSET_KST, type Freq } from "./events";

export interface RecurringEvent {
  id: string;
  all_day: boolean;
  starts_at: string;
  ends_at: string;
  tz_offset?: number | null;
  recurrence?: null | {
    freq: Freq;
    interval?: number | null;
    by_weekday?: number[] | null;
    until?: string | null;
    count?: number | null;
  };
}

export interface Occurrence<E> {
  event: E;
  /** the instants of this occurrence */
  start: Date;
  end: Date;
}

const DAY = 86_400_000;
/** Enough for a daily rule over 99 years; it bounds the walk for rules that never end. */
const MAX_STEPS = 40_000;

/** Every occurrence of `e` that overlaps [from, to), earliest first. */
export function occurrences<E extends RecurringEvent>(e: E, from: Date, to: Date): Occurrence<E>[] {
  const start = Date.parse(e.starts_at);
  const end = Date.parse(e.ends_at);
  if (Number.isNaN(start) || Number.isNaN(end)) return [];
  const length = Math.max(0, end - start);
  const overlaps = (s: number) => s < to.getTime() && (s + length > from.getTime() || s >= from.getTime());
  const r = e.recurrence;
  if (!r) return overlaps(start) ? [{ event: e, start: new Date(start), end: new Date(end) }] : [];

  // wall time of the event: a Date read with its UTC getters
  const shift = e.all_day ? 0 : (e.tz_offset ?? TZ_OFFSET_KST) * 60_000;
  const wall = new Date(start + shift);
  const interval = Math.min(99, Math.max(1, Math.trunc(r.interval ?? 1) || 1));
  const until = r.until && /^\d{4}-\d{2}-\d{2}/.test(r.until) ? r.until.slice(0, 10) : null;
  const count = r.count && r.count > 0 ? Math.trunc(r.count) : null;
  const timeOfDay = wall.getTime() - Date.UTC(wall.getUTCFullYear(), wall.getUTCMonth(), wall.getUTCDate());

  const out: Occurrence<E>[] = [];
  let made = 0;
  // each candidate is a wall date at midnight; false ends the walk
  const take = (dayMs: number): boolean => {
    if (until && new Date(dayMs).toISOString().slice(0, 10) > until) return false;
    const s = dayMs + timeOfDay - shift;
    if (s >= to.getTime()) return false;
    made += 1;
    if (overlaps(s)) out.push({ event: e, start: new Date(s), end: new Date(s + length) });
    return count === null || made < count;
  };
  const y0 = wall.getUTCFullYear();
  const m0 = wall.getUTCMonth();
  const d0 = wall.getUTCDate();
  const day0 = Date.UTC(y0, m0, d0);

  if (r.freq === "daily") {
    for (let i = 0; i < MAX_STEPS; i++) if (!take(day0 + i * interval * DAY)) break;
  } else if (r.freq === "weekly") {
    const days = [...new Set((r.by_weekday ?? []).filter((d) => Number.isInteger(d) && d >= 0 && d <= 6))].sort(
      (a, b) => a - b,
    );
    const weekdays = days.length ? days : [wall.getUTCDay()];
    const week0 = day0 - wall.getUTCDay() * DAY;
    walk: for (let w = 0; w < MAX_STEPS; w++) {
      for (const d of weekdays) {
        const day = week0 + (w * interval * 7 + d) * DAY;
        if (day < day0) continue;
        if (!take(day)) break walk;
      }
    }
  } else {
    // monthly and yearly rules skip the months or years without the start's day (the 31st, 29 February)
    const months = r.freq === "monthly" ? interval : interval * 12;
    for (let i = 0; i < MAX_STEPS; i++) {
      const day = Date.UTC(y0, m0 + i * months, d0);
      if (new Date(day).getUTCDate() !== d0) continue;
      if (!take(day)) break;
    }
  }
  return out;
}

/** The occurrences of all events overlapping [from, to), by start. */
export function expandAll<E extends RecurringEvent>(events: E[], from: Date, to: Date): Occurrence<E>[] {
  return events
    .flatMap((e) => occurrences(e, from, to))
    .sort((a, b) => a.start.getTime() - b.start.getTime() || a.event.id.localeCompare(b.event.id));
}

export type CalMode = "month" | "week" | "day" | "list";
export const CAL_MODES: readonly CalMode[] = ["month", "week", "day", "list"];
export const MODE_KEY = "qm.cal.mode";

export const readMode = (v: string | null): CalMode => CAL_MODES.find((m) => m === v) ?? "month";

const addDays = (d: Date, n: number) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + n);

/** The local days a mode shows around `anchor`: 42 for a month, the Sunday-based week, one day, or the month's days. */
export function modeDays(mode: CalMode, anchor: Date): Date[] {
  const span = (start: Date, n: number) => Array.from({ length: n }, (_, i) => addDays(start, i));
  if (mode === "day") return span(addDays(anchor, 0), 1);
  if (mode === "week") return span(addDays(anchor, -anchor.getDay()), 7);
  const first = new Date(anchor.getFullYear(), anchor.getMonth(), 1);
  if (mode === "list") return span(first, new Date(anchor.getFullYear(), anchor.getMonth() + 1, 0).getDate());
  return span(addDays(first, -first.getDay()), 42);
}

/** The anchor one step before (-1) or after (+1): a month, a week or a day. */
export function stepAnchor(mode: CalMode, anchor: Date, n: number): Date {
  if (mode === "week") return addDays(anchor, 7 * n);
  if (mode === "day") return addDays(anchor, n);
  // the first of the month, so that the 31st never skips a shorter month
  return new Date(anchor.getFullYear(), anchor.getMonth() + n, 1);
}
