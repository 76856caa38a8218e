// The work views' server requests: the activity list and its seen mark, tasks and projects,
// saved, scheduled and followed messages, the calendars and their events, and colleagues' leave.
import * as v from "valibot";
import { path, type Query } from "../contract/api";
import { MessageRecord, SavedItem } from "./conversation";
import { useCallback, useMemo, useRef, useState } from "react";
import { NOTHING, invalidate, patchRead, request, useRead, type Loaded } from "./query";
import { flag, id, knownOf, record, text } from "./shapes";

const ACTIVITY_KINDS: readonly unknown[] = ["mention", "thread", "reaction"];
const maybe = v.nullish(v.string());

export const ActivityItem = v.looseObject({
  id,
  kind: v.picklist(["mention", "thread", "reaction"]),
  actor_id: maybe,
  channel_id: maybe,
  message_id: maybe,
  thread_id: maybe,
  emoji: maybe,
  created_at: v.string(),
});
export type ActivityItem = v.InferOutput<typeof ActivityItem>;

/**
 * One page of the activity, newest first; entries of a kind this version does not show are left
 * out, and no answer at all is an empty page.
 */
export const ActivityPage = v.nullish(
  v.looseObject({
    items: v.nullish(
      knownOf(ActivityItem, (i) => typeof i.id === "string" && ACTIVITY_KINDS.includes(i.kind)),
      [],
    ),
    has_more: flag,
  }),
  { items: [], has_more: false },
);

/** The page of entries older than `before` (the newest page without it). */
export const fetchActivity = (before: string | null) =>
  request(ActivityPage, "GET", "/users/@me/activity", { query: before ? { before } : null });

/** Marks every entry seen; the unseen count follows by its event. */
export const markActivitySeen = () => request(NOTHING, "POST", "/users/@me/activity/seen");

/** Shows or hides one calendar in the user's list. */
export const setCalendarHidden = (calendarId: string, hidden: boolean) => patchCalendar(calendarId, { hidden });

// ---- tasks and projects

const TASK_STATUSES = ["inbox", "next", "waiting", "someday", "done"] as const;
const PROJECT_STATUSES = ["active", "someday", "done"] as const;

export const TaskRecord = v.looseObject({
  id,
  title: v.string(),
  notes: maybe,
  status: v.picklist(TASK_STATUSES),
  contexts: v.nullish(v.array(v.string())),
  project_id: maybe,
  due_date: maybe,
  waiting_for: maybe,
  channel_id: maybe,
  message_id: maybe,
  created_at: v.string(),
  updated_at: v.string(),
  completed_at: maybe,
});

export const ProjectRecord = v.looseObject({
  id,
  name: v.string(),
  notes: maybe,
  status: v.picklist(PROJECT_STATUSES),
});

const known =
  (statuses: readonly unknown[]) =>
  (raw: Record<string, unknown>): boolean =>
    typeof raw.id === "string" && statuses.includes(raw.status);

/** The whole task state; tasks and projects of a status this version does not know are left out. */
export const GtdAnswer = v.nullish(
  v.looseObject({
    tasks: v.nullish(knownOf(TaskRecord, known(TASK_STATUSES)), []),
    projects: v.nullish(knownOf(ProjectRecord, known(PROJECT_STATUSES)), []),
    last_review_at: v.nullish(v.string(), null),
  }),
  { tasks: [], projects: [], last_review_at: null },
);

export const fetchGtd = () => request(GtdAnswer, "GET", "/gtd");
/** Records a finished weekly review; the answer is the whole task state. */
export const recordReview = () => request(GtdAnswer, "POST", "/gtd/review");

export const createTask = (body: object) => request(TaskRecord, "POST", "/gtd/tasks", { body });
export const patchTask = (taskId: string, body: object) =>
  request(TaskRecord, "PATCH", path`/gtd/tasks/${taskId}`, { body });
