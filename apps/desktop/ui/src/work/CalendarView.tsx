import { useEffect, useMemo, useState } from "react";
import { api } from "../contract/api";
import { errorText } from "./nav";
import { eventPayload } from "./events";
import { CAL as T } from "./texts";

interface Calendar {
  id: string;
  name: string;
  color?: string | null;
  can_write?: boolean;
  role?: string | null;
}
interface CalEvent {
  id: string;
  calendar_id: string;
  title: string;
  all_day: boolean;
  starts_at: string;
  ends_at: string;
}

const DAY = 86_400_000;
const pad = (n: number) => String(n).padStart(2, "0");
const localDate = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** The 42 days shown for a month: from the start of the week holding the first of the month. */
export function monthDays(year: number, month0: number): Date[] {
  const first = new Date(year, month0, 1);
  const start = new Date(year, month0, 1 - first.getDay());
  return Array.from({ length: 42 }, (_, i) => new Date(start.getFullYear(), start.getMonth(), start.getDate() + i));
}

const badDate = (v: Date | string) =>
  typeof v === "string" ? !/^\d{4}-\d{2}-\d{2}$/.test(v) : Number.isNaN(v.getTime());

/** The first problem of the event form, in the order the form reports them. */
export function formError(
  title: string,
  calendarId: string,
  allDay: boolean,
  s: Date | string,
  e: Date | string,
): string | null {
  if (!title.trim()) return T.needTitle;
  if (!calendarId) return T.needCalendar;
  if (badDate(s) || badDate(e)) return T.badDate;
  if (allDay ? e < s : e <= s) return T.endBefore;
  return null;
}

/** The calendar the last event went to, offered first next time. */
const LAST_KEY = "qm.cal.last";
function readLast(): string | null {
  try {
    return localStorage.getItem(LAST_KEY);
  } catch {
    return null;
  }
}

const writable = (c: Calendar) => c.can_write !== false && c.role !== "view";

