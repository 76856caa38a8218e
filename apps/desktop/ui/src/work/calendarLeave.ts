import { useMemo } from "react";
import { useRead } from "../data/query";
import { fetchLeave } from "../data/work";
import { localDate } from "../model/dates";
import { LEAVE as T } from "./calendarTexts";

// Colleagues' approved leave as a layer of the calendar: who is away on which days, and
// whether a single day is a morning or afternoon half day. Reasons and kinds are not shown.

export const SHOW_LEAVE_KEY = "qm.cal.showLeave";
export const COMPANY_LEAVE_KEY = "qm.cal.companyLeave";

export type LeaveScope = "department" | "company";

export interface Leave {
  user_id: string;
  name: string;
  /** "YYYY-MM-DD", both days included */
  start_date: string;
  end_date: string;
  half: "am" | "pm" | null;
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;
const DAY = 86_400_000;

/** The answer's entries that name a person and a real span of days; anything else is left out. */
export function readLeave(value: unknown): Leave[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((v: unknown) => {
    const r = (v && typeof v === "object" ? v : {}) as Record<string, unknown>;
    const { user_id, name, start_date, end_date, half } = r;
    if (typeof user_id !== "string" || typeof start_date !== "string" || typeof end_date !== "string") return [];
    if (!DATE.test(start_date) || !DATE.test(end_date) || end_date < start_date) return [];
    return [
      {
        user_id,
        name: typeof name === "string" ? name : "",
        start_date,
        end_date,
        half: half === "am" || half === "pm" ? half : null,
      },
    ];
  });
}

/** The query for the days shown, widened by a day on each side like the events'. */
export function leaveQuery(first: Date, after: Date, scope: LeaveScope) {
  return { from: localDate(new Date(first.getTime() - DAY)), to: localDate(new Date(after.getTime() + DAY)), scope };
}

export const leaveOn = (list: readonly Leave[], day: string) =>
  list.filter((l) => l.start_date <= day && day <= l.end_date);

export const leaveLabel = (l: Leave) => (l.name || T.someone) + (l.half ? T.half[l.half] : "");

/**
 * The leave of the shown days while the layer is on, read again when `revision` moves. Without
 * an own unit the department scope holds the user's own leave alone.
 */
export function useLeave(
  on: boolean,
  scope: LeaveScope,
  range: { first: Date; after: Date },
  me: { id: string | null; hasUnit: boolean },
  revision: number,
): { leave: Leave[]; error: string | null } {
  const query = leaveQuery(range.first, range.after, scope);
  const read = useRead(["work", "leave", query.from, query.to, scope, revision], () => fetchLeave(query), {
    enabled: on,
  });
  const own = scope === "department" && !me.hasUnit;
  const leave = useMemo(() => {
    const all = read.data && !read.error ? readLeave(read.data) : [];
    return own ? all.filter((l) => l.user_id === me.id) : all;
  }, [read.data, read.error, own, me.id]);
  return { leave, error: read.error };
}
