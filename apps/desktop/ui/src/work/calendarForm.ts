// The event form as plain data: its defaults, how its fields follow one another, its checks in
// the order the form reports them, and the event it sends. Dates are "YYYY-MM-DD" and times
// "HH:MM" in the viewer's zone; day arithmetic is done on the dates alone.

import { localDate, localTime } from "../model/dates";
import { eventPayload, type EventForm, type EventPayload, type Freq } from "./events";
import { CAL as T } from "./calendarTexts";
import type { RecurringEvent } from "./recurrence";

export type RepeatFreq = Freq | "none";
export type RepeatEnd = "none" | "date" | "count";

export interface RepeatFields {
  freq: RepeatFreq;
  interval: number;
  weekdays: number[];
  end: RepeatEnd;
  until: string;
  count: number;
}

export interface FormFields {
  title: string;
  calendarId: string;
  allDay: boolean;
  startDate: string;
  startTime: string;
  endDate: string;
  endTime: string;
  repeat: RepeatFields;
  reminders: number[];
  location: string;
  description: string;
  attendeeIds: string[];
}

export const TIMED_REMINDERS = [0, 5, 10, 30, 60, 1440] as const;
export const ALL_DAY_REMINDERS = [0, 1440, 2880, 10080] as const;
export const MAX_REMINDERS = 5;

const DAY = 86_400_000;
const DATE = /^\d{4}-\d{2}-\d{2}$/;
const TIME = /^\d{2}:\d{2}$/;

/** Milliseconds of a date at midnight UTC, NaN when it is not a real date. */
function dayMs(date: string): number {
  if (!DATE.test(date)) return NaN;
  const ms = Date.parse(date + "T00:00:00Z");
  return !Number.isNaN(ms) && new Date(ms).toISOString().slice(0, 10) === date ? ms : NaN;
}
export const addDays = (date: string, n: number) => new Date(dayMs(date) + n * DAY).toISOString().slice(0, 10);
export const weekdayOf = (date: string) => new Date(dayMs(date)).getUTCDay();
const minutesOf = (time: string) => Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));

/** The local instant of a date and time, or null when either is not valid. */
export function instant(date: string, time: string): Date | null {
  if (Number.isNaN(dayMs(date)) || !TIME.test(time) || minutesOf(time) >= 24 * 60 || Number(time.slice(3)) > 59)
    return null;
  const d = new Date(`${date}T${time}:00`);
  return Number.isNaN(d.getTime()) ? null : d;
}

export const defaultRepeat = (startDate: string): RepeatFields => ({
  freq: "none",
  interval: 1,
  weekdays: [weekdayOf(startDate)],
  end: "none",
  until: addDays(startDate, 90),
  count: 10,
});

/**
 * Where a new event starts: at the chosen hour of the chosen day; without an hour, today at the
 * next full hour (at most 23:00) and any other day at 09:00. It lasts one hour.
 */
export function newEventStart(now: Date, day: Date | null, hour: number | null): Date {
  const d = day ?? now;
  if (hour !== null) return new Date(d.getFullYear(), d.getMonth(), d.getDate(), hour);
  if (localDate(d) === localDate(now))
    return new Date(d.getFullYear(), d.getMonth(), d.getDate(), Math.min(23, now.getHours() + 1));
  return new Date(d.getFullYear(), d.getMonth(), d.getDate(), 9);
}

export function newForm(calendarId: string, start: Date, allDay = false): FormFields {
  const end = new Date(start.getTime() + 3_600_000);
  const startDate = localDate(start);
  return {
    title: "",
    calendarId,
    allDay,
    startDate,
    startTime: allDay ? "09:00" : localTime(start),
    endDate: allDay ? startDate : localDate(end),
    endTime: allDay ? "10:00" : localTime(end),
    repeat: defaultRepeat(startDate),
    reminders: allDay ? [] : [10],
    location: "",
    description: "",
    attendeeIds: [],
  };
}

/**
 * A new start keeps the event's length (whole days for all-day events), and a weekly rule that
 * repeated only on the old start's weekday moves to the new one's.
 */
export function withStart(f: FormFields, startDate: string, startTime: string): FormFields {
  const oldStart = instant(f.startDate, f.startTime);
  const oldEnd = instant(f.endDate, f.endTime);
  const next = { ...f, startDate, startTime };
  const newStart = instant(startDate, startTime);
  if (!newStart || Number.isNaN(dayMs(f.startDate))) return next;
  if (f.allDay) {
    const days = Math.round((dayMs(f.endDate) - dayMs(f.startDate)) / DAY);
    if (!Number.isNaN(days)) next.endDate = addDays(startDate, days);
  } else if (oldStart && oldEnd) {
    const end = new Date(newStart.getTime() + (oldEnd.getTime() - oldStart.getTime()));
    next.endDate = localDate(end);
    next.endTime = localTime(end);
  }
  const r = f.repeat;
  // an unused rule keeps following the start, so that it opens with the start's defaults
  if (r.freq === "none") next.repeat = defaultRepeat(startDate);
  else if (r.freq === "weekly" && r.weekdays.length === 1 && r.weekdays[0] === weekdayOf(f.startDate))
    next.repeat = { ...r, weekdays: [weekdayOf(startDate)] };
  return next;
}

