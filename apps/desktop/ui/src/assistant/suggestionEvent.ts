// The event form's fields prefilled from a suggestion: local date-time values for a timed
// event, inclusive dates for an all-day one.
import type { eventDraft } from "./suggestions";

export type Draft = ReturnType<typeof eventDraft>;

export interface DraftFields {
  title: string;
  allDay: boolean;
  /** "YYYY-MM-DDTHH:MM" in local time, or "YYYY-MM-DD" for all day; empty when unknown. */
  start: string;
  end: string;
  location: string;
  attendeeIds: string[];
}

const pad = (n: number) => String(n).padStart(2, "0");
const local = (d: Date) =>
  `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
const valid = (d: Date) => !Number.isNaN(d.getTime());

export function draftFields(draft: Draft): DraftFields {
  const s = new Date(draft.start);
  const e = new Date(draft.end);
  let start = "";
  let end = "";
  if (draft.all_day) {
    start = valid(s) ? s.toISOString().slice(0, 10) : "";
    // an all-day end is the day after the last one; the form shows the last day itself
    end = valid(e) && valid(s) && e > s ? new Date(e.getTime() - 1).toISOString().slice(0, 10) : start;
  } else {
    start = valid(s) ? local(s) : "";
    end = valid(e) ? local(e) : "";
  }
  return {
    title: draft.title,
    allDay: draft.all_day,
    start,
    end,
    location: draft.location,
    attendeeIds: draft.attendees,
  };
}
