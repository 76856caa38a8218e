// The calendar's event form prefilled from an event another feature proposes: its title, place
// and attendees, a timed start and end in local time, an all-day one through its last day.
import { fetchCalendars } from "../data/work";
import type { EventDraft as Draft } from "../model/calendar";
import { workspace } from "../store/workspace";
import { localDate, localTime } from "../model/dates";
import { defaultRepeat, newEventStart, newForm, type FormFields } from "./calendarForm";
import { LAST_KEY, defaultCalendar, writable, type Calendar } from "./calendars";

const valid = (d: Date) => !Number.isNaN(d.getTime());
const utcDate = (d: Date) => d.toISOString().slice(0, 10);

/**
 * The form's fields for a draft going to `calendarId`. A start the suggestion does not give in a
 * readable form is the calendar's default start for a new event.
 */
export function draftForm(draft: Draft, calendarId: string, now = new Date()): FormFields {
  const s = new Date(draft.start);
  const e = new Date(draft.end);
  const known = valid(s);
  const base = {
    ...newForm(calendarId, known ? s : newEventStart(now, null, null), draft.all_day),
    title: draft.title,
    location: draft.location,
    attendeeIds: draft.attendees,
  };
  if (!known) return base;
  if (draft.all_day) {
    // an all-day day is a UTC date; its end is the day after the last one
    const startDate = utcDate(s);
    const endDate = valid(e) && e > s ? utcDate(new Date(e.getTime() - 1)) : startDate;
    return { ...base, startDate, endDate, repeat: defaultRepeat(startDate) };
  }
  return valid(e) ? { ...base, endDate: localDate(e), endTime: localTime(e) } : base;
}

export interface PrefilledForm {
  targets: Calendar[];
  initial: FormFields;
}

function lastCalendar(): string | null {
  try {
    return localStorage.getItem(LAST_KEY);
  } catch {
    return null;
  }
}

/** The calendars the user may add the event to, and the draft in the form, going to the default one. */
export async function prefilledForm(draft: Draft): Promise<PrefilledForm> {
  const targets = (await fetchCalendars()).filter(writable);
  const calendarId = defaultCalendar(targets, lastCalendar(), workspace.get().me?.user.id);
  return { targets, initial: draftForm(draft, calendarId) };
}
