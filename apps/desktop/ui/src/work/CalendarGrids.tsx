// The calendar's four drawings of its days: the month grid, the week and day time grids, and the
// list. Each draws the occurrences and extra chips (leave, due tasks) it is handed for a day.
import type { CSSProperties, ReactNode } from "react";
import { localDate } from "../model/dates";
import type { EventRecord } from "./calendarForm";
import type { Occurrence } from "./recurrence";
import { CAL as T } from "./calendarTexts";

export const HOUR_PX = 60;
const pad = (n: number) => String(n).padStart(2, "0");

export interface DayDrawing {
  days: Date[];
  /** The occurrences shown on a day. */
  onDay: (d: Date) => Occurrence<EventRecord>[];
  /** The chips of a day beside its events. */
  extras: (d: Date) => ReactNode[];
  chip: (o: Occurrence<EventRecord>, style?: CSSProperties) => ReactNode;
  /** A press on a day's empty space, at an hour on the time grids; `onSelf` when not on a chip. */
  onEmpty: (d: Date, hour: number | null, onSelf: boolean) => void;
}

export function MonthGrid({ days, onDay, extras, chip, onEmpty, month }: DayDrawing & { month: number }) {
  return (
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
          className={d.getMonth() === month ? "" : "qm-other-month"}
          onClick={(ev) => onEmpty(d, null, ev.target === ev.currentTarget)}
        >
          <span className="qm-hint">{d.getDate()}</span>
          {onDay(d).map((o) => chip(o))}
          {extras(d)}
        </div>
      ))}
    </div>
  );
}

export function TimeGrid({ days, onDay, extras, chip, onEmpty }: DayDrawing) {
  return (
    <div className="qm-timegrid" style={{ gridTemplateColumns: `48px repeat(${days.length}, 1fr)` }}>
      <div />
      {days.map((d) => (
        <div key={d.getTime()} role="columnheader" data-day={localDate(d)}>
          {T.weekdays[d.getDay()]} {d.getDate()}
          {onDay(d)
            .filter((o) => o.event.all_day)
            .map((o) => chip(o))}
          {extras(d)}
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
              const y = ev.clientY - ev.currentTarget.getBoundingClientRect().top;
              onEmpty(d, Math.min(23, Math.max(0, Math.floor(y / HOUR_PX))), ev.target === ev.currentTarget);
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
  );
}

export function DayList({ days, onDay, extras, chip }: Omit<DayDrawing, "onEmpty">) {
  const filled = days.filter((d) => onDay(d).length + extras(d).length > 0);
  return (
    <div className="qm-callist">
      {filled.length === 0 && <p className="qm-empty">{T.listEmpty}</p>}
      {filled.map((d) => (
        <section key={d.getTime()} aria-label={localDate(d)}>
          <h3>{T.day(d.getFullYear(), d.getMonth() + 1, d.getDate(), T.weekdays[d.getDay()]!)}</h3>
          {onDay(d).map((o) => chip(o))}
          {extras(d)}
        </section>
      ))}
    </div>
  );
}
