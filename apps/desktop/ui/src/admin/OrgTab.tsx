import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Member, OrgUnit } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Search, Status, edgeScroll, toggled } from "../ui/kit";
import { useAction } from "../data/load";
import { changeUnit, createUnit, deleteUnit, placeMembers, type UnitPlace } from "../data/admin";
import { Select } from "../ui/Field";
import { children, treeRows, unitDrop, zoneAt, type Zone } from "./orgTree";
import { people } from "../model/person";
import { unitAndBelow, unitChain } from "../model/org";
import { PersonPicker } from "../ui/PersonPicker";
import { Slot } from "../store/slots";
import { Icon } from "../ui/icons";

const T = {
  count: (n: number) => `조직 ${n}개`,
  expandAll: "모두 펼치기",
  collapseAll: "모두 접기",
  export: "조직도 연락처 내보내기",
  rowHint: "끌어서 옮길 수 있습니다 · 두 번 눌러 이름 바꾸기",
  unassigned: "소속 미지정",
  unassignedHint: "사람을 여기에 끌어다 놓으면 소속이 비워집니다",
  topZone: "여기에 놓으면 최상위 조직으로",
  addTop: "최상위 조직 추가",
  addChild: "하위 조직 추가",
  rename: "이름 바꾸기",
  remove: "삭제",
  newTop: "새 최상위 조직 이름 (Enter)",
  newChild: "새 하위 조직 이름 (Enter)",
  pick: "조직을 선택하면 조직장과 구성원을 정할 수 있습니다.",
  pickNote:
    "변경 내용은 모두의 ‘조직도’에 표시됩니다. 조직장을 지정하면 그 조직 맨 앞에 ‘팀장’, ‘본부장’처럼 표시됩니다.",
  unassignedNote: "조직에 배치되지 않은 사람들입니다. 조직을 고른 뒤 ‘구성원 추가’로 배치하세요.",
  top: "최상위 조직",
  leader: "조직장 (팀장)",
  none: "(없음)",
  members: (n: number) => `구성원 ${n}명`,
  membersHint: "끌어서 다른 조직으로 옮길 수 있습니다",
  empty: "아직 구성원이 없습니다. 아래에서 추가하세요.",
  take: "빼기",
  help1: "끌어서 옮기기: 조직 ",
  middle: "가운데",
  help2: "에 놓으면 그 안으로, ",
  edges: "위·아래 가장자리",
  help3: "에 놓으면 그 앞·뒤로 갑니다. 사람도 오른쪽 목록에서 끌어다 놓을 수 있습니다.",
} as const;

type Drag = { kind: "unit" | "person"; id: string; x: number; y: number; active: boolean };
type Target = { unit: string | null; zone: Zone; top?: boolean } | null;

const UNASSIGNED = "unassigned";

