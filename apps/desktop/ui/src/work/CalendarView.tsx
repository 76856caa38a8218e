import { useEffect, useMemo, useState } from "react";
import { api, path } from "../contract/api";
import { errorText } from "../store/nav";
import {
  formOf,
  localDate,
  movedPayload,
  newEventStart,
  newForm,
  scopedChange,
  type EventRecord,
  type Scope,
} from "./calendarForm";
import { LAST_KEY, defaultCalendar, writable, type Calendar } from "./calendars";
import { EventForm, type Editing } from "./CalendarEventForm";
import { EventDetails } from "./CalendarEventDetails";
import { useEventDrag } from "./calendarDrag";
import { CalendarPanel, INVITED_HIDDEN_KEY, SHOW_TASKS_KEY, readFlag, writeFlag } from "./CalendarPanel";
import { gtd, loadGtd } from "./tasks";
import { COMPANY_LEAVE_KEY, SHOW_LEAVE_KEY, leaveLabel, leaveOn, useLeave } from "./calendarLeave";
import { useStore } from "../store/store";
import { featureSinks, select, workspace } from "../store/workspace";
import {
  CAL_MODES,
  MODE_KEY,
  expandAll,
  modeDays,
  readMode,
  stepAnchor,
  type CalMode,
  type Occurrence,
} from "./recurrence";
import { CAL as T } from "./calendarTexts";

type CalEvent = EventRecord;

const DAY = 86_400_000;
const pad = (n: number) => String(n).padStart(2, "0");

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

