// The organisation tree: rows in chart order and where a dragged unit or person lands.
import type { OrgUnit } from "../model/types";
import { unitAndBelow } from "../model/org";

export interface TreeRow {
  unit: OrgUnit;
  depth: number;
  hasChildren: boolean;
}

const byPosition = (a: OrgUnit, b: OrgUnit) => a.position - b.position || a.name.localeCompare(b.name, "ko");

export function children(units: readonly OrgUnit[], parent: string | null): OrgUnit[] {
  const known = new Set(units.map((u) => u.id));
  return units
    .filter((u) => (parent === null ? !u.parent_id || !known.has(u.parent_id) : u.parent_id === parent))
    .sort(byPosition);
}

/** Visible rows: every unit under an expanded parent, depth first. */
export function treeRows(units: readonly OrgUnit[], expanded: ReadonlySet<string>): TreeRow[] {
  const out: TreeRow[] = [];
  const seen = new Set<string>();
  const walk = (parent: string | null, depth: number) => {
    for (const u of children(units, parent)) {
      if (seen.has(u.id)) continue;
      seen.add(u.id);
      const kids = children(units, u.id);
      out.push({ unit: u, depth, hasChildren: kids.length > 0 });
      if (expanded.has(u.id)) walk(u.id, depth + 1);
    }
  };
  walk(null, 0);
  return out;
}

export type Zone = "before" | "inside" | "after";

/** Where over a row the pointer is: the upper and lower 30 % are before and after it. */
export function zoneAt(offsetY: number, height: number, expandedWithChildren: boolean): Zone {
  const f = offsetY / (height || 1);
  if (f < 0.3) return "before";
  if (f > 0.7) return expandedWithChildren ? "inside" : "after";
  return "inside";
}

/** The parent and position a unit moves to, or null when the drop is refused. */
export function unitDrop(
  units: readonly OrgUnit[],
  moved: string,
  target: string | null,
  zone: Zone,
): { parent_id: string | null; position: number } | null {
  if (target === null) return { parent_id: null, position: children(units, null).filter((u) => u.id !== moved).length };
  if (unitAndBelow(units, moved).has(target)) return null;
  if (zone === "inside") return { parent_id: target, position: 0 };
  const t = units.find((u) => u.id === target);
  if (!t) return null;
  const parent = t.parent_id && units.some((u) => u.id === t.parent_id) ? t.parent_id : null;
  const siblings = children(units, parent).filter((u) => u.id !== moved);
  const i = siblings.findIndex((u) => u.id === target);
  return { parent_id: parent, position: zone === "before" ? i : i + 1 };
}
