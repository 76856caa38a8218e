// Dragging events between the calendar's day cells and along its time grids. Day cells carry
// data-day ("YYYY-MM-DD"); the time grid's columns also carry data-timegrid. A drag starts after
// 6 px; Escape, the window losing focus, or a release outside any day cancels it.

import { useEffect, useRef, useState } from "react";
import { dragStarted, droppedStart } from "./events";

const EDGE_PX = 28;
const SCROLL_STEP_PX = 6;

interface Grab<O> {
  item: O;
  start: Date;
  allDay: boolean;
  grabDay: Date;
  x0: number;
  y0: number;
  scroller: HTMLElement | null;
  scroll0: number;
  started: boolean;
}

export interface DragLabel {
  x: number;
  y: number;
  /** the new start, or null outside any day */
  at: Date | null;
}

const dayOfKey = (key: string) =>
  new Date(Number(key.slice(0, 4)), Number(key.slice(5, 7)) - 1, Number(key.slice(8, 10)));

function scrollerOf(el: HTMLElement | null): HTMLElement | null {
  for (let e = el; e; e = e.parentElement) {
    const o = getComputedStyle(e).overflowY;
    if ((o === "auto" || o === "scroll") && e.scrollHeight > e.clientHeight) return e;
  }
  return null;
}

export function useEventDrag<O>(opts: { pxPerHour: number; onDrop: (item: O, start: Date) => void }): {
  onPointerDown: (item: O, start: Date, allDay: boolean, ev: React.PointerEvent<HTMLElement>) => void;
  /** true once after a drag, so that the release does not also open the event */
  swallowClick: () => boolean;
  label: DragLabel | null;
  dragging: O | null;
} {
  const grab = useRef<Grab<O> | null>(null);
  const dragged = useRef(false);
  const [label, setLabel] = useState<DragLabel | null>(null);
  const [dragging, setDragging] = useState<O | null>(null);
  const optsRef = useRef(opts);
  optsRef.current = opts;
  const cleanup = useRef<(() => void) | null>(null);
  useEffect(() => () => cleanup.current?.(), []);

  const landing = (g: Grab<O>, x: number, y: number): Date | null => {
    const cell = document.elementFromPoint(x, y)?.closest<HTMLElement>("[data-day]");
    const key = cell?.dataset.day;
    if (!key) return null;
    const dy = cell.dataset.timegrid !== undefined ? y - g.y0 + ((g.scroller?.scrollTop ?? 0) - g.scroll0) : null;
    return droppedStart(g.start, g.allDay, g.grabDay, dayOfKey(key), g.allDay ? null : dy, optsRef.current.pxPerHour);
  };

  const end = () => {
    cleanup.current?.();
    cleanup.current = null;
    grab.current = null;
    setLabel(null);
    setDragging(null);
  };

  const onPointerDown = (item: O, start: Date, allDay: boolean, ev: React.PointerEvent<HTMLElement>) => {
    if (ev.button !== 0) return;
    const key = ev.currentTarget.closest<HTMLElement>("[data-day]")?.dataset.day;
    if (!key) return;
    const scroller = scrollerOf(ev.currentTarget);
    grab.current = {
      item,
      start,
      allDay,
      grabDay: dayOfKey(key),
      x0: ev.clientX,
      y0: ev.clientY,
      scroller,
      scroll0: scroller?.scrollTop ?? 0,
      started: false,
    };
    dragged.current = false;
    const move = (e: PointerEvent) => {
      const g = grab.current;
      if (!g) return;
      if (!g.started) {
        if (!dragStarted(e.clientX - g.x0, e.clientY - g.y0)) return;
        g.started = true;
        setDragging(g.item);
      }
      if (g.scroller) {
        const r = g.scroller.getBoundingClientRect();
        if (e.clientY < r.top + EDGE_PX) g.scroller.scrollTop -= SCROLL_STEP_PX;
        else if (e.clientY > r.bottom - EDGE_PX) g.scroller.scrollTop += SCROLL_STEP_PX;
      }
      setLabel({ x: e.clientX, y: e.clientY, at: landing(g, e.clientX, e.clientY) });
    };
    const up = (e: PointerEvent) => {
      const g = grab.current;
      if (g?.started) {
        dragged.current = true;
        // the click that follows this release is swallowed; a release with none leaves no trace
        setTimeout(() => (dragged.current = false), 0);
        const at = landing(g, e.clientX, e.clientY);
        if (at && at.getTime() !== g.start.getTime()) optsRef.current.onDrop(g.item, at);
      }
      end();
    };
    const key2 = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || !grab.current) return;
      dragged.current = grab.current.started;
      end();
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("keydown", key2);
    window.addEventListener("blur", end);
    window.addEventListener("pointercancel", end);
    cleanup.current = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("keydown", key2);
      window.removeEventListener("blur", end);
      window.removeEventListener("pointercancel", end);
    };
  };

  const swallowClick = () => {
    const was = dragged.current;
    dragged.current = false;
    return was;
  };
  return { onPointerDown, swallowClick, label, dragging };
}
