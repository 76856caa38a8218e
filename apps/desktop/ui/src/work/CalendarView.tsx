import { useEffect, useMemo, useState } from "react";
import { api } from "../contract/api";
import { errorText } from "./nav";
import { eventPayload } from "./events";
import {
  CAL_MODES,
  MODE_KEY,
  expandAll,
  modeDays,
  readMode,
  stepAnchor,
  type CalMode,
  type Occurrence,
  type RecurringEvent,
} from "./recurrence";
import { CAL as T } from "./texts";

interface Calendar {
  id: string;
  name: string;
  color?: string | null;
  can_write?: boolean;
  role?: string | null;
}
interface CalEvent extends RecurringEvent {
  calendar_id: string;
  title: string;
}

const DAY = 86_400_000;
const pad = (n: number) => String(n).padStart(2, "0");
const localDate = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** The 42 days shown for a month: from the start of the week holding the first of the month. */
export const monthDays = (year: number, month0: number): Date[] => modeDays("month", new Date(year, month0, 1));

const hhmm = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;
/** The local day keys an occurrence covers: all-day ones by their UTC dates, the end day excluded. */
function covers(o: Occurrence<CalEvent>, key: string): boolean {
  if (o.event.all_day) return o.start.toISOString().slice(0, 10) <= key && key < o.end.toISOString().slice(0, 10);
  const s = localDate(o.start);
  // an event ending at midnight does not reach into the next day
  const last = localDate(new Date(Math.max(o.start.getTime(), o.end.getTime() - 1)));
  return s <= key && key <= last;
}

function readStoredMode(): CalMode {
  try {
    return readMode(localStorage.getItem(MODE_KEY));
  } catch {
    return "month";
  }
}

