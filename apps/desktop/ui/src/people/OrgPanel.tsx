import { useMemo, useState } from "react";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { has } from "../model/permissions";
import { openAdmin } from "../store/nav";
import { holds } from "../model/gates";
import { buildChart, searchChart } from "../model/chart";
import { ExportDialog } from "./ExportDialog";
import type { ExportScope } from "../store/slots";
import { Found, Person, Unit } from "./OrgRows";
import { useChartOpen } from "./useChartOpen";
import { ORG as T } from "./texts";
import "./panels.css";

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
  const [q, setQ] = useState("");
  const [exporting, setExporting] = useState<ExportScope | "default" | null>(null);
  const found = useMemo(() => searchChart(members, chart.units, q), [members, chart, q]);
  const total = members.filter((m) => !m.is_disabled && !m.user.is_bot).length;

  const { open, toggle } = useChartOpen(chart, () => setQ(""));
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
