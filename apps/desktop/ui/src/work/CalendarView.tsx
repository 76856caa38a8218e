import { useCallback, useEffect, useMemo, useState, type CSSProperties } from "react";
import { localDate, localTime } from "../model/dates";
import { formOf, newEventStart, newForm, type EventRecord, type Scope } from "./calendarForm";
import { LAST_KEY, defaultCalendar, writable } from "./calendars";
import { EventForm, type Editing } from "./CalendarEventForm";
import { EventDetails } from "./CalendarEventDetails";
import { useEventDrag } from "./calendarDrag";
import { CalendarPanel, INVITED_HIDDEN_KEY, SHOW_TASKS_KEY } from "./CalendarPanel";
import { gtd, loadGtd } from "./tasks";
import { COMPANY_LEAVE_KEY, SHOW_LEAVE_KEY, leaveLabel, leaveOn, useLeave } from "./calendarLeave";
import { useStore } from "../store/store";
import { select, workspace } from "../store/workspace";
import { CAL_MODES, expandAll, modeDays, stepAnchor, type Occurrence } from "./recurrence";
import {
  moveOccurrence,
  useCalendarData,
  useCalendarKeys,
  useStoredFlag,
  useStoredMode,
  useToast,
  whenText,
} from "./calendarHooks";
import { DayList, HOUR_PX, MonthGrid, TimeGrid } from "./CalendarGrids";
import { CAL as T, PANEL } from "./calendarTexts";
import { errorText } from "../store/nav";

type CalEvent = EventRecord;

/** The 42 days shown for a month: from the start of the week holding the first of the month. */
export const monthDays = (year: number, month0: number): Date[] => modeDays("month", new Date(year, month0, 1));

/** The local day keys an occurrence covers: all-day ones by their UTC dates, the end day excluded. */
function covers(o: Occurrence<CalEvent>, key: string): boolean {
  if (o.event.all_day) return o.start.toISOString().slice(0, 10) <= key && key < o.end.toISOString().slice(0, 10);
  const s = localDate(o.start);
  // an event ending at midnight does not reach into the next day
  const last = localDate(new Date(Math.max(o.start.getTime(), o.end.getTime() - 1)));
  return s <= key && key <= last;
}

const lastUsed = () => {
  try {
    return localStorage.getItem(LAST_KEY);
  } catch {
    return null;
  }
};

/** The days of the mode around the anchor, and the day after the last. */
function useRange(mode: ReturnType<typeof useStoredMode>[0], anchor: Date) {
  return useMemo(() => {
    const days = modeDays(mode, anchor);
    const first = days[0]!;
    return { days, first, after: new Date(first.getFullYear(), first.getMonth(), first.getDate() + days.length) };
  }, [mode, anchor]);
}

/** The heading of the shown range: its day, its week's first and last day, or its month. */
function rangeLabel(mode: string, days: Date[], anchor: Date): string {
  const first = days[0]!;
  const last = days[days.length - 1]!;
  if (mode === "day")
    return T.day(first.getFullYear(), first.getMonth() + 1, first.getDate(), T.weekdays[first.getDay()]!);
  if (mode === "week")
    return T.week(first.getFullYear(), first.getMonth() + 1, first.getDate(), last.getMonth() + 1, last.getDate());
  return T.month(anchor.getFullYear(), anchor.getMonth() + 1);
}