/** A moved event's new start: "6월 3일 09:15", or the date alone for all-day events. */
function whenText(at: Date, allDay: boolean): string {
  if (allDay) return `${at.getUTCMonth() + 1}월 ${at.getUTCDate()}일`;
  return `${at.getMonth() + 1}월 ${at.getDate()}일 ${hhmm(at)}`;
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

export function CalendarView() {
  const [mode, setModeState] = useState<CalMode>(readStoredMode);
  const [anchor, setAnchor] = useState(() => new Date());
  const [calendars, setCalendars] = useState<Calendar[] | null>(null);
  const [events, setEvents] = useState<CalEvent[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [form, setForm] = useState<{ initial: ReturnType<typeof newForm>; editing: Editing | null } | null>(null);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const [opened, setOpened] = useState<{ id: string; start: number } | null>(null);
  const [toast, setToast] = useState<{ text: string; channelId?: string } | null>(null);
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
  }, [revision]);
  useEffect(() => {
    if (!toast) return;
    const t = setTimeout(() => setToast(null), 6000);
    return () => clearTimeout(t);
  }, [toast]);
  useEffect(() => {
    const sync = () => setRevision((r) => r + 1);
    featureSinks.set("calendar_sync", sync);
    return () => {
      if (featureSinks.get("calendar_sync") === sync) featureSinks.delete("calendar_sync");
    };
  }, []);
  useEffect(() => {
    // the visible range widened by a day on each side
    const from = new Date(first.getTime() - DAY).toISOString();
    const to = new Date(after.getTime() + DAY).toISOString();
    // an answer for a range already left behind is dropped
    let current = true;
    api<CalEvent[] | { events?: CalEvent[] } | null>("GET", "/events", { query: { from, to } })
      .then((r) => {
        if (!current) return;
        const list: unknown[] = Array.isArray(r) ? r : Array.isArray(r?.events) ? r.events : [];
        // a record without an id cannot be shown or changed
        setEvents(list.filter((e): e is CalEvent => typeof (e as Partial<CalEvent> | null)?.id === "string"));
      })
      .catch((e: unknown) => {
        if (current) setError(errorText(e));
      });
    return () => {
      current = false;
    };
  }, [first, after, revision]);

  const [invitedShown, setInvitedShownState] = useState(() => !readFlag(INVITED_HIDDEN_KEY, false));
  const [tasksShown, setTasksShownState] = useState(() => readFlag(SHOW_TASKS_KEY, true));
  const gtdState = useStore(gtd, (s) => s.state);
  useEffect(() => {
    if (tasksShown && !gtdState) void loadGtd().catch(() => undefined);
  }, [tasksShown, gtdState]);
  const visible = useMemo(() => {
    const byId = new Map((calendars ?? []).map((c) => [c.id, c]));
    return events.filter((e) => {
      const c = byId.get(e.calendar_id);
      // an event of a calendar the user cannot see is one he was invited to
      return c ? !c.hidden : invitedShown;
    });
  }, [events, calendars, invitedShown]);
  const hasInvited = useMemo(() => {
    const ids = new Set((calendars ?? []).map((c) => c.id));
    return events.some((e) => !ids.has(e.calendar_id));
  }, [events, calendars]);
  const shown = useMemo(() => expandAll(visible, first, after), [visible, first, after]);
  const approvals = useStore(workspace, (s) => s.approvalsEnabled);
  const hasUnit = useStore(workspace, (s) => !!(meId && s.members[meId]?.profile.org_unit_id));
  const [leaveShown, setLeaveShownState] = useState(() => readFlag(SHOW_LEAVE_KEY, true));
  const [companyLeave, setCompanyLeave] = useState(() => readFlag(COMPANY_LEAVE_KEY, false));
  const leaveScope = companyLeave ? "company" : "department";
  const leave = useLeave(approvals && leaveShown, leaveScope, { first, after }, { id: meId, hasUnit }, revision);
  const leaveChips = (d: Date) =>
    leaveOn(leave.leave, localDate(d)).map((l) => (
      <div key={`leave:${l.user_id}:${l.start_date}`} className="qm-event qm-cal-leave" data-testid="calendar-leave">
        {leaveLabel(l)}
      </div>
    ));
  const dueTasks = (d: Date) => {
    if (!tasksShown || !gtdState) return [];
    const key = localDate(d);
    return gtdState.tasks.filter((t) => t.status !== "done" && t.due_date === key);
  };
  const dueOn = (d: Date) => [
    ...leaveChips(d),
    ...dueTasks(d).map((t) => (
      <div key={"task:" + t.id} className="qm-event qm-cal-task" data-testid="calendar-task">
        ☐ {t.title || T.untitled}
      </div>
    )),
  ];
  const extraCount = (d: Date) => leaveOn(leave.leave, localDate(d)).length + dueTasks(d).length;
  const move = (n: number) => setAnchor((a) => stepAnchor(mode, a, n));
  const today = () => setAnchor(new Date());
  useEffect(() => {
    const onKey = (ev: KeyboardEvent) => {
      const t = ev.target as HTMLElement | null;
      if (form || opened || ev.altKey || ev.ctrlKey || ev.metaKey) return;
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

  const calById = new Map((calendars ?? []).map((c) => [c.id, c]));
  const editable = (e: EventRecord) => {
    const c = calById.get(e.calendar_id);
    return !!c && writable(c);
  };
  const moveEvent = (o: Occurrence<CalEvent>, at: Date) => {
    const e = o.event;
    const recurring = !!e.recurrence;
    const end = new Date(at.getTime() + (o.end.getTime() - o.start.getTime()));
    const event = movedPayload(e, at, end);
    const body = recurring ? scopedChange(event, "this", o.start) : { event, scope: "all" };
    const url = path`/events/${e.id}`;
    const done = (recurring ? T.movedThis : T.moved) + " · " + whenText(at, e.all_day);
    void api<EventRecord | null>("GET", url)
      .then((fresh) => {
        if (fresh && !sameVersion(fresh, e)) {
          setToast({ text: T.changedOnServer });
          setRevision((r) => r + 1);
          return;
        }
        // a single event moves at once; an occurrence waits for the answer
        if (!recurring)
          setEvents((list) =>
            list.map((x) => (x.id === e.id ? { ...x, starts_at: event.starts_at, ends_at: event.ends_at } : x)),
          );
        return api("PATCH", url, { body }).then(() => {
          setToast({ text: done });
          setRevision((r) => r + 1);
        });
      })
      .catch((err: unknown) => {
        setEvents((list) => list.map((x) => (x.id === e.id ? e : x)));
        setToast({ text: T.moveFailed + errorText(err) });
      });
  };
  const drag = useEventDrag<Occurrence<CalEvent>>({ pxPerHour: HOUR_PX, onDrop: moveEvent });
  const onDay = (d: Date) => shown.filter((o) => covers(o, localDate(d)));
  const chip = (o: Occurrence<CalEvent>, style?: React.CSSProperties) => (
    <div
      key={`${o.event.id}:${o.start.getTime()}`}
      className="qm-event"
      data-testid="calendar-event"
      data-start={o.start.toISOString()}
      role="button"
      tabIndex={0}
      data-dragging={drag.dragging === o || undefined}
      style={style}
      onPointerDown={(ev) => {
        if (editable(o.event)) drag.onPointerDown(o, o.start, o.event.all_day, ev);
      }}
      onClick={() => {
        if (!drag.swallowClick()) setOpened({ id: o.event.id, start: o.start.getTime() });
      }}
      onKeyDown={(ev) => {
        if (ev.key === "Enter") setOpened({ id: o.event.id, start: o.start.getTime() });
      }}
    >
      {!o.event.all_day && <span className="qm-hint">{hhmm(o.start)} </span>}
      {o.event.title || T.untitled}
    </div>
  );
  const targets = (calendars ?? []).filter(writable);
  const canWrite = targets.length > 0;
  const lastUsed = () => {
    try {
      return localStorage.getItem(LAST_KEY);
    } catch {
      return null;
    }
  };
  /** A new event on a day (today when none) at an hour (the default start when none). */
  const openNew = (day: Date | null, hour: number | null) =>
    setForm({
      initial: newForm(defaultCalendar(targets, lastUsed(), meId), newEventStart(new Date(), day, hour)),
      editing: null,
    });
  const openedOcc = opened
    ? (shown.find((o) => o.event.id === opened.id && o.start.getTime() === opened.start) ?? null)
    : null;
  /** Editing all of a series shows the series' own start; one occurrence or those after it, the occurrence's. */
  const openEdit = (o: Occurrence<CalEvent>, scope: Scope | null) =>
    setForm({
      initial: formOf(o.event, scope === "all" ? undefined : o.start),
      editing: { event: o.event, occurrenceStart: o.start, scope },
    });
  const last = days[days.length - 1]!;
  const label =
    mode === "day"
      ? T.day(first.getFullYear(), first.getMonth() + 1, first.getDate(), T.weekdays[first.getDay()]!)
      : mode === "week"
        ? T.week(first.getFullYear(), first.getMonth() + 1, first.getDate(), last.getMonth() + 1, last.getDate())
        : T.month(anchor.getFullYear(), anchor.getMonth() + 1);
  return (
    <section className="qm-view qm-cal-layout" aria-label={T.title}>
      {calendars && (
        <CalendarPanel
          calendars={calendars}
          setCalendars={(f) => setCalendars((c) => (c ? f(c) : c))}
          anchor={anchor}
          setAnchor={setAnchor}
          range={{ first, after }}
          invitedShown={invitedShown}
          setInvitedShown={(on) => {
            setInvitedShownState(on);
            writeFlag(INVITED_HIDDEN_KEY, !on);
          }}
          hasInvited={hasInvited}
          tasksShown={tasksShown}
          setTasksShown={(on) => {
            setTasksShownState(on);
            writeFlag(SHOW_TASKS_KEY, on);
          }}
          leave={
            approvals
              ? {
                  shown: leaveShown,
                  setShown: (on) => {
                    setLeaveShownState(on);
                    writeFlag(SHOW_LEAVE_KEY, on);
                  },
                  scope: leaveScope,
                  setScope: (scope) => {
                    setCompanyLeave(scope === "company");
                    writeFlag(COMPANY_LEAVE_KEY, scope === "company");
                  },
                  ownOnly: !hasUnit,
                }
              : null
          }
          onChanged={() => setRevision((r) => r + 1)}
          onToast={(text) => setToast({ text })}
        />
      )}
      <div className="qm-cal-main">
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
            <button type="button" onClick={() => openNew(null, null)}>
              {T.newEvent}
            </button>
          )}
        </header>
        {calendars && !canWrite && <p className="qm-empty">{T.noCalendar}</p>}
        {(error ?? leave.error) && <p role="alert">{error ?? leave.error}</p>}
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
                data-day={localDate(d)}
                className={d.getMonth() === anchor.getMonth() ? "" : "qm-other-month"}
                onClick={(ev) => {
                  if (!drag.swallowClick() && ev.target === ev.currentTarget && canWrite) openNew(d, null);
                }}
              >
                <span className="qm-hint">{d.getDate()}</span>
                {onDay(d).map((o) => chip(o))}
                {dueOn(d)}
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
                {dueOn(d)}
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
                <div
                  key={d.getTime()}
                  className="qm-daycol"
                  data-day={localDate(d)}
                  data-timegrid=""
                  style={{ height: 24 * HOUR_PX }}
                  onClick={(ev) => {
                    // an empty slot starts a new event at its hour
                    if (drag.swallowClick() || ev.target !== ev.currentTarget || !canWrite) return;
                    const y = ev.clientY - ev.currentTarget.getBoundingClientRect().top;
                    openNew(d, Math.min(23, Math.max(0, Math.floor(y / HOUR_PX))));
                  }}
                >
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
            {days.filter((d) => onDay(d).length + extraCount(d) > 0).length === 0 && (
              <p className="qm-empty">{T.listEmpty}</p>
            )}
            {days.map((d) => {
              const list = onDay(d);
              if (list.length + extraCount(d) === 0) return null;
              return (
                <section key={d.getTime()} aria-label={localDate(d)}>
                  <h3>{T.day(d.getFullYear(), d.getMonth() + 1, d.getDate(), T.weekdays[d.getDay()]!)}</h3>
                  {list.map((o) => chip(o))}
                  {dueOn(d)}
                </section>
              );
            })}
          </div>
        )}
      </div>
      {openedOcc && (
        <EventDetails
          event={openedOcc.event}
          start={openedOcc.start}
          end={openedOcc.end}
          calendar={calById.get(openedOcc.event.calendar_id)}
          canEdit={editable(openedOcc.event)}
          onEdit={(scope) => {
            setOpened(null);
            openEdit(openedOcc, scope);
          }}
          onReplace={(e) => setEvents((list) => list.map((x) => (x.id === e.id ? e : x)))}
          onDeleted={() => {
            setOpened(null);
            setRevision((r) => r + 1);
          }}
          onShared={(name, channelId) => setToast({ text: T.shared(name), channelId })}
          onClose={() => setOpened(null)}
        />
      )}
      {drag.label && (
        <div className="qm-drag-label" style={{ left: drag.label.x + 12, top: drag.label.y + 12 }}>
          {drag.label.at && drag.dragging
            ? (drag.dragging.event.recurrence ? T.dragThisOnly : "") +
              whenText(drag.label.at, drag.dragging.event.all_day)
            : T.dragCancel}
        </div>
      )}
      {toast && (
        <div className="qm-toast" role="status">
          {toast.text}
          {toast.channelId && (
            <button
              type="button"
              onClick={() => {
                const id = toast.channelId!;
                setToast(null);
                select(id);
              }}
            >
              {T.view}
            </button>
          )}
        </div>
      )}
      {form && calendars && (
        <EventForm
          targets={targets}
          initial={form.initial}
          editing={form.editing}
          onClose={(saved) => {
            setForm(null);
            if (saved) setRevision((r) => r + 1);
          }}
        />
      )}
    </section>
  );
}
