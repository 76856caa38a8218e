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

export type Share = NonNullable<Calendar["shares"]>[number];

const collator = new Intl.Collator("ko");

/** Calendars of others, by owner name and then by name. */
export const sharedWithMe = (cals: Calendar[], meId: string | null | undefined) =>
  cals
    .filter((c) => !owned(c, meId))
    .sort((a, b) => collator.compare(a.owner_name ?? "", b.owner_name ?? "") || collator.compare(a.name, b.name));

const shareKey = (s: Share) => `${s.kind}|${s.target_id}|${s.role}`;
/** Whether two share lists differ, compared by kind, target and role in any order. */
export function sharesChanged(a: readonly Share[], b: readonly Share[]): boolean {
  const x = a.map(shareKey).sort();
  const y = b.map(shareKey).sort();
  return x.length !== y.length || x.some((k, i) => k !== y[i]);
}

export interface CalendarFields {
  name: string;
  color: string;
  description: string;
  hidden: boolean;
}

/** The fields of a calendar that changed; every field for a new one. */
export function changedFields(old: Calendar | null, f: CalendarFields): Partial<CalendarFields> {
  const next = { ...f, name: f.name.trim(), description: f.description.trim() };
  if (!old) return { name: next.name, color: next.color, description: next.description };
  const out: Partial<CalendarFields> = {};
  if (next.name !== old.name) out.name = next.name;
  if (next.color !== (old.color ?? "")) out.color = next.color;
  if (next.description !== (old.description ?? "")) out.description = next.description;
  if (next.hidden !== !!old.hidden) out.hidden = next.hidden;
  return out;
}