export const deleteTaskRecord = (taskId: string) => request(NOTHING, "DELETE", path`/gtd/tasks/${taskId}`);

export const createProjectRecord = (body: object) => request(ProjectRecord, "POST", "/gtd/projects", { body });
export const patchProject = (projectId: string, body: object) =>
  request(ProjectRecord, "PATCH", path`/gtd/projects/${projectId}`, { body });
export const deleteProjectRecord = (projectId: string) => request(NOTHING, "DELETE", path`/gtd/projects/${projectId}`);

// ---- saved, scheduled and followed

/** Marks a saved item done; the answer is the item as it now stands (or nothing). */
export const completeSavedItem = (itemId: string, completedAt: string) =>
  request(SavedItem, "PATCH", path`/users/@me/saved/${itemId}`, { body: { completed_at: completedAt } });

/** A scheduled message as the server records it; the list reads the rest where it shows it. */
export const ScheduledItem = v.nullish(
  v.looseObject({ id, channel_id: v.string(), content: v.string(), send_at: v.string() }),
);

export const patchScheduled = (itemId: string, body: { content: string; send_at: string }) =>
  request(ScheduledItem, "PATCH", path`/scheduled/${itemId}`, { body });
export const deleteScheduledItem = (itemId: string) => request(NOTHING, "DELETE", path`/scheduled/${itemId}`);

/** The followed threads' root messages; no answer is none. */
export const FollowedRoots = v.nullish(knownOf(MessageRecord), []);
export const fetchFollowedThreads = () => request(FollowedRoots, "GET", "/users/@me/threads");

// ---- calendars and events

const Share = v.looseObject({ kind: v.string(), target_id: v.string(), role: v.string() });

export const CalendarRecord = v.looseObject({
  id,
  name: v.string(),
  color: maybe,
  description: maybe,
  owner_id: maybe,
  owner_name: maybe,
  role: maybe,
  can_write: v.optional(v.boolean()),
  hidden: v.nullish(v.boolean()),
  shares: v.nullish(v.array(Share)),
});

/** The user's calendars; no answer is none. */
export const CalendarList = v.nullish(knownOf(CalendarRecord), []);

export const fetchCalendars = () => request(CalendarList, "GET", "/calendars");
type CalendarRow = v.InferOutput<typeof CalendarRecord>;

const CALENDARS = ["work", "calendars"];
const EVENTS = ["work", "events"];

/**
 * The user's calendars, and hiding one: the calendar shows hidden (or shown) at once and stays so
 * while the change is on its way, even when a read meanwhile answers the old state; once the
 * server agrees the read calendars hold it too, and when it refuses the read state shows again.
 */
export function useCalendars(onError: (e: unknown) => void): {
  read: Loaded<CalendarRow[]>;
  hide: (calendarId: string, hidden: boolean) => void;
} {
  const read = useRead(CALENDARS, fetchCalendars);
  const [pending, setPending] = useState<ReadonlyMap<string, { hidden: boolean; token: number }>>(new Map());
  const tokens = useRef(0);
  const hide = useCallback(
    (calendarId: string, hidden: boolean) => {
      const token = ++tokens.current;
      setPending((m) => new Map(m).set(calendarId, { hidden, token }));
      setCalendarHidden(calendarId, hidden)
        .then(() =>
          patchRead<CalendarRow[]>(CALENDARS, (list) => list.map((c) => (c.id === calendarId ? { ...c, hidden } : c))),
        )
        .catch(onError)
        .finally(() =>
          setPending((m) => {
            if (m.get(calendarId)?.token !== token) return m;
            const next = new Map(m);
            next.delete(calendarId);
            return next;
          }),
        );
    },
    [onError],
  );
  const data = useMemo(() => {
    if (!read.data || pending.size === 0) return read.data;
    return read.data.map((c) => {
      const p = pending.get(c.id);
      return p ? { ...c, hidden: p.hidden } : c;
    });
  }, [read.data, pending]);
  return { read: { ...read, data }, hide };
}