export function OrgTab({ focus }: { focus?: string }) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const members = useStore(workspace, (s) => s.members);
  const staff = useMemo(() => people(members).filter((p) => !p.bot), [members]);
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set(units.map((u) => u.id)));
  const [chosen, setChosen] = useState<string | null>(() =>
    focus && units.some((u) => u.id === focus) ? focus : null,
  );
  const [exporting, setExporting] = useState(false);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [target, setTarget] = useState<Target>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [adding, setAdding] = useState<string | null | undefined>(undefined);
  const action = useAction();
  const hover = useRef<{ id: string; timer: number } | null>(null);
  const rows = treeRows(units, expanded);
  const knownUnit = (id: string | null | undefined) => !!id && units.some((u) => u.id === id);
  const totals = (id: string) => {
    const below = unitAndBelow(units, id);
    return staff.filter((p) => p.unitId && below.has(p.unitId)).length;
  };

  const run = (fn: () => Promise<unknown>) => void action.run(fn);
  const moveUnit = (id: string, t: NonNullable<Target>) => {
    const to = unitDrop(units, id, t.top ? null : t.unit, t.zone);
    if (to) run(() => changeUnit(id, to));
  };
  const assign = (userIds: readonly string[], unit: string | null) => run(() => placeMembers(userIds, unit));

  // the drag follows the pointer over the whole window and ends where it is let go
  useEffect(() => {
    if (!drag) return;
    const where = (e: PointerEvent): Target => {
      const el = document.elementFromPoint(e.clientX, e.clientY)?.closest<HTMLElement>("[data-drop]");
      if (!el) return null;
      if (el.dataset.drop === "top") return { unit: null, zone: "inside", top: true };
      if (el.dataset.drop === UNASSIGNED) return { unit: UNASSIGNED, zone: "inside" };
      const id = el.dataset.drop!;
      const r = el.getBoundingClientRect();
      const open = expanded.has(id) && children(units, id).length > 0;
      return { unit: id, zone: drag.kind === "person" ? "inside" : zoneAt(e.clientY - r.top, r.height, open) };
    };
    const allowed = (t: Target) => {
      if (!t) return false;
      if (drag.kind === "unit") return t.top || (t.unit !== UNASSIGNED && !!unitDrop(units, drag.id, t.unit, t.zone));
      const p = staff.find((x) => x.id === drag.id);
      if (t.unit === UNASSIGNED) return knownUnit(p?.unitId);
      return !t.top && t.unit !== p?.unitId;
    };
    const onMove = (e: PointerEvent) => {
      if (!drag.active) {
        if (Math.hypot(e.clientX - drag.x, e.clientY - drag.y) < 6) return;
        setDrag({ ...drag, active: true });
      }
      edgeScroll(document.querySelector(".qw-tree"), e.clientY, 28, 12);
      const t = where(e);
      setTarget(allowed(t) ? t : null);
      const inside = t && t.zone === "inside" && t.unit && t.unit !== UNASSIGNED ? t.unit : null;
      if (inside && !expanded.has(inside) && hover.current?.id !== inside) {
        if (hover.current) clearTimeout(hover.current.timer);
        hover.current = {
          id: inside,
          timer: window.setTimeout(() => setExpanded((s) => new Set(s).add(inside)), 700),
        };
      }
    };
    const end = (e: PointerEvent | null) => {
      if (hover.current) clearTimeout(hover.current.timer);
      hover.current = null;
      const t = e && drag.active ? where(e) : null;
      setDrag(null);
      setTarget(null);
      if (!t || !allowed(t)) return;
      if (drag.kind === "unit") moveUnit(drag.id, t);
      else assign([drag.id], t.unit === UNASSIGNED ? null : t.unit);
    };
    const onUp = (e: PointerEvent) => end(e);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        end(null);
      }
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("keydown", onKey, true);
    };
  });

  const startDrag = (kind: Drag["kind"], id: string) => (e: React.PointerEvent) => {
    if (e.button !== 0) return;
    // no text selection: a selection would start the browser's own drag and cancel this one
    e.preventDefault();
    setDrag({ kind, id, x: e.clientX, y: e.clientY, active: false });
  };
  const dropClass = (id: string) => (target && target.unit === id && !target.top ? ` qw-drop-${target.zone}` : "");

  const chosenUnit = units.find((u) => u.id === chosen) ?? null;
  const unitStaff =
    chosen === UNASSIGNED ? staff.filter((p) => !knownUnit(p.unitId)) : staff.filter((p) => p.unitId === chosen);

  return (
    <section className="qw-row" style={{ alignItems: "flex-start" }}>
      <div className="qw-tree" aria-label="조직도">
        <div className="qw-row">
          <span>{T.count(units.length)}</span>
          <button type="button" className="secondary" onClick={() => setExpanded(new Set(units.map((u) => u.id)))}>
            {T.expandAll}
          </button>
          <button type="button" className="secondary" onClick={() => setExpanded(new Set())}>
            {T.collapseAll}
          </button>
          <button type="button" className="secondary" onClick={() => setExporting(true)}>
            {T.export}
          </button>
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
        {drag?.active && drag.kind === "unit" && (
          <div className={`qw-tree-row${target?.top ? " qw-drop-inside" : ""}`} data-drop="top">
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
                className={`qw-tree-row${dropClass(unit.id)}`}
                data-drop={unit.id}
                data-testid="org-unit"
                title={T.rowHint}
                style={{ paddingLeft: 6 + depth * 16 }}
                onPointerDown={startDrag("unit", unit.id)}
                onClick={() => setChosen(unit.id)}
                onDoubleClick={() => setRenaming(unit.id)}
              >
                {hasChildren && (
                  <button
                    type="button"
                    className="link"
                    aria-label={expanded.has(unit.id) ? "접기" : "펼치기"}
                    onPointerDown={(e) => e.stopPropagation()}
                    onClick={(e) => {
                      e.stopPropagation();
                      setExpanded((s) => toggled(s, unit.id, !s.has(unit.id)));
                    }}
                  >
                    <Icon name={expanded.has(unit.id) ? "expanded" : "collapsed"} />
                  </button>
                )}
                {renaming === unit.id ? (
                  <NameInput
                    initial={unit.name}
                    label={T.rename}
                    onDone={(name) => {
                      setRenaming(null);
                      if (name && name !== unit.name) run(() => changeUnit(unit.id, { name }));
                    }}
                  />
                ) : (
                  <span>
                    {unit.name} ({totals(unit.id)})
                  </span>
                )}
              </div>
              {adding === unit.id && (
                <NameInput
                  initial=""
                  label={T.newChild}
                  keepOpen
                  onDone={(name) => {
                    if (!name) setAdding(undefined);
                    else run(() => createUnit(name, unit.id));
                  }}
                />
              )}
            </li>
          ))}
          <li role="treeitem" aria-selected={chosen === UNASSIGNED}>
            <div
              className={`qw-tree-row${dropClass(UNASSIGNED)}`}
              data-drop={UNASSIGNED}
              title={T.unassignedHint}
              onClick={() => setChosen(UNASSIGNED)}
            >
              {T.unassigned} ({staff.filter((p) => !knownUnit(p.unitId)).length})
            </div>
          </li>
        </ul>
        {adding === null ? (
          <NameInput
            initial=""
            label={T.newTop}
            keepOpen
            onDone={(name) => {
              if (!name) setAdding(undefined);
              else run(() => createUnit(name, null));
            }}
          />
        ) : (
          <button type="button" onClick={() => setAdding(null)}>
            {T.addTop}
          </button>
        )}
        <p className="qw-hint">
          {T.help1}
          <b>{T.middle}</b>
          {T.help2}
          <b>{T.edges}</b>
          {T.help3}
        </p>
        <Status error={action.error} />
      </div>
      <div className="qw-unit">
        {chosen === null && (
          <>
            <p>{T.pick}</p>
            <p className="qw-hint">{T.pickNote}</p>
          </>
        )}
        {chosen === UNASSIGNED && <p>{T.unassignedNote}</p>}
        {chosenUnit && (
          <>
            <h3>{chosenUnit.name}</h3>
            <p className="qw-hint">
              {unitChain(units, chosenUnit.parent_id)
                .map((u) => u.name)
                .join(" › ") || T.top}
            </p>
            <div className="qw-row">
              <button type="button" onClick={() => setAdding(chosenUnit.id)}>
                {T.addChild}
              </button>
              <button type="button" onClick={() => setRenaming(chosenUnit.id)}>
                {T.rename}
              </button>
              <DeleteUnit unit={chosenUnit} onDone={() => setChosen(null)} run={run} />
            </div>
            <Select
              label={T.leader}
              value={chosenUnit.leader_id ?? ""}
              onChange={(v) => run(() => changeUnit(chosenUnit.id, { leader_id: v || null }))}
              options={[
                ["", T.none],
                ...unitStaff.map((p) => [p.id, p.title ? `${p.name} · ${p.title}` : p.name] as const),
              ]}
            />
            <UnitPlace unit={chosenUnit} run={run} />
          </>
        )}
        {chosen !== null && (
          <>
            <h4>{T.members(unitStaff.length)}</h4>
            <p className="qw-hint">{T.membersHint}</p>
            {unitStaff.length === 0 && chosenUnit && <p>{T.empty}</p>}
            <ul className="qw-list">
              {unitStaff.map((p) => (
                <li key={p.id} data-testid="org-person" onPointerDown={startDrag("person", p.id)}>
                  <span>{p.name}</span>
                  <span className="qw-hint">{p.title || "@" + p.username}</span>
                  {chosenUnit && (
                    <button
                      type="button"
                      onPointerDown={(e) => e.stopPropagation()}
                      onClick={() => assign([p.id], null)}
                    >
                      {T.take}
                    </button>
                  )}
                </li>
              ))}
            </ul>
            {chosenUnit && <AddMembers unitId={chosenUnit.id} onAdd={(ids) => assign(ids, chosenUnit.id)} />}
          </>
        )}
      </div>
    </section>
  );
}

