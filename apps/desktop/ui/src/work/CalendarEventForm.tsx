import { useState } from "react";
import { createEvent, patchEvent } from "../data/work";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { PersonPicker } from "../ui/PersonPicker";
import { errorText } from "../store/nav";
import {
  ALL_DAY_REMINDERS,
  MAX_REMINDERS,
  TIMED_REMINDERS,
  UNIT,
  formError,
  formPayload,
  reminderLabel,
  repeatChoices,
  scopedChange,
  withAllDay,
  withStart,
  type EventRecord,
  type FormFields,
  type RepeatEnd,
  type RepeatFreq,
  type Scope,
} from "./calendarForm";
import { LAST_KEY, owned, type Calendar } from "./calendars";
import { Dialog } from "../ui/Dialog";
import { ConfirmFooter } from "../ui/Button";
import { CAL as T } from "./calendarTexts";

/** The event being edited: the record, the occurrence that was opened and, for a recurring one, the scope chosen. */
export interface Editing {
  event: EventRecord;
  occurrenceStart: Date;
  scope: Scope | null;
}

/** A whole number from 1 to `max`. */
function Whole({ label, max, value, set }: { label: string; max: number; value: number; set: (n: number) => void }) {
  return (
    <input
      type="number"
      aria-label={label}
      min={1}
      max={max}
      value={value}
      onChange={(e) => set(Math.min(max, Math.max(1, Math.trunc(Number(e.currentTarget.value)) || 1)))}
    />
  );
}

function RepeatFieldset({ f, set }: { f: FormFields; set: (f: FormFields) => void }) {
  const r = f.repeat;
  const put = (patch: Partial<FormFields["repeat"]>) => set({ ...f, repeat: { ...r, ...patch } });
  return (
    <fieldset role="group" aria-label={T.repeat}>
      <label>
        {T.repeat}
        <select
          aria-label={T.repeat}
          value={r.freq}
          onChange={(e) => put({ freq: e.currentTarget.value as RepeatFreq })}
        >
          {repeatChoices(f.startDate).map(([v, label]) => (
            <option key={v} value={v}>
              {label}
            </option>
          ))}
        </select>
      </label>
      {r.freq !== "none" && (
        <>
          <label>
            <Whole label={T.interval} max={99} value={r.interval} set={(interval) => put({ interval })} />
            {UNIT[r.freq]}
            {T.every}
          </label>
          {r.freq === "weekly" && (
            <span role="group" aria-label={T.weekdaysLabel}>
              {T.weekdays.map((w, d) => (
                <label key={w}>
                  <input
                    type="checkbox"
                    checked={r.weekdays.includes(d)}
                    onChange={(e) =>
                      put({
                        weekdays: e.currentTarget.checked
                          ? [...r.weekdays, d].sort((a, b) => a - b)
                          : r.weekdays.filter((x) => x !== d),
                      })
                    }
                  />
                  {w}
                </label>
              ))}
            </span>
          )}
          <label>
            {T.repeatEnd}
            <select
              aria-label={T.repeatEnd}
              value={r.end}
              onChange={(e) => put({ end: e.currentTarget.value as RepeatEnd })}
            >
              <option value="none">{T.endNone}</option>
              <option value="date">{T.endDate}</option>
              <option value="count">{T.endCount}</option>
            </select>
          </label>
          {r.end === "date" && (
            <input
              type="date"
              aria-label={T.endDate}
              value={r.until}
              onChange={(e) => put({ until: e.currentTarget.value })}
            />
          )}
          {r.end === "count" && (
            <label>
              <Whole label={T.endCount} max={999} value={r.count} set={(count) => put({ count })} />
              {T.times}
            </label>
          )}
        </>
      )}
    </fieldset>
  );
}