function EventForm({ calendars, onClose }: { calendars: Calendar[]; onClose: (saved: boolean) => void }) {
  const now = new Date();
  const hour = new Date(now.getFullYear(), now.getMonth(), now.getDate(), Math.min(23, now.getHours() + 1));
  const toLocal = (d: Date) => `${localDate(d)}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
  const targets = calendars.filter(writable);
  const [title, setTitle] = useState("");
  const [calendarId, setCalendarId] = useState(() => {
    const last = readLast();
    return targets.find((c) => c.id === last)?.id ?? targets[0]?.id ?? "";
  });
  const [allDay, setAllDay] = useState(false);
  const [start, setStart] = useState(toLocal(hour));
  const [end, setEnd] = useState(toLocal(new Date(hour.getTime() + 3_600_000)));
  const [location, setLocation] = useState("");
  const [description, setDescription] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const save = () => {
    const s = allDay ? start.slice(0, 10) : new Date(start);
    const e = allDay ? end.slice(0, 10) : new Date(end);
    const why = formError(title, calendarId, allDay, s, e);
    if (why) {
      setError(why);
      return;
    }
    setBusy(true);
    const body = eventPayload({
      calendarId,
      title,
      description,
      location,
      allDay,
      start: s,
      end: e,
      recurrence: null,
      reminders: allDay ? [] : [10],
      attendeeIds: [],
    });
    api("POST", "/events", { body })
      .then(() => {
        try {
          localStorage.setItem(LAST_KEY, calendarId);
        } catch {
          // the choice is only a default for the next event
        }
        onClose(true);
      })
      .catch((err: unknown) => {
        setError(T.saveFailed + errorText(err));
        setBusy(false);
      });
  };

  return (
    <div className="qm-modal" role="dialog" aria-label={T.newEvent}>
      <h2>{T.newEvent}</h2>
      <label>
        {T.fieldTitle}
        <input maxLength={200} value={title} onChange={(ev) => setTitle(ev.currentTarget.value)} />
      </label>
      <label>
        {T.calendar}
        <select value={calendarId} onChange={(ev) => setCalendarId(ev.currentTarget.value)}>
          {targets.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </select>
      </label>
      <label>
        <input type="checkbox" checked={allDay} onChange={(ev) => setAllDay(ev.currentTarget.checked)} />
        {T.allDay}
      </label>
      <label>
        {T.start}
        <input
          type={allDay ? "date" : "datetime-local"}
          step={300}
          value={allDay ? start.slice(0, 10) : start}
          onChange={(ev) => setStart(ev.currentTarget.value + (allDay ? start.slice(10) : ""))}
        />
      </label>
      <label>
        {T.end}
        <input
          type={allDay ? "date" : "datetime-local"}
          step={300}
          value={allDay ? end.slice(0, 10) : end}
          onChange={(ev) => setEnd(ev.currentTarget.value + (allDay ? end.slice(10) : ""))}
        />
      </label>
      <label>
        {T.place}
        <input
          maxLength={200}
          placeholder={T.placeHint}
          value={location}
          onChange={(ev) => setLocation(ev.currentTarget.value)}
        />
      </label>
      <label>
        {T.description}
        <textarea
          maxLength={5000}
          placeholder={T.descriptionHint}
          value={description}
          onChange={(ev) => setDescription(ev.currentTarget.value)}
        />
      </label>
      {error && <p role="alert">{error}</p>}
      <footer>
        <button type="button" disabled={busy} onClick={() => onClose(false)}>
          {T.cancel}
        </button>
        <button type="button" className="primary" disabled={busy} onClick={save}>
          {T.save}
        </button>
      </footer>
    </div>
  );
}

export function CalendarView() {
  const [cursor, setCursor] = useState(() => {
    const d = new Date();
    return { y: d.getFullYear(), m: d.getMonth() };
  });
  const [calendars, setCalendars] = useState<Calendar[] | null>(null);
  const [events, setEvents] = useState<CalEvent[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [form, setForm] = useState(false);
  const [revision, setRevision] = useState(0);
  const days = useMemo(() => monthDays(cursor.y, cursor.m), [cursor]);

  useEffect(() => {
    api<Calendar[] | null>("GET", "/calendars")
      .then((c) => setCalendars(Array.isArray(c) ? c : []))
      .catch((e: unknown) => setError(errorText(e)));
  }, []);
  useEffect(() => {
    // the visible range widened by a day on each side
    const from = new Date(days[0]!.getTime() - DAY).toISOString();
    const to = new Date(days[41]!.getTime() + 2 * DAY).toISOString();
    api<CalEvent[] | { events?: CalEvent[] } | null>("GET", "/events", { query: { from, to } })
      .then((r) => setEvents(Array.isArray(r) ? r : Array.isArray(r?.events) ? r.events : []))
      .catch((e: unknown) => setError(errorText(e)));
  }, [days, revision]);

  const move = (n: number) =>
    setCursor((c) => ({ y: c.y + Math.floor((c.m + n) / 12), m: (((c.m + n) % 12) + 12) % 12 }));
  const onDay = (d: Date) => {
    const key = localDate(d);
    return events.filter((e) => {
      const s = e.all_day ? e.starts_at.slice(0, 10) : localDate(new Date(e.starts_at));
      const end = e.all_day ? e.ends_at.slice(0, 10) : localDate(new Date(e.ends_at));
      return s <= key && (e.all_day ? key < end : key <= end);
    });
  };
  const canWrite = (calendars ?? []).some(writable);
  return (
    <section className="qm-view" aria-label={T.title}>
      <header className="qm-view-head">
        <h1>{T.title}</h1>
        <button type="button" onClick={() => setCursor({ y: new Date().getFullYear(), m: new Date().getMonth() })}>
          {T.today}
        </button>
        <button type="button" onClick={() => move(-1)}>
          {T.prev}
        </button>
        <button type="button" onClick={() => move(1)}>
          {T.next}
        </button>
        <b>{T.month(cursor.y, cursor.m + 1)}</b>
        {calendars && canWrite && (
          <button type="button" onClick={() => setForm(true)}>
            {T.newEvent}
          </button>
        )}
      </header>
      {calendars && !canWrite && <p className="qm-empty">{T.noCalendar}</p>}
      {error && <p role="alert">{error}</p>}
      <div className="qm-month" role="grid">
        {T.weekdays.map((w) => (
          <div key={w} role="columnheader">
            {w}
          </div>
        ))}
        {days.map((d) => (
          <div key={d.getTime()} role="gridcell" className={d.getMonth() === cursor.m ? "" : "qm-other-month"}>
            <span className="qm-hint">{d.getDate()}</span>
            {onDay(d).map((e) => (
              <div key={e.id} className="qm-event" data-testid="calendar-event">
                {e.title || T.untitled}
              </div>
            ))}
          </div>
        ))}
      </div>
      {form && calendars && (
        <EventForm
          calendars={calendars}
          onClose={(saved) => {
            setForm(false);
            if (saved) setRevision((r) => r + 1);
          }}
        />
      )}
    </section>
  );
}
