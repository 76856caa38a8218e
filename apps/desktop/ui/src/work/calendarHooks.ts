// The calendar view's state apart from its drawing: the stored mode and layer switches, the
// calendars and events of the shown range, the passing notice, the keys, and moving an event.
import { useCallback, useEffect, useState } from "react";
import { fetchEvent, patchEvent, patchEvents, reloadCalendar, useCalendars, useEvents } from "../data/work";
import { errorText } from "../store/nav";
import { localTime } from "../model/dates";
import { featureSinks } from "../store/workspace";
import { movedPayload, scopedChange, type EventRecord } from "./calendarForm";
import { readFlag, writeFlag } from "./CalendarPanel";
import { MODE_KEY, readMode, type CalMode, type Occurrence } from "./recurrence";
import { CAL as T } from "./calendarTexts";

const DAY = 86_400_000;
const TOAST_MS = 6000;
const NO_EVENTS: EventRecord[] = [];

/** A moved event's new start: the local date and time, or the date alone for all-day events. */
export function whenText(at: Date, allDay: boolean): string {
  return allDay
    ? T.movedTo(at.getUTCMonth() + 1, at.getUTCDate(), null)
    : T.movedTo(at.getMonth() + 1, at.getDate(), localTime(at));
}

/** Whether the server's copy of an event is still the one that was shown. */
function sameVersion(a: EventRecord, b: EventRecord): boolean {
  if (a.updated_at && b.updated_at) return a.updated_at === b.updated_at;
  return (
    Date.parse(a.starts_at) === Date.parse(b.starts_at) &&
    Date.parse(a.ends_at) === Date.parse(b.ends_at) &&
    JSON.stringify(a.recurrence ?? null) === JSON.stringify(b.recurrence ?? null)
  );
}

function readStoredMode(): CalMode {
  try {
    return readMode(localStorage.getItem(MODE_KEY));
  } catch {
    return "month";
  }
}

/** The month, week, day or list mode, kept for the next opening. */
export function useStoredMode(): [CalMode, (m: CalMode) => void] {
  const [mode, setMode] = useState<CalMode>(readStoredMode);
  const set = useCallback((m: CalMode) => {
    setMode(m);
    try {
      localStorage.setItem(MODE_KEY, m);
    } catch {
      // the mode is only a preference
    }
  }, []);
  return [mode, set];
}

/** A switch of the view kept under `key`. */
export function useStoredFlag(key: string, fallback: boolean): [boolean, (on: boolean) => void] {
  const [on, setOn] = useState(() => readFlag(key, fallback));
  const set = useCallback(
    (v: boolean) => {
      setOn(v);
      writeFlag(key, v);
    },
    [key],
  );
  return [on, set];
}

export interface Toast {
  text: string;
  /** A channel the notice offers to open. */
  channelId?: string;
}

/** A notice that goes away by itself after a few seconds. */
export function useToast(): [Toast | null, (t: Toast | null) => void] {
  const [toast, setToast] = useState<Toast | null>(null);
  useEffect(() => {
    if (!toast) return;
    const t = setTimeout(() => setToast(null), TOAST_MS);
    return () => clearTimeout(t);
  }, [toast]);
  return [toast, setToast];
}

/**
 * The calendars and the events of the range from `first` to before `after` (widened by a day on
 * each side); both are read again on `reload` and when the server says the calendar changed.
 * `hide` shows or hides a calendar at once; `onHideFailed` hears when the server refused.
 */
export function useCalendarData(first: Date, after: Date, onHideFailed: (e: unknown) => void) {
  const from = new Date(first.getTime() - DAY).toISOString();
  const to = new Date(after.getTime() + DAY).toISOString();
  const { read: calendars, hide } = useCalendars(onHideFailed);
  const events = useEvents(from, to);
  const [revision, setRevision] = useState(0);
  const reload = useCallback(() => {
    setRevision((r) => r + 1);
    void reloadCalendar();
  }, []);
  useEffect(() => {
    featureSinks.set("calendar_sync", reload);
    return () => {
      if (featureSinks.get("calendar_sync") === reload) featureSinks.delete("calendar_sync");
    };
  }, [reload]);
  const setEvents = useCallback(
    (change: (list: EventRecord[]) => EventRecord[]) => patchEvents(from, to, change),
    [from, to],
  );
  return {
    calendars: calendars.data,
    hide,
    events: events.data ?? NO_EVENTS,
    setEvents,
    error: calendars.error ?? events.error,
    revision,
    reload,
  };
}

/** T goes to today, the arrow keys to the previous and next range, unless `off` or a field has the keys. */
export function useCalendarKeys(off: boolean, today: () => void, move: (n: number) => void): void {
  useEffect(() => {
    const onKey = (ev: KeyboardEvent) => {
      const t = ev.target as HTMLElement | null;
      if (off || ev.altKey || ev.ctrlKey || ev.metaKey) return;
      if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
      if (ev.key === "t" || ev.key === "T") today();
      else if (ev.key === "ArrowLeft") move(-1);
      else if (ev.key === "ArrowRight") move(1);
      else return;
      ev.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [off, today, move]);
}

/**
 * Moves an occurrence to start at `at`, keeping its length: a single event at once, one of a
 * series for that day alone once the server agrees. An event changed on the server meanwhile
 * is not moved; the view loads again and says so.
 */
export function moveOccurrence(
  o: Occurrence<EventRecord>,
  at: Date,
  setEvents: (f: (list: EventRecord[]) => EventRecord[]) => void,
  say: (t: Toast) => void,
  reload: () => void,
): void {
  const e = o.event;
  const recurring = !!e.recurrence;
  const end = new Date(at.getTime() + (o.end.getTime() - o.start.getTime()));
  const event = movedPayload(e, at, end);
  const body = recurring ? scopedChange(event, "this", o.start) : { event, scope: "all" };
  const done = (recurring ? T.movedThis : T.moved) + " · " + whenText(at, e.all_day);
  void fetchEvent(e.id)
    .then((fresh) => {
      if (fresh && !sameVersion(fresh, e)) {
        say({ text: T.changedOnServer });
        reload();
        return;
      }
      if (!recurring)
        setEvents((list) =>
          list.map((x) => (x.id === e.id ? { ...x, starts_at: event.starts_at, ends_at: event.ends_at } : x)),
        );
      return patchEvent(e.id, body).then(() => {
        say({ text: done });
        reload();
      });
    })
    .catch((err: unknown) => {
      setEvents((list) => list.map((x) => (x.id === e.id ? e : x)));
      say({ text: T.moveFailed + errorText(err) });
    });
}
