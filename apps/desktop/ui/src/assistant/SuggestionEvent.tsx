// The event form behind a suggestion's "일정에 추가": prefilled from the suggestion, saved to
// one of the user's writable calendars with the calendar's own payload.
import { useEffect, useState } from "react";
import { api } from "../contract/api";
import { errorText } from "../contract/errors";
import { defaultRepeat, formError } from "../work/calendarForm";
import { eventPayload } from "../work/events";
import { CAL as T } from "../work/texts";
import { draftFields, type Draft } from "./suggestionEvent";

interface Calendar {
  id: string;
  name: string;
  can_write?: boolean;
  role?: string | null;
}

const writable = (c: Calendar) => c.can_write !== false && c.role !== "view";

/** Resolves through `onClose(true)` once the event was saved, `onClose(false)` when cancelled. */
export function SuggestionEventForm({ draft, onClose }: { draft: Draft; onClose: (saved: boolean) => void }) {
  const [f, setF] = useState(() => draftFields(draft));
  const [calendars, setCalendars] = useState<Calendar[]>([]);
  const [calendarId, setCalendarId] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    let live = true;
    api<Calendar[] | null>("GET", "/calendars").then(
      (list) => {
        if (!live) return;
        const mine = (list ?? []).filter((c) => typeof c.id === "string" && writable(c));
        setCalendars(mine);
        setCalendarId((id) => id || (mine[0]?.id ?? ""));
      },
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, []);
  const set = (change: Partial<typeof f>) => setF({ ...f, ...change });
  const save = () => {
    const s = f.allDay ? f.start.slice(0, 10) : new Date(f.start);
    const e = f.allDay ? f.end.slice(0, 10) : new Date(f.end);
    const startDate = f.start.slice(0, 10);
    const why = formError({
      title: f.title,
      calendarId,
      allDay: f.allDay,
      startDate,
      startTime: f.allDay ? "00:00" : f.start.slice(11, 16),
      endDate: f.end.slice(0, 10),
      endTime: f.allDay ? "00:00" : f.end.slice(11, 16),
      repeat: defaultRepeat(startDate),
      reminders: [],
      location: f.location,
      description: "",
      attendeeIds: f.attendeeIds,
    });
    if (why) {
      setError(why);
      return;
    }
    setBusy(true);
    const body = eventPayload({
      calendarId,
      title: f.title,
      description: "",
      location: f.location,
      allDay: f.allDay,
      start: s,
      end: e,
      recurrence: null,
      reminders: f.allDay ? [] : [10],
      attendeeIds: f.attendeeIds,
    });
    api("POST", "/events", { body }).then(
      () => onClose(true),
      (err: unknown) => {
        setError(T.saveFailed + errorText(err));
        setBusy(false);
      },
    );
  };
  const kind = f.allDay ? "date" : "datetime-local";
  return (
    <div className="qm-modal" role="dialog" aria-label={T.newEvent}>
      <h2>{T.newEvent}</h2>
      <label>
        {T.fieldTitle}
        <input maxLength={200} value={f.title} onChange={(ev) => set({ title: ev.currentTarget.value })} />
      </label>
      <label>
        {T.calendar}
        <select value={calendarId} onChange={(ev) => setCalendarId(ev.currentTarget.value)}>
          {calendars.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </select>
      </label>
      <label>
        <input type="checkbox" checked={f.allDay} onChange={(ev) => set({ allDay: ev.currentTarget.checked })} />
        {T.allDay}
      </label>
      <label>
        {T.start}
        <input
          type={kind}
          value={f.allDay ? f.start.slice(0, 10) : f.start}
          onChange={(ev) => set({ start: ev.currentTarget.value })}
        />
      </label>
      <label>
        {T.end}
        <input
          type={kind}
          value={f.allDay ? f.end.slice(0, 10) : f.end}
          onChange={(ev) => set({ end: ev.currentTarget.value })}
        />
      </label>
      <label>
        {T.place}
        <input value={f.location} onChange={(ev) => set({ location: ev.currentTarget.value })} />
      </label>
      {error && <p role="alert">{error}</p>}
      <footer>
        <button type="button" className="secondary" onClick={() => onClose(false)}>
          {T.cancel}
        </button>
        <button type="button" disabled={busy} onClick={save}>
          {T.save}
        </button>
      </footer>
    </div>
  );
}