export const createCalendar = (body: object) => request(CalendarRecord, "POST", "/calendars", { body });
export const patchCalendar = (calendarId: string, body: object) =>
  request(NOTHING, "PATCH", path`/calendars/${calendarId}`, { body });
export const putCalendarShares = (calendarId: string, shares: readonly object[]) =>
  request(NOTHING, "PUT", path`/calendars/${calendarId}/shares`, { body: { shares } });
export const deleteCalendar = (calendarId: string) => request(NOTHING, "DELETE", path`/calendars/${calendarId}`);

const Recurrence = v.looseObject({
  freq: v.picklist(["daily", "weekly", "monthly", "yearly"]),
  interval: v.nullish(v.number()),
  by_weekday: v.nullish(v.array(v.number())),
  until: maybe,
  count: v.nullish(v.number()),
});

export const EventRecord = v.looseObject({
  id,
  calendar_id: v.string(),
  title: v.string(),
  description: maybe,
  location: maybe,
  all_day: v.boolean(),
  starts_at: v.string(),
  ends_at: v.string(),
  tz_offset: v.nullish(v.number()),
  recurrence: v.nullish(Recurrence),
  reminders: v.nullish(v.array(v.number())),
  attendees: v.nullish(v.array(v.looseObject({ user_id: v.string(), response: maybe }))),
  organizer_id: maybe,
  recurring_event_id: maybe,
  updated_at: maybe,
});

/** The events of a range: a list, or a record holding it as "events"; no answer is none. */
export const EventList = v.nullish(
  v.union([
    knownOf(EventRecord),
    v.pipe(
      record,
      v.looseObject({ events: v.nullish(knownOf(EventRecord), []) }),
      v.transform((a) => a.events),
    ),
  ]),
  [],
);
const MaybeEvent = v.nullish(EventRecord);

export const fetchEvents = (from: string, to: string) => request(EventList, "GET", "/events", { query: { from, to } });

/** The events from `from` to `to`; while another range loads, the last one's stay shown. */
export const useEvents = (from: string, to: string) => useRead([...EVENTS, from, to], () => fetchEvents(from, to));

/** Changes the events shown for a range (an event as the server now has it) without reading again. */
export const patchEvents = <E>(from: string, to: string, change: (list: E[]) => E[]) =>
  patchRead<E[]>([...EVENTS, from, to], change);

/** Reads the calendars and every range's events again. */
export const reloadCalendar = () => invalidate(CALENDARS, EVENTS);
export const fetchEvent = (eventId: string) => request(MaybeEvent, "GET", path`/events/${eventId}`);
export const createEvent = (body: object) => request(NOTHING, "POST", "/events", { body });
export const patchEvent = (eventId: string, body: object) =>
  request(NOTHING, "PATCH", path`/events/${eventId}`, { body });
/** Answers an invitation; the answer is the event as it now stands. */
export const answerEvent = (eventId: string, response: string) =>
  request(MaybeEvent, "PUT", path`/events/${eventId}/rsvp`, { body: { response } });
export const shareEvent = (eventId: string, body: object) =>
  request(NOTHING, "POST", path`/events/${eventId}/share`, { body });
export const deleteEvent = (eventId: string, query: Query | null) =>
  request(NOTHING, "DELETE", path`/events/${eventId}`, { query });

// ---- colleagues' leave

const LeaveEntry = v.looseObject({
  user_id: v.string(),
  name: text,
  start_date: v.string(),
  end_date: v.string(),
  half: v.nullish(v.picklist(["am", "pm"]), null),
});

/** Approved leave of the range; entries without a person are left out. */
export const LeaveList = v.nullish(
  knownOf(LeaveEntry, (r) => typeof r.user_id === "string"),
  [],
);

export const fetchLeave = (query: { from: string; to: string; scope: string }) =>
  request(LeaveList, "GET", "/approvals/leave/calendar", { query });