/**
 * Switching to all-day drops the timed reminders; switching back brings 10 minutes back when no
 * reminder is left, and an end before the start moves to the start.
 */
export function withAllDay(f: FormFields, allDay: boolean): FormFields {
  if (allDay === f.allDay) return f;
  if (allDay) return { ...f, allDay, reminders: [] };
  const kept = f.reminders.filter((m) => (TIMED_REMINDERS as readonly number[]).includes(m));
  const next = { ...f, allDay, reminders: kept.length ? kept : [10] };
  const s = instant(f.startDate, f.startTime);
  const e = instant(f.endDate, f.endTime);
  if (s && e && e < s) {
    next.endDate = f.startDate;
    next.endTime = f.startTime;
  }
  return next;
}

/** The first problem of the form, in the order the form reports them; null when it may be sent. */
export function formError(f: FormFields, onlyThisOccurrence = false): string | null {
  if (!f.title.trim()) return T.needTitle;
  if (!f.calendarId) return T.needCalendar;
  const sd = dayMs(f.startDate);
  const ed = dayMs(f.endDate);
  if (f.allDay) {
    if (Number.isNaN(sd) || Number.isNaN(ed)) return T.badDate;
    if (ed < sd) return T.endBefore;
  } else {
    const s = instant(f.startDate, f.startTime);
    const e = instant(f.endDate, f.endTime);
    if (!s || !e) return T.badDate;
    if (e <= s) return T.endBefore;
  }
  const r = f.repeat;
  if (r.freq !== "none" && !onlyThisOccurrence) {
    if (r.freq === "weekly" && r.weekdays.length === 0) return T.needWeekday;
    if (r.end === "date") {
      const until = dayMs(r.until);
      if (Number.isNaN(until)) return T.badDate;
      if (until < sd) return T.untilBefore;
    }
  }
  return null;
}

const clampInt = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, Math.trunc(v) || lo));

/** The event the form sends (check it with `formError` first). */
export function formPayload(f: FormFields): EventPayload {
  const r = f.repeat;
  const form: EventForm = {
    calendarId: f.calendarId,
    title: f.title,
    description: f.description,
    location: f.location,
    allDay: f.allDay,
    start: f.allDay ? f.startDate : instant(f.startDate, f.startTime)!,
    end: f.allDay ? f.endDate : instant(f.endDate, f.endTime)!,
    recurrence:
      r.freq === "none"
        ? null
        : {
            freq: r.freq,
            interval: clampInt(r.interval, 1, 99),
            byWeekday: r.weekdays,
            until: r.end === "date" ? r.until : null,
            count: r.end === "count" ? clampInt(r.count, 1, 999) : null,
          },
    reminders: f.reminders.slice(0, MAX_REMINDERS),
    attendeeIds: f.attendeeIds,
  };
  return eventPayload(form);
}

/** An event as the server keeps it, with the fields the calendar reads. */
export interface EventRecord extends RecurringEvent {
  calendar_id: string;
  title: string;
  description?: string | null;
  location?: string | null;
  reminders?: number[] | null;
  attendees?: { user_id: string; response?: string | null }[] | null;
  organizer_id?: string | null;
  /** set on an occurrence of a recurring event that was changed on its own */
  recurring_event_id?: string | null;
  updated_at?: string | null;
}

const utcDate = (iso: string) => new Date(iso).toISOString().slice(0, 10);

/** The form's fields for editing an event (or one occurrence of it, given its start). */
export function formOf(e: EventRecord, occurrenceStart?: Date): FormFields {
  const length = Date.parse(e.ends_at) - Date.parse(e.starts_at);
  const s = occurrenceStart ?? new Date(e.starts_at);
  const en = new Date(s.getTime() + length);
  const r = e.recurrence;
  const startDate = e.all_day ? utcDate(s.toISOString()) : localDate(s);
  const repeat = defaultRepeat(startDate);
  return {
    title: e.title,
    calendarId: e.calendar_id,
    allDay: e.all_day,
    startDate,
    startTime: e.all_day ? "09:00" : localTime(s),
    // an all-day event ends at midnight after its last day
    endDate: e.all_day ? addDays(utcDate(en.toISOString()), -1) : localDate(en),
    endTime: e.all_day ? "10:00" : localTime(en),
    repeat: r
      ? {
          freq: r.freq,
          interval: r.interval ?? 1,
          weekdays: r.freq === "weekly" && r.by_weekday?.length ? [...r.by_weekday] : repeat.weekdays,
          end: r.until ? "date" : r.count ? "count" : "none",
          until: r.until ? r.until.slice(0, 10) : repeat.until,
          count: r.count ?? 10,
        }
      : repeat,
    reminders: [...(e.reminders ?? [])],
    location: e.location ?? "",
    description: e.description ?? "",
    attendeeIds: (e.attendees ?? []).map((a) => a.user_id).filter((id) => id !== e.organizer_id),
  };
}

