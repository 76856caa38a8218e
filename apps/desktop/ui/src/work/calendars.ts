// Calendars as the calendar view reads them: who may write to which, and which one a new event
// goes to.

export interface Calendar {
  id: string;
  name: string;
  color?: string | null;
  description?: string | null;
  owner_id?: string | null;
  owner_name?: string | null;
  /** "owner", "edit" or "view" */
  role?: string | null;
  can_write?: boolean;
  hidden?: boolean | null;
  shares?: { kind: string; target_id: string; role: string }[] | null;
}

export const LAST_KEY = "qm.cal.last";

export const owned = (c: Calendar, meId: string | null | undefined) =>
  c.role === "owner" || (!!meId && c.owner_id === meId) || (!c.role && !c.owner_id);
export const writable = (c: Calendar) => c.can_write !== false && c.role !== "view";

/**
 * The calendar a new event goes to: the last one used while it is still writable and shown,
 * else the first shown one the user owns, else the first shown, else the first.
 */
export function defaultCalendar(targets: Calendar[], last: string | null, meId: string | null | undefined): string {
  const shown = targets.filter((c) => !c.hidden);
  return (
    shown.find((c) => c.id === last)?.id ??
    shown.find((c) => owned(c, meId))?.id ??
    shown[0]?.id ??
    targets[0]?.id ??
    ""
  );
}