export function CalendarView() {
  const [mode, setMode] = useStoredMode();
  const [anchor, setAnchor] = useState(() => new Date());
  const { days, first, after } = useRange(mode, anchor);
  const [toast, setToast] = useToast();
  const hideFailed = useCallback((e: unknown) => setToast({ text: PANEL.toggleFailed + errorText(e) }), [setToast]);
  const { calendars, hide, events, setEvents, error, revision, reload } = useCalendarData(first, after, hideFailed);
  const [form, setForm] = useState<{ initial: ReturnType<typeof newForm>; editing: Editing | null } | null>(null);
  const [opened, setOpened] = useState<{ id: string; start: number } | null>(null);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);

  const [invitedHidden, setInvitedHidden] = useStoredFlag(INVITED_HIDDEN_KEY, false);
  const [tasksShown, setTasksShown] = useStoredFlag(SHOW_TASKS_KEY, true);
  const [leaveShown, setLeaveShown] = useStoredFlag(SHOW_LEAVE_KEY, true);
  const [companyLeave, setCompanyLeave] = useStoredFlag(COMPANY_LEAVE_KEY, false);
  const gtdState = useStore(gtd, (s) => s.state);
  useEffect(() => {
    if (tasksShown && !gtdState) void loadGtd().catch(() => undefined);
  }, [tasksShown, gtdState]);
  const visible = useMemo(() => {
    const byId = new Map((calendars ?? []).map((c) => [c.id, c]));
    return events.filter((e) => {
      const c = byId.get(e.calendar_id);
      // an event of a calendar the user cannot see is one he was invited to
      return c ? !c.hidden : !invitedHidden;
    });
  }, [events, calendars, invitedHidden]);
  const hasInvited = useMemo(() => {
    const ids = new Set((calendars ?? []).map((c) => c.id));
    return events.some((e) => !ids.has(e.calendar_id));
  }, [events, calendars]);
  const shown = useMemo(() => expandAll(visible, first, after), [visible, first, after]);
  const approvals = useStore(workspace, (s) => s.approvalsEnabled);
  const hasUnit = useStore(workspace, (s) => !!(meId && s.members[meId]?.profile.org_unit_id));
  const leaveScope = companyLeave ? "company" : "department";
  const leave = useLeave(approvals && leaveShown, leaveScope, { first, after }, { id: meId, hasUnit }, revision);
  const dueTasks = (d: Date) => {
    if (!tasksShown || !gtdState) return [];
    const key = localDate(d);
    return gtdState.tasks.filter((t) => t.status !== "done" && t.due_date === key);
  };
  const extras = (d: Date) => [
    ...leaveOn(leave.leave, localDate(d)).map((l) => (
      <div key={`leave:${l.user_id}:${l.start_date}`} className="qm-event qm-cal-leave" data-testid="calendar-leave">
        {leaveLabel(l)}
      </div>
    )),
    ...dueTasks(d).map((t) => (
      <div key={"task:" + t.id} className="qm-event qm-cal-task" data-testid="calendar-task">
        ☐ {t.title || T.untitled}
      </div>
    )),
  ];
  const move = useCallback((n: number) => setAnchor((a) => stepAnchor(mode, a, n)), [mode]);
  const today = useCallback(() => setAnchor(new Date()), []);
  useCalendarKeys(!!form || !!opened, today, move);

  const calById = new Map((calendars ?? []).map((c) => [c.id, c]));
  const editable = (e: EventRecord) => {
    const c = calById.get(e.calendar_id);
    return !!c && writable(c);
  };
  const drag = useEventDrag<Occurrence<CalEvent>>({
    pxPerHour: HOUR_PX,
    onDrop: (o, at) => moveOccurrence(o, at, setEvents, setToast, reload),
  });
  const onDay = (d: Date) => shown.filter((o) => covers(o, localDate(d)));
  const chip = (o: Occurrence<CalEvent>, style?: CSSProperties) => (
    <div
      key={`${o.event.id}:${o.start.getTime()}`}
      className="qm-event"
      data-testid="calendar-event"
      data-start={o.start.toISOString()}
      title={o.event.title || T.untitled}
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
      {!o.event.all_day && <span className="qm-hint">{localTime(o.start)} </span>}
      {o.event.title || T.untitled}
    </div>
  );
  const targets = (calendars ?? []).filter(writable);
  const canWrite = targets.length > 0;
  /** A new event on a day (today when none) at an hour (the default start when none). */
  const openNew = (day: Date | null, hour: number | null) =>
    setForm({
      initial: newForm(defaultCalendar(targets, lastUsed(), meId), newEventStart(new Date(), day, hour)),
      editing: null,
    });
  const onEmpty = (d: Date, hour: number | null, onSelf: boolean) => {
    if (!drag.swallowClick() && onSelf && canWrite) openNew(d, hour);
  };
  const openedOcc = opened
    ? (shown.find((o) => o.event.id === opened.id && o.start.getTime() === opened.start) ?? null)
    : null;
  /** Editing all of a series shows the series' own start; one occurrence or those after it, the occurrence's. */
  const openEdit = (o: Occurrence<CalEvent>, scope: Scope | null) =>
    setForm({
      initial: formOf(o.event, scope === "all" ? undefined : o.start),
      editing: { event: o.event, occurrenceStart: o.start, scope },
    });
  const drawing = { days, onDay, extras, chip, onEmpty };
  return (
    <section className="qm-view qm-cal-layout" aria-label={T.title}>
      {calendars && (
        <CalendarPanel
          calendars={calendars}
          onHide={hide}
          anchor={anchor}
          setAnchor={setAnchor}
          range={{ first, after }}
          invitedShown={!invitedHidden}
          setInvitedShown={(on) => setInvitedHidden(!on)}
          hasInvited={hasInvited}
          tasksShown={tasksShown}
          setTasksShown={setTasksShown}
          leave={
            approvals
              ? {
                  shown: leaveShown,
                  setShown: setLeaveShown,
                  scope: leaveScope,
                  setScope: (scope) => setCompanyLeave(scope === "company"),
                  ownOnly: !hasUnit,
                }
              : null
          }
          onChanged={reload}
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
          <b>{rangeLabel(mode, days, anchor)}</b>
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
        {mode === "month" && <MonthGrid {...drawing} month={anchor.getMonth()} />}
        {(mode === "week" || mode === "day") && <TimeGrid {...drawing} />}
        {mode === "list" && <DayList {...drawing} />}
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
            reload();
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
            if (saved) reload();
          }}
        />
      )}
    </section>
  );
}