function DeleteUnit({
  unit,
  onDone,
  run,
}: {
  unit: { id: string; name: string; parent_id: string | null };
  onDone: () => void;
  run: (fn: () => Promise<unknown>) => void;
}) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const [asking, setAsking] = useState(false);
  const parent = units.find((u) => u.id === unit.parent_id);
  if (!asking)
    return (
      <button type="button" className="secondary" onClick={() => setAsking(true)}>
        {T.remove}
      </button>
    );
  return (
    <div role="alertdialog" aria-label={`‘${unit.name}’ 삭제?`}>
      <p>‘{unit.name}’ 삭제?</p>
      <p className="qw-hint">
        {parent
          ? `하위 조직과 구성원은 ‘${parent.name}’(으)로 옮겨집니다.`
          : "하위 조직은 최상위로, 구성원은 ‘소속 미지정’으로 옮겨집니다."}
      </p>
      <button
        type="button"
        onClick={() => {
          setAsking(false);
          onDone();
          run(() => deleteUnit(unit.id));
        }}
      >
        {T.remove}
      </button>
      <button type="button" className="secondary" onClick={() => setAsking(false)}>
        취소
      </button>
    </div>
  );
}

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

/** The unit's parent and its place among its siblings. */
function UnitPlace({ unit, run }: { unit: OrgUnit; run: (fn: () => Promise<unknown>) => void }) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const own = unitAndBelow(units, unit.id);
  const siblings = children(
    units,
    unit.parent_id && units.some((u) => u.id === unit.parent_id) ? unit.parent_id : null,
  );
  const i = siblings.findIndex((u) => u.id === unit.id);
  const patch = (body: UnitPlace) => run(() => changeUnit(unit.id, body));
  return (
    <>
      <Select
        label="상위 조직"
        value={unit.parent_id ?? ""}
        onChange={(v) => {
          const parent = v || null;
          patch({ parent_id: parent, position: children(units, parent).filter((u) => u.id !== unit.id).length });
        }}
        options={[
          ["", "(최상위)"],
          ...units
            .filter((u) => !own.has(u.id))
            .map((u) => [u.id, "\u3000".repeat(unitChain(units, u.id).length - 1) + u.name] as const),
        ]}
      />
      <div className="qw-row" role="group" aria-label="순서">
        <span>순서</span>
        <button
          type="button"
          className="secondary"
          disabled={i <= 0}
          onClick={() => patch({ parent_id: unit.parent_id, position: i - 1 })}
        >
          위로
        </button>
        <button
          type="button"
          className="secondary"
          disabled={i < 0 || i >= siblings.length - 1}
          onClick={() => patch({ parent_id: unit.parent_id, position: i + 1 })}
        >
          아래로
        </button>
      </div>
    </>
  );
}

/** Adds active members of other units (or of none) to a unit. */
function AddMembers({ unitId, onAdd }: { unitId: string; onAdd: (ids: string[]) => void }) {
  const units = useStore(workspace, (s) => s.orgUnits);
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
      .join(" › ") || "소속 없음";
  return (
    <section aria-label="구성원 추가">
      <Search label="이름으로 찾기" value={q} onChange={setQ} />
      <PersonPicker legend="구성원 추가" chosen={picked} onChange={setPicked} include={include} detail={where} />
      <p className="qw-hint">다른 조직에 있던 사람은 이 조직으로 옮겨집니다.</p>
      <button
        type="button"
        disabled={picked.size === 0}
        onClick={() => {
          onAdd([...picked]);
          setPicked(new Set());
        }}
      >
        {picked.size > 1 ? `${picked.size}명 추가` : "추가"}
      </button>
    </section>
  );
}
