import { useEffect, useEffectEvent, useMemo, useState } from "react";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { has } from "../model/permissions";
import { openAdmin } from "../store/nav";
import { holds } from "../model/gates";
import type { Member, OrgUnit } from "../model/types";
import { buildChart, isOpen, loadOpen, OPEN_KEY, openedOn, searchChart, type Chart } from "../model/chart";
import { orgFocus } from "./orgFocus";
import { leaderTag, unitPath } from "../model/org";
import { ExportDialog } from "./ExportDialog";
import type { ExportScope } from "../store/slots";
import { openDm } from "../store/workspace";
import { PersonRow } from "./PersonMenu";
import { failed, useRowMenu } from "./rowMenu";
import { UnitAddButton, UnitMenu } from "./UnitMenu";
import { ORG as T } from "./texts";
import "./panels.css";

function Person({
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

function Found({ m, units }: { m: Member; units: Chart["units"] }) {
  return (
    <PersonRow person={m} testId="org-person" pressOpens="profile">
      <span className="qm-person-name">{m.user.display_name}</span>
      <span className="qm-hint">
        {[m.profile.title, unitPath(units, m.profile.org_unit_id) || m.profile.department].filter(Boolean).join(" · ")}
      </span>
    </PersonRow>
  );
}

function Unit(props: {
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

export function OrgPanel() {
  const units = useStore(workspace, (s) => s.orgUnits);
  const membersById = useStore(workspace, (s) => s.members);
  const me = useStore(workspace, (s) => s.me);
  const canDm = useStore(workspace, (s) => has(myPermissions(s), "START_DMS"));
  const manageOrg = useStore(workspace, (s) => holds(myPermissions(s), "MANAGE_ORG"));
  const meId = me?.user.id ?? null;
  const members = useMemo(() => Object.values(membersById), [membersById]);
  const myUnit = (meId && membersById[meId]?.profile.org_unit_id) || null;
  const chart = useMemo(() => buildChart(units, members, myUnit), [units, members, myUnit]);
  const [open, setOpen] = useState(() => loadOpen(localStorage));
  const [q, setQ] = useState("");
  const [exporting, setExporting] = useState<ExportScope | "default" | null>(null);
  const found = useMemo(() => searchChart(members, chart.units, q), [members, chart, q]);
  const total = members.filter((m) => !m.is_disabled && !m.user.is_bot).length;

  const keep = (next: Record<string, boolean>) => {
    setOpen(next);
    try {
      localStorage.setItem(OPEN_KEY, JSON.stringify(next));
    } catch {
      // the expansion is kept for this session only
    }
  };
  const toggle = (id: string, now: boolean) => keep({ ...open, [id]: now });
  // opened on a unit: it and the units above it expand, the search is left, and it comes into view
  const focus = useStore(orgFocus, (f) => f.unitId);
  const openOn = useEffectEvent((unit: string) => keep(openedOn(chart, open, unit)));
  useEffect(() => {
    if (!focus || !chart.units.has(focus)) return;
    orgFocus.set({ unitId: null });
    setQ("");
    openOn(focus);
    requestAnimationFrame(() =>
      document
        .querySelector(`[data-panel="org"] [data-unit-id="${CSS.escape(focus)}"]`)
        ?.scrollIntoView({ block: "nearest" }),
    );
  }, [focus, chart]);
  const unassigned = chart.members.get(null) ?? [];
  const roots = chart.children.get(null) ?? [];
  const noUnitOpen = "" in open ? open[""] : roots.length === 0;
  return (
    <aside className="qm-panel qm-people-panel" data-panel="org" aria-label={T.title}>
      <header className="qm-view-head">
        <h2>{T.title}</h2>
        <span className="qm-hint">{T.members(total)}</span>
        <button type="button" onClick={() => setExporting("default")}>
          {T.export}
        </button>
        {manageOrg && (
          <button type="button" onClick={() => openAdmin("org")}>
            {T.edit}
          </button>
        )}
      </header>
      <input
        type="search"
        aria-label={T.search}
        placeholder={T.search}
        value={q}
        onChange={(e) => setQ(e.currentTarget.value)}
      />
      {q.trim() ? (
        found.length === 0 ? (
          <p className="qm-empty">{T.notFound}</p>
        ) : (
          <ul className="qm-list">
            {found.map((m) => (
              <Found key={m.user.id} m={m} units={chart.units} />
            ))}
          </ul>
        )
      ) : (
        <ul className="qm-tree">
          {roots.length === 0 ? (
            <li className="qm-empty">
              {T.emptyChart}
              <br />
              {manageOrg ? T.emptyChartEditHint : T.emptyChartHint}
            </li>
          ) : (
            !chart.units.has(myUnit ?? "") && <li className="qm-empty">{T.noOwnUnit}</li>
          )}
          {roots.map((u) => (
            <Unit
              key={u.id}
              u={u}
              chart={chart}
              open={open}
              toggle={toggle}
              meId={meId}
              myUnit={myUnit}
              canDm={canDm}
              depth={0}
              exportUnit={(id) => setExporting(`unit:${id}`)}
            />
          ))}
          {unassigned.length > 0 && (
            <li className="qm-unit">
              <button
                type="button"
                className="qm-unit-row"
                data-testid="org-unit"
                data-unit-id=""
                aria-expanded={noUnitOpen}
                onClick={() => toggle("", !noUnitOpen)}
              >
                <span>{roots.length === 0 ? T.everyone : T.unassigned}</span>
                <span className="qm-hint">{T.members(unassigned.length)}</span>
              </button>
              {noUnitOpen && (
                <ul>
                  {unassigned.map((m) => (
                    <Person key={m.user.id} m={m} leader={null} meId={meId} canDm={canDm} />
                  ))}
                </ul>
              )}
            </li>
          )}
        </ul>
      )}
      {exporting && (
        <ExportDialog
          members={q.trim() && exporting === "default" ? found : members}
          fromSearch={!!q.trim() && exporting === "default"}
          scope={exporting === "default" ? undefined : exporting}
          onClose={() => setExporting(null)}
        />
      )}
    </aside>
  );
}
