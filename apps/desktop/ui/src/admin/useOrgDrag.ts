// Dragging in the organisation chart: a unit onto another (inside, before or after it) or to
// the top level, and a person onto a unit or out of every unit. The drag follows the pointer
// over the whole window and ends where it is let go; Escape drops it.
import { useEffect, useRef, useState } from "react";
import { edgeScroll } from "../ui/kit";
import { children, unitDrop, zoneAt } from "./orgTree";
import { UNASSIGNED, type OrgChart, type Target } from "./useOrgChart";

type Drag = { kind: "unit" | "person"; id: string; x: number; y: number; active: boolean };

/** How far the pointer moves before a press becomes a drag, in pixels. */
const SLOP = 6;
/** How long a drag rests on a closed unit before it opens. */
const OPEN_AFTER_MS = 700;

export function useOrgDrag(chart: OrgChart) {
  const { units, staff, expanded, setExpanded, knownUnit } = chart;
  const [drag, setDrag] = useState<Drag | null>(null);
  const [target, setTarget] = useState<Target>(null);
  const hover = useRef<{ id: string; timer: number } | null>(null);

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
        if (Math.hypot(e.clientX - drag.x, e.clientY - drag.y) < SLOP) return;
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
          timer: window.setTimeout(() => setExpanded((s) => new Set(s).add(inside)), OPEN_AFTER_MS),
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
      if (drag.kind === "unit") chart.moveUnit(drag.id, t);
      else chart.assign([drag.id], t.unit === UNASSIGNED ? null : t.unit);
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

  return {
    /** A unit is being dragged: the top-level zone shows. */
    draggingUnit: !!drag?.active && drag.kind === "unit",
    onTop: !!target?.top,
    start: (kind: Drag["kind"], id: string) => (e: React.PointerEvent) => {
      if (e.button !== 0) return;
      // no text selection: a selection would start the browser's own drag and cancel this one
      e.preventDefault();
      setDrag({ kind, id, x: e.clientX, y: e.clientY, active: false });
    },
    /** The class that marks a row as where the drag would end. */
    dropClass: (id: string) => (target && target.unit === id && !target.top ? ` qw-drop-${target.zone}` : ""),
  };
}

export type OrgDrag = ReturnType<typeof useOrgDrag>;