/** The event as it is sent back, unchanged but for its start and end. */
export function movedPayload(e: EventRecord, start: Date, end: Date): EventPayload {
  const r = e.recurrence;
  return {
    calendar_id: e.calendar_id,
    title: e.title,
    ...(e.description ? { description: e.description } : {}),
    ...(e.location ? { location: e.location } : {}),
    all_day: e.all_day,
    starts_at: e.all_day ? utcDate(start.toISOString()) + "T00:00:00Z" : start.toISOString(),
    ends_at: e.all_day ? utcDate(end.toISOString()) + "T00:00:00Z" : end.toISOString(),
    tz_offset: e.tz_offset ?? 540,
    recurrence: r
      ? {
          freq: r.freq,
          interval: r.interval ?? 1,
          ...(r.freq === "weekly" && r.by_weekday ? { by_weekday: [...r.by_weekday].sort((a, b) => a - b) } : {}),
          ...(r.until ? { until: r.until } : r.count ? { count: r.count } : {}),
        }
      : null,
    reminders: [...(e.reminders ?? [])].sort((a, b) => a - b),
    attendee_ids: (e.attendees ?? []).map((a) => a.user_id).filter((id) => id !== e.organizer_id),
  };
}

export type Scope = "this" | "following" | "all";
export const SCOPES: readonly Scope[] = ["this", "following", "all"];

/** The body of a change to a recurring event: the event, which occurrences, and which one was picked. */
export const scopedChange = (event: EventPayload, scope: Scope, occurrenceStart: Date) => ({
  event,
  scope,
  occurrence_start: occurrenceStart.toISOString(),
});

/** The query of a delete: a recurring event names the scope and the occurrence. */
export const deleteQuery = (recurring: boolean, scope: Scope, occurrenceStart: Date) =>
  recurring ? { scope, occurrence_start: occurrenceStart.toISOString() } : null;

/** How a reminder reads for a timed or an all-day event. */
export function reminderLabel(minutes: number, allDay: boolean): string {
  if (allDay) {
    if (minutes === 0) return T.remindSameDay;
    if (minutes === 1440) return T.remindDayBefore;
    if (minutes % 10080 === 0) return T.remindWeeksAt9(minutes / 10080);
    return T.remindDaysAt9(Math.round(minutes / 1440));
  }
  if (minutes === 0) return T.remindOnTime;
  if (minutes % 10080 === 0) return T.remindWeeks(minutes / 10080);
  if (minutes % 1440 === 0) return T.remindDays(minutes / 1440);
  if (minutes % 60 === 0) return T.remindHours(minutes / 60);
  return T.remindMinutes(minutes);
}

/** The repeat choices for an event starting on `startDate`. */
export function repeatChoices(startDate: string): [RepeatFreq, string][] {
  const ok = !Number.isNaN(dayMs(startDate));
  const m = ok ? Number(startDate.slice(5, 7)) : 0;
  const d = ok ? Number(startDate.slice(8, 10)) : 0;
  return [
    ["none", T.repeatNone],
    ["daily", T.repeatDaily],
    ["weekly", T.repeatWeekly],
    ["monthly", T.repeatMonthlyOn(d)],
    ["yearly", T.repeatYearlyOn(m, d)],
  ];
}

export const UNIT: Record<Freq, string> = T.repeatUnits;

/** The rule in a line: its interval and unit, its weekdays, and its end (a count or a date). */
export function ruleText(r: NonNullable<EventRecord["recurrence"]>): string {
  const n = r.interval && r.interval > 1 ? r.interval : 1;
  const base =
    n === 1
      ? { daily: T.repeatDaily, weekly: T.repeatWeekly, monthly: T.repeatMonthly, yearly: T.repeatYearly }[r.freq]
      : T.repeatEvery(n, UNIT[r.freq]);
  const days =
    r.freq === "weekly" && r.by_weekday?.length
      ? " " +
        [...r.by_weekday]
          .sort((a, b) => a - b)
          .map((d) => T.weekdays[d])
          .join(", ")
      : "";
  const end = r.until ? T.repeatUntil(r.until.slice(0, 10)) : r.count ? T.repeatTimes(r.count) : "";
  return base + days + end;
}
