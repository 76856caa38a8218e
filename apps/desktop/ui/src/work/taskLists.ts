import { localDate } from "../model/dates";
import type { Task } from "./tasks";

// How the task lists order and group their tasks.

const DAY_MS = 86_400_000;
const collator = new Intl.Collator("ko");
const byCreation = (a: Task, b: Task) => a.created_at.localeCompare(b.created_at);
const dueDay = (t: Task) => (t.due_date ? t.due_date.slice(0, 10) : null);

/** Next tasks by due date (those without one last), then by creation. */
export function byDueDate(tasks: readonly Task[]): Task[] {
  return [...tasks].sort((a, b) => {
    const da = dueDay(a);
    const db = dueDay(b);
    if (da !== db) return da === null ? 1 : db === null ? -1 : da.localeCompare(db);
    return byCreation(a, b);
  });
}

export interface TagGroup {
  /** The tag, or null for the tasks that have none. */
  tag: string | null;
  tasks: Task[];
}

/** Next tasks under each of their tags (Korean order), then those without a tag; a task with two
 * tags shows under both. `only` keeps the group of that one tag. */
export function tagGroups(tasks: readonly Task[], only: string | null = null): TagGroup[] {
  const sorted = byDueDate(tasks);
  const tags = [...new Set(sorted.flatMap((t) => t.contexts ?? []))].sort(collator.compare);
  const groups: TagGroup[] = tags.map((tag) => ({ tag, tasks: sorted.filter((t) => t.contexts?.includes(tag)) }));
  const bare = sorted.filter((t) => !t.contexts?.length);
  if (bare.length > 0) groups.push({ tag: null, tasks: bare });
  return only === null ? groups : groups.filter((g) => g.tag === only);
}

export type DueGroup = "overdue" | "today" | "week" | "later";

/** Open tasks with a due date, by date, in the groups overdue, today, within 7 days and after. */
export function dueGroups(tasks: readonly Task[], now: number): { group: DueGroup; tasks: Task[] }[] {
  const today = localDate(now);
  const week = localDate(Date.parse(today + "T12:00:00") + 7 * DAY_MS);
  const dated = byDueDate(tasks.filter((t) => t.status !== "done" && dueDay(t) !== null));
  const groupOf = (d: string): DueGroup =>
    d < today ? "overdue" : d === today ? "today" : d <= week ? "week" : "later";
  return (["overdue", "today", "week", "later"] as const)
    .map((group) => ({ group, tasks: dated.filter((t) => groupOf(dueDay(t)!) === group) }))
    .filter((g) => g.tasks.length > 0);
}

/** Whole calendar days since the task last changed (0 on the same day). */
export function daysWaiting(t: Task, now: number): number {
  const since = Date.parse(t.updated_at);
  if (Number.isNaN(since)) return 0;
  const days = Math.round((Date.parse(localDate(now)) - Date.parse(localDate(since))) / DAY_MS);
  return Math.max(0, days);
}

/** The order of each list: inbox by creation, next by due date, waiting by last change (oldest
 * first), scheduled by due date, done by completion (newest first). */
export function listOrder(list: Task["status"] | "scheduled", tasks: readonly Task[]): Task[] {
  switch (list) {
    case "next":
    case "scheduled":
      return byDueDate(tasks);
    case "waiting":
      return [...tasks].sort((a, b) => a.updated_at.localeCompare(b.updated_at));
    case "done":
      return [...tasks].sort((a, b) => (b.completed_at ?? "").localeCompare(a.completed_at ?? ""));
    default:
      return [...tasks].sort(byCreation);
  }
}
