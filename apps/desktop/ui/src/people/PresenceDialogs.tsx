// The user menu's dialogs about when notifications reach the user: a pause until a chosen
// moment, and the daily do-not-disturb hours.
import { useState } from "react";
import type { Member } from "../model/types";
import { FormDialog } from "./FormDialog";
import { savePresence } from "./status";
import { DEFAULT_SCHEDULE, scheduleBody, scheduleOf } from "./userMenu";
import { USER_MENU as U } from "./texts";

export function PauseDialog({ onClose }: { onClose: () => void }) {
  const [value, setValue] = useState("");
  const run = () => {
    const t = new Date(value).getTime();
    return Number.isNaN(t) || t <= Date.now()
      ? new Error(U.pastTime)
      : savePresence({ dnd_until: new Date(t).toISOString() });
  };
  return (
    <FormDialog title={U.customTitle} run={run} ready={!!value} onClose={onClose}>
      <label>
        {U.until}
        <input type="datetime-local" value={value} onChange={(e) => setValue(e.currentTarget.value)} />
      </label>
    </FormDialog>
  );
}

export function ScheduleDialog({ me, onClose }: { me: Member; onClose: () => void }) {
  const current = scheduleOf(me);
  const [on, setOn] = useState(current !== null);
  const [start, setStart] = useState((current ?? DEFAULT_SCHEDULE).start);
  const [end, setEnd] = useState((current ?? DEFAULT_SCHEDULE).end);
  const run = () => {
    const body = scheduleBody(on, start, end);
    return body instanceof Error ? body : savePresence({ dnd_schedule: body });
  };
  return (
    <FormDialog title={U.scheduleTitle} run={run} onClose={onClose}>
      <label>
        <input type="checkbox" checked={on} onChange={(e) => setOn(e.currentTarget.checked)} />
        {U.scheduleOn}
      </label>
      <label>
        {U.start}
        <input type="time" disabled={!on} value={start} onChange={(e) => setStart(e.currentTarget.value)} />
      </label>
      <label>
        {U.end}
        <input type="time" disabled={!on} value={end} onChange={(e) => setEnd(e.currentTarget.value)} />
      </label>
    </FormDialog>
  );
}
