import type { Member, OrgUnit, Uuid } from "./types";
import { chartMember, unitChain, unitPath } from "./org";

// The chart's tree: roots and children in display order, member counts, search and the
// expansion kept in local storage.

const collator = new Intl.Collator("ko");
export const OPEN_KEY = "qm.org.open";

export interface Chart {
  units: Map<Uuid, OrgUnit>;
  children: Map<Uuid | null, OrgUnit[]>;
  members: Map<Uuid | null, Member[]>;
  counts: Map<Uuid, number>;
  myPath: Set<Uuid>;
}

export function buildChart(units: readonly OrgUnit[], all: readonly Member[], myUnit: Uuid | null): Chart {
  const byId = new Map(units.map((u) => [u.id, u]));
  const myPath = new Set(unitChain(byId, myUnit).map((u) => u.id));
  const children = new Map<Uuid | null, OrgUnit[]>();
  for (const u of units) {
    const parent = u.parent_id && byId.has(u.parent_id) && u.parent_id !== u.id ? u.parent_id : null;
    children.set(parent, [...(children.get(parent) ?? []), u]);
  }
  for (const list of children.values())
    list.sort(
      (a, b) =>
        Number(myPath.has(b.id)) - Number(myPath.has(a.id)) ||
        a.position - b.position ||
        collator.compare(a.name, b.name),
    );
  const members = new Map<Uuid | null, Member[]>();
  for (const m of all.filter(chartMember)) {
    const u = m.profile.org_unit_id && byId.has(m.profile.org_unit_id) ? m.profile.org_unit_id : null;
    members.set(u, [...(members.get(u) ?? []), m]);
  }
  for (const list of members.values()) list.sort((a, b) => collator.compare(a.user.display_name, b.user.display_name));
  const counts = new Map<Uuid, number>();
  const count = (id: Uuid, seen: Set<Uuid>): number => {
    if (seen.has(id)) return 0;
    seen.add(id);
    const own = members.get(id)?.length ?? 0;
    const n = own + (children.get(id) ?? []).reduce((s, c) => s + count(c.id, seen), 0);
    counts.set(id, n);
    return n;
  };
  for (const root of children.get(null) ?? []) count(root.id, new Set());
  return { units: byId, children, members, counts, myPath };
}

const PHONE_QUERY = /^[\d+().\s-]+$/;
const digits = (s: string | null | undefined) => (s ?? "").replace(/\D/g, "");

export function searchChart(all: readonly Member[], units: ReadonlyMap<Uuid, OrgUnit>, query: string): Member[] {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  const phone = PHONE_QUERY.test(q) && digits(q) !== "" ? digits(q) : null;
  return all
    .filter(chartMember)
    .filter((m) => {
      const p = m.profile;
      const fields = [
        m.user.display_name,
        m.user.username,
        p.job_grade,
        p.title,
        p.responsibilities as string | undefined,
        p.work_location as string | undefined,
        unitPath(units, p.org_unit_id) || p.department,
      ];
      if (fields.some((f) => typeof f === "string" && f.toLowerCase().includes(q))) return true;
      return phone !== null && (digits(p.phone).includes(phone) || digits(p.mobile).includes(phone));
    })
    .sort((a, b) => collator.compare(a.user.display_name, b.user.display_name));
}

export function loadOpen(storage: Storage): Record<string, boolean> {
  try {
    const v = JSON.parse(storage.getItem(OPEN_KEY) ?? "{}") as unknown;
    return v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, boolean>) : {};
  } catch {
    return {};
  }
}

/** The expansion with a unit and every unit above it opened (a cycle in the chart ends the walk). */
export function openedOn(chart: Chart, open: Record<string, boolean>, id: Uuid): Record<string, boolean> {
  const next = { ...open };
  const seen = new Set<Uuid>();
  for (let u = chart.units.get(id); u && !seen.has(u.id); u = u.parent_id ? chart.units.get(u.parent_id) : undefined) {
    seen.add(u.id);
    next[u.id] = true;
  }
  return next;
}

/** Whether a unit shows its contents: as stored, else when on the user's path or the only root. */
export function isOpen(chart: Chart, open: Record<string, boolean>, id: Uuid): boolean {
  if (id in open) return open[id] === true;
  return chart.myPath.has(id) || (chart.children.get(null)?.length === 1 && chart.children.get(null)?.[0]?.id === id);
}
