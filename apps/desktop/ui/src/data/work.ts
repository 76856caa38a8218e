// The work views' server requests: the activity list and its seen mark, and a calendar shown or
// hidden in the user's own calendar list.
import * as v from "valibot";
import { path } from "../contract/api";
import { NOTHING, request } from "./query";
import { flag, id, knownOf } from "./shapes";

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
export const setCalendarHidden = (calendarId: string, hidden: boolean) =>
  request(NOTHING, "PATCH", path`/calendars/${calendarId}`, { body: { hidden } });
