// The rows of the organisation chart: a unit with its leader, its people and the units below
// it, and a person as the chart or its search shows him.
import type { Member, OrgUnit } from "../model/types";
import { isOpen, type Chart } from "../model/chart";
import { leaderTag, unitPath } from "../model/org";
import { openDm } from "../store/workspace";
import { PersonRow } from "./PersonMenu";
import { failed, useRowMenu } from "./rowMenu";
import { UnitAddButton, UnitMenu } from "./UnitMenu";
import { ORG as T } from "./texts";

export function Person({
  m,
  leader,
  meId,
  canDm,
  unitId = null,
}: {
  m: Member;
  leader: string | null;
  meId: string | null;
  canDm: boolean;
  unitId?: string | null;
}) {
  const mine = m.user.id === meId;
  return (
    <PersonRow person={m} testId="org-person" pressOpens="profile" unitId={unitId}>
      <span className="qm-person-name">
        {m.user.display_name}
        {m.profile.job_grade && <span className="qm-hint"> {m.profile.job_grade}</span>}
        {mine && <span className="qm-hint"> {T.me}</span>}
        {leader && <span className="qm-tag">{leader}</span>}
        {m.profile.status?.emoji && <span aria-hidden="true"> {m.profile.status.emoji}</span>}
      </span>
      <span className="qm-hint">{m.profile.title || "@" + m.user.username}</span>
      {canDm && !mine && (
        <button type="button" onClick={() => void openDm(m.user.id).catch(failed)}>
          {T.message}
        </button>
      )}
    </PersonRow>
  );
}

export function Found({ m, units }: { m: Member; units: Chart["units"] }) {
  return (
    <PersonRow person={m} testId="org-person" pressOpens="profile">
      <span className="qm-person-name">{m.user.display_name}</span>
      <span className="qm-hint">
        {[m.profile.title, unitPath(units, m.profile.org_unit_id) || m.profile.department].filter(Boolean).join(" · ")}
      </span>
    </PersonRow>
  );
}

export function Unit(props: {
  u: OrgUnit;
  chart: Chart;
  open: Record<string, boolean>;
  toggle: (id: string, now: boolean) => void;
  meId: string | null;
  myUnit: string | null;
  canDm: boolean;
  depth: number;
  exportUnit: (id: string) => void;
}) {
  const { u, chart, open, toggle } = props;
  const expanded = isOpen(chart, open, u.id);
  const menu = useRowMenu("unit:" + u.id);
  const count = chart.counts.get(u.id) ?? 0;
  const members = chart.members.get(u.id) ?? [];
  const leader = members.find((m) => m.user.id === u.leader_id);
  const rest = members.filter((m) => m !== leader);
  const subs = chart.children.get(u.id) ?? [];
  return (
    <li className="qm-unit">
      <div
        ref={(el) => {
          menu.row.current = el;
        }}
        className="qm-unit-head"
        onContextMenu={menu.onContextMenu}
      >
        <button
          type="button"
          className="qm-unit-row"
          data-testid="org-unit"
          data-unit-id={u.id}
          aria-expanded={expanded}
          style={{ paddingLeft: 8 + props.depth * 14 }}
          onClick={() => toggle(u.id, !expanded)}
        >
          <span>{u.name}</span>
          {u.id === props.myUnit && <span className="qm-tag">{T.myTeam}</span>}
          <span className="qm-hint">{T.members(count)}</span>
        </button>
        <UnitAddButton unit={u} />
        <UnitMenu
          unit={u}
          count={count}
          expanded={expanded}
          toggle={() => toggle(u.id, !expanded)}
          exportUnit={() => props.exportUnit(u.id)}
          menu={menu}
        />
      </div>
      {expanded && (
        <ul>
          {leader && (
            <Person
              m={leader}
              leader={leaderTag(u.name, leader.profile.title)}
              meId={props.meId}
              canDm={props.canDm}
              unitId={u.id}
            />
          )}
          {rest.map((m) => (
            <Person key={m.user.id} m={m} leader={null} meId={props.meId} canDm={props.canDm} unitId={u.id} />
          ))}
          {subs.map((s) => (
            <Unit key={s.id} {...props} u={s} depth={props.depth + 1} />
          ))}
          {members.length === 0 && subs.length === 0 && <li className="qm-empty">{T.noMembers}</li>}
        </ul>
      )}
    </li>
  );
}
