import { useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { localDate } from "../model/dates";
import { owned, sharedWithMe, type Calendar } from "./calendars";
import { modeDays } from "./recurrence";
import { CalendarInfo, CalendarSettings } from "./CalendarSettings";
import { CAL, LEAVE, PANEL as T } from "./calendarTexts";
import type { LeaveScope } from "./calendarLeave";
import { Icon } from "../ui/icons";

/** The leave layer's switches; absent while approvals are off. */
export interface LeaveLayer {
  shown: boolean;
  setShown: (on: boolean) => void;
  scope: LeaveScope;
  setScope: (scope: LeaveScope) => void;
  /** the user belongs to no unit, so the department holds his own leave alone */
  ownOnly: boolean;
}

function LeaveSection({ layer }: { layer: LeaveLayer }) {
  return (
    <section aria-label={LEAVE.title}>
      <h3>{LEAVE.title}</h3>
      <label title={LEAVE.hint}>
        <input type="checkbox" checked={layer.shown} onChange={(e) => layer.setShown(e.currentTarget.checked)} />
        {LEAVE.title}
      </label>
      <p className="qm-hint">{LEAVE.hint}</p>
      <div role="radiogroup" aria-label={LEAVE.title}>
        {(["department", "company"] as const).map((scope) => (
          <label key={scope}>
            <input
              type="radio"
              name="qm-leave-scope"
              checked={layer.scope === scope}
              onChange={() => {
                layer.setScope(scope);
                layer.setShown(true);
              }}
            />
            {LEAVE[scope]}
          </label>
        ))}
      </div>
      {layer.ownOnly && layer.scope === "department" && <p className="qm-hint">{LEAVE.ownOnly}</p>}
    </section>
  );
}

export const INVITED_HIDDEN_KEY = "qm.cal.invitedHidden";
export const SHOW_TASKS_KEY = "qm.cal.showTasks";

/** A stored on/off preference ("1"/"0"), with its default when unset. */
export function readFlag(key: string, fallback: boolean): boolean {
  try {
    const v = localStorage.getItem(key);
    return v === null ? fallback : v === "1";
  } catch {
    return fallback;
  }
}
export function writeFlag(key: string, on: boolean): void {
  try {
    localStorage.setItem(key, on ? "1" : "0");
  } catch {
    // only a preference
  }
}

/** The side panel: a month picker, the user's and shared calendars, and the other layers. */
export function CalendarPanel({
  calendars,
  onHide,
  anchor,
  setAnchor,
  range,
  invitedShown,
  setInvitedShown,
  hasInvited,
  tasksShown,
  setTasksShown,
  leave,
  onChanged,
}: {
  calendars: Calendar[];
  /** Shows or hides a calendar (at once; the view says when the server refused). */
  onHide: (calendarId: string, hidden: boolean) => void;
  anchor: Date;
  setAnchor: (d: Date) => void;
  range: { first: Date; after: Date };
  invitedShown: boolean;
  setInvitedShown: (on: boolean) => void;
  hasInvited: boolean;
  tasksShown: boolean;
  setTasksShown: (on: boolean) => void;
  leave: LeaveLayer | null;
  onChanged: () => void;
}) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const [month, setMonth] = useState(() => new Date(anchor.getFullYear(), anchor.getMonth(), 1));
  const [dialog, setDialog] = useState<
    { kind: "settings"; cal: Calendar | null } | { kind: "info"; id: string } | null
  >(null);
  const mine = calendars.filter((c) => owned(c, meId));
  const others = sharedWithMe(calendars, meId);
  const days = modeDays("month", month);

  const setHidden = (c: Calendar, hidden: boolean) => onHide(c.id, hidden);
  const row = (c: Calendar) => {
    const mineToo = owned(c, meId);
    const label = mineToo ? c.name : T.ownerCalendar(c.owner_name ?? T.unknownUser) + " · " + c.name;
    return (
      <li key={c.id} data-testid="calendar-row" data-calendar-id={c.id}>
        <label>
          <input
            type="checkbox"
            aria-label={label}
            checked={!c.hidden}
            onChange={(e) => setHidden(c, !e.currentTarget.checked)}
          />
          <span className="qm-cal-swatch" style={{ background: c.color ?? "#64748b" }} />
          {mineToo ? c.name : <span title={T.ownerCalendar(c.owner_name ?? T.unknownUser)}>{c.name}</span>}
        </label>
        {mineToo && (c.shares?.length ?? 0) > 0 && <span className="qm-hint"> {T.sharedCount(c.shares!.length)}</span>}
        {!mineToo && c.role === "view" && (
          <span className="qm-hint" title={T.viewOnly} aria-label={T.viewOnly}>
            {" "}
            <Icon name="lock" />
          </span>
        )}
        <button
          type="button"
          aria-label={`${c.name} ${mineToo ? T.settings : T.info}`}
          onClick={() => setDialog(mineToo ? { kind: "settings", cal: c } : { kind: "info", id: c.id })}
        >
          {mineToo ? T.settings : T.info}
        </button>
      </li>
    );
  };
  const info = dialog?.kind === "info" ? calendars.find((c) => c.id === dialog.id) : undefined;

  return (
    <aside className="qm-cal-panel" aria-label={CAL.title}>
      <section aria-label={CAL.month(month.getFullYear(), month.getMonth() + 1)}>
        <header>
          <button
            type="button"
            aria-label={T.prevMonth}
            onClick={() => setMonth(new Date(month.getFullYear(), month.getMonth() - 1, 1))}
          >
            ‹
          </button>
          <b>{CAL.month(month.getFullYear(), month.getMonth() + 1)}</b>
          <button
            type="button"
            aria-label={T.nextMonth}
            onClick={() => setMonth(new Date(month.getFullYear(), month.getMonth() + 1, 1))}
          >
            ›
          </button>
        </header>
        <div className="qm-cal-picker">
          {CAL.weekdays.map((w) => (
            <span key={w} className="qm-hint">
              {w}
            </span>
          ))}
          {days.map((d) => {
            const inRange = d >= range.first && d < range.after;
            return (
              <button
                key={d.getTime()}
                type="button"
                data-day-pick={localDate(d)}
                data-in-range={inRange || undefined}
                className={d.getMonth() === month.getMonth() ? "" : "qm-other-month"}
                onClick={() => setAnchor(d)}
              >
                {d.getDate()}
              </button>
            );
          })}
        </div>
      </section>
      <section aria-label={T.mine}>
        <h3>{T.mine}</h3>
        <ul>{mine.map(row)}</ul>
        <button type="button" onClick={() => setDialog({ kind: "settings", cal: null })}>
          {T.create}
        </button>
      </section>
      {leave && <LeaveSection layer={leave} />}
      {others.length > 0 && (
        <section aria-label={T.sharedWithMe}>
          <h3>{T.sharedWithMe}</h3>
          <ul>{others.map(row)}</ul>
        </section>
      )}
      <section aria-label={T.others}>
        <h3>{T.others}</h3>
        <label title={T.invitedHint}>
          <input type="checkbox" checked={invitedShown} onChange={(e) => setInvitedShown(e.currentTarget.checked)} />
          {T.invited}
        </label>
        <p className="qm-hint">{hasInvited ? T.invitedHint : T.invitedNone}</p>
        <label title={T.taskDueHint}>
          <input type="checkbox" checked={tasksShown} onChange={(e) => setTasksShown(e.currentTarget.checked)} />
          {T.taskDue}
        </label>
        <p className="qm-hint">{T.taskDueHint}</p>
      </section>
      {dialog?.kind === "settings" && (
        <CalendarSettings
          calendar={dialog.cal}
          onClose={(changed) => {
            setDialog(null);
            if (changed) onChanged();
          }}
        />
      )}
      {info && <CalendarInfo calendar={info} onHide={(h) => setHidden(info, h)} onClose={() => setDialog(null)} />}
    </aside>
  );
}
