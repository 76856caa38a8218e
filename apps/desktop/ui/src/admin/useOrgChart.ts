// The organisation chart tab's state: the units and the staff, which units are open, the unit
// chosen, the one being renamed or added to, and the changes sent to the server.
import { useMemo, useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { unitAndBelow } from "../model/org";
import { people, type Person } from "../model/person";
import { changeUnit, createUnit, deleteUnit, placeMembers } from "../data/admin";
import { useChange } from "../data/query";
import { ADMIN } from "./texts";
import { unitDrop, type Zone } from "./orgTree";

/** The tree's own entry for the members placed in no unit. */
export const UNASSIGNED = "unassigned";

/** Where a drag would end: inside, before or after a unit, at the top level, or in no unit. */
export type Target = { unit: string | null; zone: Zone; top?: boolean } | null;

export function useOrgChart(focus?: string) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const members = useStore(workspace, (s) => s.members);
  const staff = useMemo(() => people(members).filter((p) => !p.bot), [members]);
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set(units.map((u) => u.id)));
  const [chosen, setChosen] = useState<string | null>(() =>
    focus && units.some((u) => u.id === focus) ? focus : null,
  );
  const [renaming, setRenaming] = useState<string | null>(null);
  // a unit's id: adding below it; null: adding at the top; undefined: adding nowhere
  const [adding, setAdding] = useState<string | null | undefined>(undefined);
  const action = useChange({ taken: ADMIN.nameTaken });
  const knownUnit = (id: string | null | undefined) => !!id && units.some((u) => u.id === id);
  const run = (fn: () => Promise<unknown>) => void action.run(fn);
  const unplaced = staff.filter((p) => !knownUnit(p.unitId));
  const staffOf = (id: string | null): Person[] =>
    id === UNASSIGNED ? unplaced : staff.filter((p) => p.unitId === id);
  return {
    units,
    staff,
    unplaced,
    expanded,
    setExpanded,
    chosen,
    setChosen,
    chosenUnit: units.find((u) => u.id === chosen) ?? null,
    chosenStaff: staffOf(chosen),
    renaming,
    setRenaming,
    adding,
    setAdding,
    action,
    run,
    knownUnit,
    /** How many of the staff are in a unit or below it. */
    totals: (id: string) => {
      const below = unitAndBelow(units, id);
      return staff.filter((p) => p.unitId && below.has(p.unitId)).length;
    },
    moveUnit: (id: string, t: NonNullable<Target>) => {
      const to = unitDrop(units, id, t.top ? null : t.unit, t.zone);
      if (to) run(() => changeUnit(id, to));
    },
    assign: (userIds: readonly string[], unit: string | null) => run(() => placeMembers(userIds, unit)),
    rename: (id: string, name: string) => run(() => changeUnit(id, { name })),
    create: (name: string, parentId: string | null) => run(() => createUnit(name, parentId)),
    remove: (id: string) => run(() => deleteUnit(id)),
    change: (id: string, body: Parameters<typeof changeUnit>[1]) => run(() => changeUnit(id, body)),
  };
}

export type OrgChart = ReturnType<typeof useOrgChart>;
