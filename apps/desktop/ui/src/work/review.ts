import type { GtdState, Project, Task } from "./tasks";
import { reviewDue } from "./tasks";
import { localDate } from "../model/dates";

// What the project list and the weekly review show of the task state.

const DAY_MS = 86_400_000;
const collator = new Intl.Collator("ko");
const open = (t: Task) => t.status !== "done";

export interface ProjectRow {
  project: Project;
  open: number;
  /** An active project that has no next task. */
  stalled: boolean;
}

/** Active, then someday projects by name with their open tasks; done ones apart. */
export function projectRows(state: GtdState): { rows: ProjectRow[]; done: Project[] } {
  const row = (p: Project): ProjectRow => {
    const mine = state.tasks.filter((t) => t.project_id === p.id);
    return {
      project: p,
      open: mine.filter(open).length,
      stalled: p.status === "active" && !mine.some((t) => t.status === "next"),
    };
  };
  const byName = (a: Project, b: Project) => collator.compare(a.name, b.name);
  const of = (s: Project["status"]) => state.projects.filter((p) => p.status === s).sort(byName);
  return { rows: [...of("active"), ...of("someday")].map(row), done: of("done") };
}

export interface Review {
  /** "YYYY-MM-DD" of the last review and the whole days since, or null when none was made. */
  last: { date: string; days: number } | null;
  due: boolean;
  inbox: number;
  next: number;
  overdue: number;
  waiting: number;
  stalled: Project[];
  someday: number;
}

export function review(state: GtdState, now: number): Review {
  const count = (s: Task["status"]) => state.tasks.filter((t) => t.status === s).length;
  const today = localDate(now);
  const at = state.last_review_at ? Date.parse(state.last_review_at) : NaN;
  const last = Number.isNaN(at)
    ? null
    : { date: localDate(at), days: Math.round((Date.parse(today) - Date.parse(localDate(at))) / DAY_MS) };
  return {
    last,
    due: reviewDue(state.last_review_at, now),
    inbox: count("inbox"),
    next: count("next"),
    overdue: state.tasks.filter((t) => open(t) && !!t.due_date && t.due_date.slice(0, 10) < today).length,
    waiting: count("waiting"),
    stalled: projectRows(state)
      .rows.filter((r) => r.stalled)
      .map((r) => r.project),
    someday: count("someday"),
  };
}
