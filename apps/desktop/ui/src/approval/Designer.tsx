import { useEffect, useMemo, useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Head, Search, Status, edgeScroll, toggled } from "../ui/kit";
import { NAME_TAKEN } from "../data/approval";
import { useChange } from "../data/query";
import { Check, Input, Select } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import { people } from "../model/person";
import { unitAndBelow, unitChain } from "../model/org";
import { addToLine, type Line, type Role } from "./check";
import type { ApprovalLine } from "./model";
import { saveLine } from "./requests";
import { A, DESIGN, ROLE_NAMES } from "./texts";

const EMPTY_HINT: Record<Role, string> = DESIGN.emptyHint;

interface Drag {
  ids: string[];
  x: number;
  y: number;
  at: { role: Role; index: number } | null;
  active: boolean;
}

export const emptyLine = (): Line => ({ approvers: [], executors: [], recipients: [] });

export const sameLine = (a: Line, b: Line) =>
  (["approvers", "executors", "recipients"] as const).every((r) => a[r].join() === b[r].join());

/** Picks and orders the people of an approval line from the organisation's staff. */
export function LineDesigner({
  line,
  onChange,
  fixed,
  approversOnly,
  lines,
}: {
  line: Line;
  onChange: (l: Line) => void;
  fixed?: boolean;
  approversOnly?: boolean;
  lines: readonly ApprovalLine[];
}) {
  const members = useStore(workspace, (s) => s.members);
  const units = useStore(workspace, (s) => s.orgUnits);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? "");
  const staff = useMemo(() => people(members).filter((p) => !p.bot && !p.disabled), [members]);
  const byId = useMemo(() => new Map(people(members).map((p) => [p.id, p])), [members]);
  const [unit, setUnit] = useState<string>("");
  const [q, setQ] = useState("");
  const [checked, setChecked] = useState<Set<string>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const roles: Role[] = approversOnly ? ["approvers"] : ["approvers", "executors", "recipients"];
  const known = new Set(units.map((u) => u.id));
  const inUnit =
    unit === ""
      ? staff
      : unit === "none"
        ? staff.filter((p) => !p.unitId || !known.has(p.unitId))
        : staff.filter((p) => p.unitId && unitAndBelow(units, unit).has(p.unitId));
  const query = q.trim().toLowerCase();
  const unitName = (id: string | null) => unitChain(units, id).at(-1)?.name ?? "";
  const shown = inUnit.filter(
    (p) => !query || [p.name, p.username, p.title, unitName(p.unitId)].some((v) => v.toLowerCase().includes(query)),
  );
  const apply = (role: Role, ids: string[], at?: number) => {
    const out = addToLine(line, role, ids, { me: meId, fixed, approversOnly, at });
    if ("error" in out) setError(out.error);
    else {
      setError(null);
      onChange(out.line);
    }
  };
  const move = (role: Role, i: number, by: number) => {
    const list = [...line[role]];
    const j = i + by;
    if (j < 0 || j >= list.length || (role === "approvers" && fixed)) return;
    [list[i], list[j]] = [list[j]!, list[i]!];
    onChange({ ...line, [role]: list });
  };
  const depthOf = (id: string) => unitChain(units, id).length - 1;

  // dragging people from the staff table, or between groups, after 6 px of movement
  const [drag, setDrag] = useState<Drag | null>(null);
  const startDrag = (ids: string[]) => (e: React.PointerEvent) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest("button, input")) return;
    // no text selection: a selection would start the browser's own drag and cancel this one
    e.preventDefault();
    setDrag({ ids, x: e.clientX, y: e.clientY, at: null, active: false });
  };
  const dropAt = (x: number, y: number): { role: Role; index: number } | null => {
    const group = document.elementFromPoint(x, y)?.closest<HTMLElement>("[data-drop-role]");
    if (!group) return null;
    const role = group.dataset.dropRole as Role;
    const items = [...group.querySelectorAll<HTMLElement>("[data-line-person]")];
    const index = items.findIndex((el) => {
      const r = el.getBoundingClientRect();
      return r.top + r.height / 2 > y;
    });
    return { role, index: index < 0 ? items.length : index };
  };
  const refusal = (d: Drag) => {
    if (!d.at) return null;
    const out = addToLine(line, d.at.role, d.ids, { me: meId, fixed, approversOnly, at: d.at.index });
    return "error" in out ? out.error : null;
  };
  useEffect(() => {
    if (!drag) return;
    const move = (e: PointerEvent) => {
      if (!drag.active && Math.hypot(e.clientX - drag.x, e.clientY - drag.y) < 6) return;
      edgeScroll(document.querySelector(".qw-designer"), e.clientY, 26, 8);
      setDrag({ ...drag, active: true, x: e.clientX, y: e.clientY, at: dropAt(e.clientX, e.clientY) });
    };
    const up = (e: PointerEvent) => {
      const at = drag.active ? dropAt(e.clientX, e.clientY) : null;
      setDrag(null);
      if (at) apply(at.role, drag.ids, at.index);
    };
    const cancel = () => setDrag(null);
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      cancel();
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", cancel);
    window.addEventListener("blur", cancel);
    window.addEventListener("keydown", key, true);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", cancel);
      window.removeEventListener("blur", cancel);
      window.removeEventListener("keydown", key, true);
    };
  });
  const dragLabel = (d: Drag) => {
    const first = byId.get(d.ids[0]!)?.name ?? "";
    const base = d.ids.length > 1 ? DESIGN.andOthers(first, d.ids.length - 1) : first;
    const no = refusal(d);
    return no ? `${base} · ${no}` : base;
  };
  return (
    <div className="qw-designer">
      <p className="qw-hint">{DESIGN.dragHint(!!approversOnly)}</p>
      <div className="qw-row" style={{ alignItems: "flex-start" }}>
        <Select
          label={DESIGN.orgChart}
          value={unit}
          onChange={setUnit}
          options={[
            ["", DESIGN.wholeOrg],
            ...units.map((u) => [u.id, "\u3000".repeat(depthOf(u.id)) + u.name] as const),
            ["none", DESIGN.noUnit],
          ]}
        />
        <div>
          <Search label={DESIGN.search} value={q} onChange={setQ} />
          <Check
            label={DESIGN.selectAll}
            checked={shown.length > 0 && shown.every((p) => checked.has(p.id))}
            onChange={(on) => setChecked(on ? new Set(shown.map((p) => p.id)) : new Set())}
          />
          <table className="qw-sheet">
            <Head cols={DESIGN.columns} />
            <tbody>
              {shown.map((p) => (
                <tr
                  key={p.id}
                  data-testid="designer-person"
                  onPointerDown={startDrag(checked.has(p.id) ? [...checked] : [p.id])}
                >
                  <td>
                    <input
                      type="checkbox"
                      aria-label={p.name}
                      checked={checked.has(p.id)}
                      onChange={(e) => setChecked((s) => toggled(s, p.id, e.target.checked))}
                    />
                  </td>
                  <td>{unitName(p.unitId) || DESIGN.noUnit}</td>
                  <td>{p.title}</td>
                  <td>
                    {p.name}
                    {p.id === meId ? DESIGN.me : ""} @{p.username}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <div className="qw-row">
            <span>{DESIGN.chosen(checked.size)}</span>
            {roles.map((r) => (
              <button
                key={r}
                type="button"
                disabled={checked.size === 0 || (r === "approvers" && fixed)}
                onClick={() => {
                  apply(
                    r,
                    [...checked].filter((id) => !line[r].includes(id)),
                  );
                  setChecked(new Set());
                }}
              >
                {DESIGN.addAs(ROLE_NAMES[r])}
              </button>
            ))}
            <button type="button" className="secondary" onClick={() => setChecked(new Set())}>
              {DESIGN.clear}
            </button>
          </div>
        </div>
      </div>
      <Status error={error} />
      {roles.map((r) => (
        <section key={r} aria-label={ROLE_NAMES[r]} data-drop-role={r}>
          <h4>
            {DESIGN.roleCount(ROLE_NAMES[r], line[r].length)}
            {r === "approvers" && fixed ? DESIGN.fixed : ""}
          </h4>
          {lines.length > 0 && !(r === "approvers" && fixed) && (
            <Select
              label={DESIGN.loadOnly(ROLE_NAMES[r])}
              value=""
              onChange={(id) => {
                const l = lines.find((x) => x.id === id);
                if (l) onChange({ ...line, [r]: l[r].slice(0, 20) });
              }}
              options={[["", "—"], ...lines.map((l) => [l.id, l.name] as const)]}
            />
          )}
          {line[r].length === 0 && <p className="qw-hint">{EMPTY_HINT[r]}</p>}
          <ol className="qw-list">
            {line[r].map((id, i) => {
              const p = byId.get(id);
              const bad = !p || p.disabled || (id === meId && r !== "executors" && !approversOnly);
              return (
                <li key={id} data-testid={`line-${r}`} data-line-person onPointerDown={startDrag([id])}>
                  {i + 1}. {p?.name ?? A.deletedUser}
                  {bad ? DESIGN.unassignable : ""}
                  <button type="button" className="secondary" onClick={() => move(r, i, -1)}>
                    {DESIGN.up}
                  </button>
                  <button type="button" className="secondary" onClick={() => move(r, i, 1)}>
                    {DESIGN.down}
                  </button>
                  <button
                    type="button"
                    className="secondary"
                    disabled={r === "approvers" && fixed}
                    onClick={() => onChange({ ...line, [r]: line[r].filter((x) => x !== id) })}
                  >
                    {DESIGN.leaveOut}
                  </button>
                </li>
              );
            })}
          </ol>
        </section>
      ))}
      {drag?.active && (
        <div className="qw-drag-label" style={{ left: drag.x + 12, top: drag.y + 12 }} role="status">
          {dragLabel(drag)}
        </div>
      )}
    </div>
  );
}

/** The designer as a dialog, with saving the line as a favourite. */
export function LineDialog({
  initial,
  fixed,
  lines,
  onApply,
  onClose,
}: {
  initial: Line;
  fixed: boolean;
  lines: readonly ApprovalLine[];
  onApply: (l: Line) => void;
  onClose: () => void;
}) {
  const [line, setLine] = useState<Line>(initial);
  const [name, setName] = useState("");
  const action = useChange({ taken: NAME_TAKEN });
  return (
    <Dialog form title={DESIGN.title} onClose={onClose} wide>
      <LineDesigner line={line} onChange={setLine} fixed={fixed} lines={lines} />
      <div className="qw-row">
        <Input
          label={DESIGN.saveName}
          placeholder={DESIGN.saveNamePlaceholder}
          maxLength={60}
          value={name}
          onChange={setName}
        />
        <button
          type="button"
          className="secondary"
          disabled={!name.trim() || action.busy}
          onClick={() =>
            void action.run(async () => {
              await saveLine({ name: name.trim(), ...line, favorite: true });
              return DESIGN.saved;
            })
          }
        >
          {DESIGN.save}
        </button>
      </div>
      <Status error={action.error} note={action.note} />
      <div className="vq-dialog-actions">
        <button
          type="button"
          onClick={() => {
            onApply(line);
            onClose();
          }}
        >
          {DESIGN.apply}
        </button>
      </div>
    </Dialog>
  );
}