function Reminders({ f, set }: { f: FormFields; set: (f: FormFields) => void }) {
  const choices: readonly number[] = f.allDay ? ALL_DAY_REMINDERS : TIMED_REMINDERS;
  const left = choices.filter((m) => !f.reminders.includes(m));
  const sorted = [...f.reminders].sort((a, b) => a - b);
  return (
    <fieldset role="group" aria-label={T.reminders}>
      <legend>
        {T.reminders} <span className="qm-hint">{T.remindersHint}</span>
      </legend>
      {sorted.map((m) => {
        const label = reminderLabel(m, f.allDay);
        return (
          <span key={m} className="qm-tag">
            {label}
            <button
              type="button"
              aria-label={T.removeReminder(label)}
              onClick={() => set({ ...f, reminders: f.reminders.filter((x) => x !== m) })}
            >
              ×
            </button>
          </span>
        );
      })}
      {f.reminders.length < MAX_REMINDERS && left.length > 0 && (
        <select
          aria-label={T.addReminder}
          value=""
          onChange={(e) => set({ ...f, reminders: [...f.reminders, Number(e.currentTarget.value)] })}
        >
          <option value="">{T.addReminder}</option>
          {left.map((m) => (
            <option key={m} value={m}>
              {reminderLabel(m, f.allDay)}
            </option>
          ))}
        </select>
      )}
    </fieldset>
  );
}

/** The form for a new event, or for editing one (a recurring one in the scope chosen before). */
export function EventForm({
  targets,
  initial,
  editing,
  onClose,
}: {
  targets: Calendar[];
  initial: FormFields;
  editing: Editing | null;
  onClose: (saved: boolean) => void;
}) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const [f, set] = useState(initial);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const name = editing ? T.editEvent : T.newEvent;
  const organizer = editing?.event.organizer_id ?? meId;

  const scope = editing?.scope ?? null;
  const save = () => {
    const why = formError(f, scope === "this");
    if (why) {
      setError(why);
      return;
    }
    const event = formPayload(f);
    setBusy(true);
    setError(null);
    const request = !editing
      ? createEvent(event)
      : patchEvent(editing.event.id, scope ? scopedChange(event, scope, editing.occurrenceStart) : event);
    request
      .then(() => {
        try {
          localStorage.setItem(LAST_KEY, f.calendarId);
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
    <Dialog form title={name} onClose={() => onClose(false)}>
      <label>
        {T.fieldTitle}
        <input maxLength={200} value={f.title} onChange={(e) => set({ ...f, title: e.currentTarget.value })} />
      </label>
      <label>
        {T.calendar}
        <select value={f.calendarId} onChange={(e) => set({ ...f, calendarId: e.currentTarget.value })}>
          {targets.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name + (owned(c, meId) ? "" : T.sharedSuffix)}
            </option>
          ))}
        </select>
      </label>
      <label>
        <input type="checkbox" checked={f.allDay} onChange={(e) => set(withAllDay(f, e.currentTarget.checked))} />
        {T.allDay}
      </label>
      <label>
        {T.start}
        <input
          type="date"
          value={f.startDate}
          onChange={(e) => set(withStart(f, e.currentTarget.value, f.startTime))}
        />
      </label>
      {!f.allDay && (
        <input
          type="time"
          aria-label={T.startTime}
          step={300}
          value={f.startTime}
          onChange={(e) => set(withStart(f, f.startDate, e.currentTarget.value))}
        />
      )}
      <label>
        {T.end}
        <input type="date" value={f.endDate} onChange={(e) => set({ ...f, endDate: e.currentTarget.value })} />
      </label>
      {!f.allDay && (
        <input
          type="time"
          aria-label={T.endTime}
          step={300}
          value={f.endTime}
          onChange={(e) => set({ ...f, endTime: e.currentTarget.value })}
        />
      )}
      {/* one occurrence keeps the series' rule */}
      {scope !== "this" && <RepeatFieldset f={f} set={set} />}
      <Reminders f={f} set={set} />
      <label>
        {T.place}
        <input
          maxLength={200}
          placeholder={T.placeHint}
          value={f.location}
          onChange={(e) => set({ ...f, location: e.currentTarget.value })}
        />
      </label>
      <label>
        {T.description}
        <textarea
          maxLength={5000}
          placeholder={T.descriptionHint}
          value={f.description}
          onChange={(e) => set({ ...f, description: e.currentTarget.value })}
        />
      </label>
      <PersonPicker
        legend={T.attendees + " — " + T.attendeesHint}
        chosen={new Set(f.attendeeIds)}
        onChange={(s) => set({ ...f, attendeeIds: [...s] })}
        include={(m) => m.user.id !== organizer}
      />
      {error && <p role="alert">{error}</p>}
      <ConfirmFooter action={T.save} onConfirm={save} onCancel={() => onClose(false)} busy={busy} />
    </Dialog>
  );
}
