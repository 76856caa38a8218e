// The organisation chart's tree: its units with their head counts, the members placed nowhere,
// the top-level drop zone, renaming and adding units in place, and the contacts export.
import { useState } from "react";
import { Slot } from "../store/slots";
import { Button, IconButton } from "../ui/Button";
import { Icon } from "../ui/icons";
import { Status, toggled } from "../ui/kit";
import { treeRows } from "./orgTree";
import { ORG as T } from "./texts";
import { UNASSIGNED, type OrgChart } from "./useOrgChart";
import type { OrgDrag } from "./useOrgDrag";

/** A unit's name typed in place: Enter takes it, Escape leaves it as it was. */
function NameInput({
  initial,
  label,
  onDone,
  keepOpen,
}: {
  initial: string;
  label: string;
  onDone: (name: string) => void;
  keepOpen?: boolean;
}) {
  const [value, setValue] = useState(initial);
  return (
    <input
      autoFocus
      aria-label={label}
      placeholder={label}
      maxLength={64}
      value={value}
      onPointerDown={(e) => e.stopPropagation()}
      onChange={(e) => setValue(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          onDone(value.trim());
          if (keepOpen) setValue("");
        } else if (e.key === "Escape") {
          e.stopPropagation();
          onDone(keepOpen ? "" : initial);
        }
      }}
    />
  );
}

function Toolbar({ chart }: { chart: OrgChart }) {
  const [exporting, setExporting] = useState(false);
  const { units, chosen } = chart;
  return (
    <>
      <div className="qw-row">
        <span>{T.count(units.length)}</span>
        <Button className="secondary" onClick={() => chart.setExpanded(new Set(units.map((u) => u.id)))}>
          {T.expandAll}
        </Button>
        <Button className="secondary" onClick={() => chart.setExpanded(new Set())}>
          {T.collapseAll}
        </Button>
        <Button className="secondary" onClick={() => setExporting(true)}>
          {T.export}
        </Button>
      </div>
      {exporting && (
        <Slot
          name="orgExport"
          props={{
            members: [],
            fromSearch: false,
            scope: chosen === UNASSIGNED ? "none" : chosen ? `unit:${chosen}` : "all",
            onClose: () => setExporting(false),
          }}
        />
      )}
    </>
  );
}

/** Adding a unit at the top level or below another: a name per Enter, until one is left empty. */
function NewUnit({ chart, parent }: { chart: OrgChart; parent: string | null }) {
  return (
    <NameInput
      initial=""
      label={parent ? T.newChild : T.newTop}
      keepOpen
      onDone={(name) => {
        if (!name) chart.setAdding(undefined);
        else chart.create(name, parent);
      }}
    />
  );
}

export function OrgTree({ chart, drag }: { chart: OrgChart; drag: OrgDrag }) {
  const { expanded, chosen, renaming } = chart;
  const rows = treeRows(chart.units, expanded);
  return (
    <div className="qw-tree" aria-label={T.chart}>
      <Toolbar chart={chart} />
      {drag.draggingUnit && (
        <div className={`qw-tree-row${drag.onTop ? " qw-drop-inside" : ""}`} data-drop="top">
          {T.topZone}
        </div>
      )}
      <ul className="qw-list" role="tree">
        {rows.map(({ unit, depth, hasChildren }) => (
          <li
            key={unit.id}
            role="treeitem"
            aria-selected={chosen === unit.id}
            aria-expanded={hasChildren ? expanded.has(unit.id) : undefined}
          >
            <div
              className={`qw-tree-row${drag.dropClass(unit.id)}`}
              data-drop={unit.id}
              data-testid="org-unit"
              title={T.rowHint}
              style={{ paddingLeft: `calc(var(--space-2) + ${depth} * var(--space-4))` }}
              onPointerDown={drag.start("unit", unit.id)}
              onClick={() => chart.setChosen(unit.id)}
              onDoubleClick={() => chart.setRenaming(unit.id)}
            >
              {hasChildren && (
                <IconButton
                  className="link"
                  label={expanded.has(unit.id) ? T.collapse : T.expand}
                  onPointerDown={(e) => e.stopPropagation()}
                  onClick={(e) => {
                    e.stopPropagation();
                    chart.setExpanded((s) => toggled(s, unit.id, !s.has(unit.id)));
                  }}
                >
                  <Icon name={expanded.has(unit.id) ? "expanded" : "collapsed"} />
                </IconButton>
              )}
              {renaming === unit.id ? (
                <NameInput
                  initial={unit.name}
                  label={T.rename}
                  onDone={(name) => {
                    chart.setRenaming(null);
                    if (name && name !== unit.name) chart.rename(unit.id, name);
                  }}
                />
              ) : (
                <span>{T.unitRow(unit.name, chart.totals(unit.id))}</span>
              )}
            </div>
            {chart.adding === unit.id && <NewUnit chart={chart} parent={unit.id} />}
          </li>
        ))}
        <li role="treeitem" aria-selected={chosen === UNASSIGNED}>
          <div
            className={`qw-tree-row${drag.dropClass(UNASSIGNED)}`}
            data-drop={UNASSIGNED}
            title={T.unassignedHint}
            onClick={() => chart.setChosen(UNASSIGNED)}
          >
            {T.unitRow(T.unassigned, chart.unplaced.length)}
          </div>
        </li>
      </ul>
      {chart.adding === null ? (
        <NewUnit chart={chart} parent={null} />
      ) : (
        <Button className="secondary" onClick={() => chart.setAdding(null)}>
          {T.addTop}
        </Button>
      )}
      <p className="qw-hint">
        {T.help1}
        <b>{T.middle}</b>
        {T.help2}
        <b>{T.edges}</b>
        {T.help3}
      </p>
      <Status error={chart.action.error} />
    </div>
  );
}
