// The event a calendar form sends, and the snapping of events dragged in the time grids.

export const TZ_OFFSET_KST = 540;

export type Freq = "daily" | "weekly" | "monthly" | "yearly";

export interface EventForm {
  calendarId: string;
  title: string;
  description: string;
  location: string;
  allDay: boolean;
  /** timed: local date-time values; all-day: "YYYY-MM-DD" */
  start: Date | string;
  end: Date | string;
  recurrence: null | {
    freq: Freq;
    interval: number;
    byWeekday: number[];
    until?: string | null;
    count?: number | null;
  };
  reminders: number[];
  attendeeIds: string[];
  tzOffset?: number;
}

export interface EventPayload {
  calendar_id: string;
  title: string;
  description?: string;
  location?: string;
  all_day: boolean;
  starts_at: string;
  ends_at: string;
  tz_offset: number;
  recurrence: null | {
    freq: Freq;
    interval: number;
    by_weekday?: number[];
    until?: string;
    count?: number;
  };
  reminders: number[];
  attendee_ids: string[];
}

/** "YYYY-MM-DD" one day later. */
export function nextDay(date: string): string {
  const d = new Date(date + "T00:00:00Z");
  if (Number.isNaN(d.getTime())) throw new RangeError(`bad date ${date}`);
  d.setUTCDate(d.getUTCDate() + 1);
  return d.toISOString().slice(0, 10);
}

const dateOf = (v: Date | string) => (typeof v === "string" ? v.slice(0, 10) : v.toISOString().slice(0, 10));
const isoOf = (v: Date | string) => (typeof v === "string" ? new Date(v).toISOString() : v.toISOString());

export function eventPayload(f: EventForm): EventPayload {
  const description = f.description.trim();
  const location = f.location.trim();
  const r = f.recurrence;
  return {
    calendar_id: f.calendarId,
    title: f.title.trim(),
    ...(description ? { description } : {}),
    ...(location ? { location } : {}),
    all_day: f.allDay,
    starts_at: f.allDay ? dateOf(f.start) + "T00:00:00Z" : isoOf(f.start),
    ends_at: f.allDay ? nextDay(dateOf(f.end)) + "T00:00:00Z" : isoOf(f.end),
    tz_offset: f.tzOffset ?? TZ_OFFSET_KST,
    recurrence: r
      ? {
          freq: r.freq,
          interval: r.interval,
          ...(r.freq === "weekly" ? { by_weekday: [...new Set(r.byWeekday)].sort((a, b) => a - b) } : {}),
          ...(r.until ? { until: r.until } : r.count ? { count: r.count } : {}),
        }
      : null,
    reminders: [...new Set(f.reminders)].sort((a, b) => a - b),
    attendee_ids: f.attendeeIds,
  };
}

export const DRAG_START_PX = 6;
export const SNAP_MINUTES = 15;
export const LAST_START_MINUTES = 23 * 60 + 45;

/** Whether a pointer has moved far enough from where it was pressed to start a drag. */
export const dragStarted = (dx: number, dy: number) => Math.hypot(dx, dy) >= DRAG_START_PX;

/**
 * The new start minute of the day for a vertical move of `dy` pixels at `pxPerHour`,
 * snapped to 15 minutes and kept between 00:00 and 23:45 (or the original time, when later).
 */
export function snappedStart(startMinute: number, dy: number, pxPerHour: number): number {
  const moved = Math.round(((dy / pxPerHour) * 60) / SNAP_MINUTES) * SNAP_MINUTES;
  const upper = Math.max(LAST_START_MINUTES, startMinute);
  return Math.min(upper, Math.max(0, startMinute + moved));
}

const DAY_MS = 86_400_000;

/** Whole local days from `a` to `b` (both local dates at any time of day). */
export const dayDiff = (a: Date, b: Date) =>
  Math.round(
    (Date.UTC(b.getFullYear(), b.getMonth(), b.getDate()) - Date.UTC(a.getFullYear(), a.getMonth(), a.getDate())) /
      DAY_MS,
  );

/**
 * Where a dragged event starts: its date moves by the days between the grab day and the target
 * day; in a time grid (`dy` given) its time moves by the snapped vertical distance. All-day
 * events, whose dates are midnight UTC, move by whole days.
 */
export function droppedStart(
  start: Date,
  allDay: boolean,
  grabDay: Date,
  targetDay: Date,
  dy: number | null,
  pxPerHour: number,
): Date {
  const days = dayDiff(grabDay, targetDay);
  if (allDay) return new Date(start.getTime() + days * DAY_MS);
  const minute = start.getHours() * 60 + start.getMinutes();
  const next = dy === null ? minute : snappedStart(minute, dy, pxPerHour);
  return new Date(start.getFullYear(), start.getMonth(), start.getDate() + days, 0, next, start.getSeconds());
}
