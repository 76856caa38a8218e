// The chosen unit of the organisation chart: its place, leader and members, its removal, and
// adding members from other units; or the members placed in no unit.
import { useCallback, useState } from "react";
import type { Member, OrgUnit as Unit } from "../model/types";
import { unitAndBelow, unitChain } from "../model/org";
import { Button } from "../ui/Button";
import { Select } from "../ui/Field";
import { Search } from "../ui/kit";
import { PersonPicker } from "../ui/PersonPicker";
import { KIT } from "../ui/texts";
import { children } from "./orgTree";
import { ORG as T } from "./texts";
import { UNASSIGNED, type OrgChart } from "./useOrgChart";
import type { OrgDrag } from "./useOrgDrag";

function DeleteUnit({ chart, unit }: { chart: OrgChart; unit: Unit }) {
  const [asking, setAsking] = useState(false);
  const parent = chart.units.find((u) => u.id === unit.parent_id);
  if (!asking)
    return (
      <Button className="secondary" onClick={() => setAsking(true)}>
        {T.remove}
      </Button>
    );
  return (
    <div role="alertdialog" aria-label={T.askDelete(unit.name)} className="qw-confirm-box">
      <p>{T.askDelete(unit.name)}</p>
      <p className="qw-hint">{parent ? T.deleteIntoParent(parent.name) : T.deleteAtTop}</p>
      <div className="qw-row">
        <Button
          className="danger"
          onClick={() => {
            setAsking(false);
            chart.setChosen(null);
            chart.remove(unit.id);
          }}
        >
          {T.remove}
        </Button>
        <Button className="secondary" onClick={() => setAsking(false)}>
          {KIT.cancel}
        </Button>
      </div>
    </div>
  );
}

/** The unit's parent and its place among its siblings. */
function UnitPlace({ chart, unit }: { chart: OrgChart; unit: Unit }) {
  const units = chart.units;
  const own = unitAndBelow(units, unit.id);
  const siblings = children(
    units,
    unit.parent_id && units.some((u) => u.id === unit.parent_id) ? unit.parent_id : null,
  );
  const i = siblings.findIndex((u) => u.id === unit.id);
  const place = (parent_id: string | null, position: number) => chart.change(unit.id, { parent_id, position });
  return (
    <>
      <Select
        label={T.parent}
        value={unit.parent_id ?? ""}
        onChange={(v) => {
          const parent = v || null;
          place(parent, children(units, parent).filter((u) => u.id !== unit.id).length);
        }}
        options={[
          ["", T.topChoice],
          ...units
            .filter((u) => !own.has(u.id))
            .map((u) => [u.id, "\u3000".repeat(unitChain(units, u.id).length - 1) + u.name] as const),
        ]}
      />
      <div className="qw-row" role="group" aria-label={T.order}>
        <span>{T.order}</span>
        <Button className="secondary" disabled={i <= 0} onClick={() => place(unit.parent_id, i - 1)}>
          {T.up}
        </Button>
        <Button
          className="secondary"
          disabled={i < 0 || i >= siblings.length - 1}
          onClick={() => place(unit.parent_id, i + 1)}
        >
          {T.down}
        </Button>
      </div>
    </>
  );
}

/** Adds active members of other units (or of none) to a unit. */
function AddMembers({ chart, unitId }: { chart: OrgChart; unitId: string }) {
  const units = chart.units;
  const [q, setQ] = useState("");
  const [picked, setPicked] = useState<Set<string>>(new Set());
  const query = q.trim().toLowerCase();
  const include = useCallback(
    (m: Member) => m.profile.org_unit_id !== unitId && (!query || m.user.display_name.toLowerCase().includes(query)),
    [unitId, query],
  );
  const where = (m: Member) =>
    unitChain(units, m.profile.org_unit_id)
      .slice(-2)
      .map((u) => u.name)
      .join(" › ") || T.noUnit;
  return (
    <section aria-label={T.addMembers}>
      <Search label={T.findByName} value={q} onChange={setQ} />
      <PersonPicker legend={T.addMembers} chosen={picked} onChange={setPicked} include={include} detail={where} />
      <p className="qw-hint">{T.moveNote}</p>
      <Button
        primary
        disabled={picked.size === 0}
        onClick={() => {
          chart.assign([...picked], unitId);
          setPicked(new Set());
        }}
      >
        {T.add(picked.size)}
      </Button>
    </section>
  );
}

/** The chosen unit's heading, place and leader. */
function UnitHead({ chart, unit }: { chart: OrgChart; unit: Unit }) {
  return (
    <>
      <h3>{unit.name}</h3>
      <p className="qw-hint">
        {unitChain(chart.units, unit.parent_id)
          .map((u) => u.name)
          .join(" › ") || T.top}
      </p>
      <div className="qw-row">
        <Button onClick={() => chart.setAdding(unit.id)}>{T.addChild}</Button>
        <Button onClick={() => chart.setRenaming(unit.id)}>{T.rename}</Button>
        <DeleteUnit chart={chart} unit={unit} />
      </div>
      <Select
        label={T.leader}
        value={unit.leader_id ?? ""}
        onChange={(v) => chart.change(unit.id, { leader_id: v || null })}
        options={[
          ["", T.none],
          ...chart.chosenStaff.map((p) => [p.id, p.title ? `${p.name} · ${p.title}` : p.name] as const),
        ]}
      />
      <UnitPlace chart={chart} unit={unit} />
    </>
  );
}

export function OrgUnitPanel({ chart, drag }: { chart: OrgChart; drag: OrgDrag }) {
  const { chosen, chosenUnit: unit, chosenStaff: staff } = chart;
  return (
    <div className="qw-unit">
      {chosen === null && (
        <>
          <p>{T.pick}</p>
          <p className="qw-hint">{T.pickNote}</p>
        </>
      )}
      {chosen === UNASSIGNED && <p>{T.unassignedNote}</p>}
      {unit && <UnitHead chart={chart} unit={unit} />}
      {chosen !== null && (
        <>
          <h4>{T.members(staff.length)}</h4>
          <p className="qw-hint">{T.membersHint}</p>
          {staff.length === 0 && unit && <p>{T.empty}</p>}
          <ul className="qw-list">
            {staff.map((p) => (
              <li key={p.id} data-testid="org-person" onPointerDown={drag.start("person", p.id)}>
                <span>{p.name}</span>
                <span className="qw-hint">{p.title || "@" + p.username}</span>
                {unit && (
                  <Button
                    className="secondary"
                    onPointerDown={(e) => e.stopPropagation()}
                    onClick={() => chart.assign([p.id], null)}
                  >
                    {T.take}
                  </Button>
                )}
              </li>
            ))}
          </ul>
          {unit && <AddMembers chart={chart} unitId={unit.id} />}
        </>
      )}
    </div>
  );
}
