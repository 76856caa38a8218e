// Which units of the chart are expanded: kept in the page's storage, and opened on a unit that
// another view asks to show, with the units above it.
import { useEffect, useEffectEvent, useState } from "react";
import { loadOpen, OPEN_KEY, openedOn, type Chart } from "../model/chart";
import { useStore } from "../store/store";
import { orgFocus } from "./orgFocus";

export function useChartOpen(chart: Chart, onFocus: () => void) {
  const [open, setOpen] = useState(() => loadOpen(localStorage));
  const keep = (next: Record<string, boolean>) => {
    setOpen(next);
    try {
      localStorage.setItem(OPEN_KEY, JSON.stringify(next));
    } catch {
      // the expansion is kept for this session only
    }
  };
  // opened on a unit: it and the units above it expand, the search is left, and it comes into view
  const focus = useStore(orgFocus, (f) => f.unitId);
  const openOn = useEffectEvent((unit: string) => {
    onFocus();
    keep(openedOn(chart, open, unit));
  });
  useEffect(() => {
    if (!focus || !chart.units.has(focus)) return;
    orgFocus.set({ unitId: null });
    openOn(focus);
    requestAnimationFrame(() =>
      document
        .querySelector(`[data-panel="org"] [data-unit-id="${CSS.escape(focus)}"]`)
        ?.scrollIntoView({ block: "nearest" }),
    );
  }, [focus, chart]);
  return { open, toggle: (id: string, now: boolean) => keep({ ...open, [id]: now }) };
}