const HOUR_PX = 60;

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
  const [mode, setModeState] = useState<CalMode>(readStoredMode);
  const [anchor, setAnchor] = useState(() => new Date());
  const [calendars, setCalendars] = useState<Calendar[] | null>(null);
  const [events, setEvents] = useState<CalEvent[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [form, setForm] = useState(false);
  const [revision, setRevision] = useState(0);
  const { days, first, after } = useMemo(() => {
    const days = modeDays(mode, anchor);
    const first = days[0]!;
    return { days, first, after: new Date(first.getFullYear(), first.getMonth(), first.getDate() + days.length) };
  }, [mode, anchor]);

  const setMode = (m: CalMode) => {
    setModeState(m);
    try {
      localStorage.setItem(MODE_KEY, m);
    } catch {
      // the mode is only a preference
    }
  };

  useEffect(() => {
    api<Calendar[] | null>("GET", "/calendars")
      .then((c) => setCalendars(Array.isArray(c) ? c : []))
      .catch((e: unknown) => setError(errorText(e)));
  }, []);
  useEffect(() => {
    // the visible range widened by a day on each side
    const from = new Date(first.getTime() - DAY).toISOString();
    const to = new Date(after.getTime() + DAY).toISOString();
    api<CalEvent[] | { events?: CalEvent[] } | null>("GET", "/events", { query: { from, to } })
      .then((r) => {
        const list: unknown[] = Array.isArray(r) ? r : Array.isArray(r?.events) ? r.events : [];
        // a record without an id cannot be shown or changed
        setEvents(list.filter((e): e is CalEvent => typeof (e as Partial<CalEvent> | null)?.id === "string"));
      })
      .catch((e: unknown) => setError(errorText(e)));
  }, [first, after, revision]);

  const shown = useMemo(() => expandAll(events, first, after), [events, first, after]);
  const move = (n: number) => setAnchor((a) => stepAnchor(mode, a, n));
  const today = () => setAnchor(new Date());
  useEffect(() => {
    const onKey = (ev: KeyboardEvent) => {
      const t = ev.target as HTMLElement | null;
      if (form || ev.altKey || ev.ctrlKey || ev.metaKey) return;
      if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
      if (ev.key === "t" || ev.key === "T") today();
      else if (ev.key === "ArrowLeft") move(-1);
      else if (ev.key === "ArrowRight") move(1);
      else return;
      ev.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const onDay = (d: Date) => shown.filter((o) => covers(o, localDate(d)));
  const chip = (o: Occurrence<CalEvent>, style?: React.CSSProperties) => (
    <div
      key={`${o.event.id}:${o.start.getTime()}`}
      className="qm-event"
      data-testid="calendar-event"
      data-start={o.start.toISOString()}
      style={style}
    >
      {!o.event.all_day && <span className="qm-hint">{hhmm(o.start)} </span>}
      {o.event.title || T.untitled}
    </div>
  );
  const canWrite = (calendars ?? []).some(writable);
  const last = days[days.length - 1]!;
  const label =
    mode === "day"
      ? T.day(first.getFullYear(), first.getMonth() + 1, first.getDate(), T.weekdays[first.getDay()]!)
      : mode === "week"
        ? T.week(first.getFullYear(), first.getMonth() + 1, first.getDate(), last.getMonth() + 1, last.getDate())
        : T.month(anchor.getFullYear(), anchor.getMonth() + 1);
  return (
    <section className="qm-view" aria-label={T.title}>
      <header className="qm-view-head">
        <h1>{T.title}</h1>
        <button type="button" onClick={today}>
          {T.today}
        </button>
        <button type="button" onClick={() => move(-1)}>
          {T.prev}
        </button>
        <button type="button" onClick={() => move(1)}>
          {T.next}
        </button>
        <b>{label}</b>
        <div role="tablist" aria-label={T.modes}>
          {CAL_MODES.map((m) => (
            <button key={m} type="button" role="tab" aria-selected={m === mode} onClick={() => setMode(m)}>
              {T.mode[m]}
            </button>
          ))}
        </div>
        {calendars && canWrite && (
          <button type="button" onClick={() => setForm(true)}>
            {T.newEvent}
          </button>
        )}
      </header>
      {calendars && !canWrite && <p className="qm-empty">{T.noCalendar}</p>}
      {error && <p role="alert">{error}</p>}
      {mode === "month" && (
        <div className="qm-month" role="grid">
          {T.weekdays.map((w) => (
            <div key={w} role="columnheader">
              {w}
            </div>
          ))}
          {days.map((d) => (
            <div
              key={d.getTime()}
              role="gridcell"
              className={d.getMonth() === anchor.getMonth() ? "" : "qm-other-month"}
            >
              <span className="qm-hint">{d.getDate()}</span>
              {onDay(d).map((o) => chip(o))}
            </div>
          ))}
        </div>
      )}
      {(mode === "week" || mode === "day") && (
        <div className="qm-timegrid" style={{ gridTemplateColumns: `48px repeat(${days.length}, 1fr)` }}>
          <div />
          {days.map((d) => (
            <div key={d.getTime()} role="columnheader" data-day={localDate(d)}>
              {T.weekdays[d.getDay()]} {d.getDate()}
              {onDay(d)
                .filter((o) => o.event.all_day)
                .map((o) => chip(o))}
            </div>
          ))}
          <div className="qm-hours" style={{ height: 24 * HOUR_PX }}>
            {Array.from({ length: 24 }, (_, h) => (
              <span key={h} className="qm-hint" style={{ top: h * HOUR_PX }}>
                {pad(h)}:00
              </span>
            ))}
          </div>
          {days.map((d) => {
            const dayStart = d.getTime();
            const dayEnd = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime();
            return (
              <div key={d.getTime()} className="qm-daycol" data-day={localDate(d)} style={{ height: 24 * HOUR_PX }}>
                {onDay(d)
                  .filter((o) => !o.event.all_day)
                  .map((o) => {
                    const s = Math.max(o.start.getTime(), dayStart);
                    const e = Math.min(Math.max(o.end.getTime(), s), dayEnd);
                    const top = ((s - dayStart) / 3_600_000) * HOUR_PX;
                    return chip(o, { top, height: Math.max(HOUR_PX / 4, ((e - s) / 3_600_000) * HOUR_PX) });
                  })}
              </div>
            );
          })}
        </div>
      )}
      {mode === "list" && (
        <div className="qm-callist">
          {days.filter((d) => onDay(d).length > 0).length === 0 && <p className="qm-empty">{T.listEmpty}</p>}
          {days.map((d) => {
            const list = onDay(d);
            if (list.length === 0) return null;
            return (
              <section key={d.getTime()} aria-label={localDate(d)}>
                <h3>{T.day(d.getFullYear(), d.getMonth() + 1, d.getDate(), T.weekdays[d.getDay()]!)}</h3>
                {list.map((o) => chip(o))}
              </section>
            );
          })}
        </div>
      )}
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
