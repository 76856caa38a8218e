// Which unit the organisation chart is to show: the profile's way back to its unit, and any
// other place that opens the chart on one unit.
import { createStore } from "../store/store";
import { workspace } from "../store/workspace";

/** The unit the chart is to open on, until the chart has done so. */
export const orgFocus = createStore<{ unitId: string | null }>({ unitId: null });

/** Opens the chart panel on a unit: it and the units above it expand, and it scrolls into view. */
export function openOrgOn(unitId: string): void {
  orgFocus.set({ unitId });
  workspace.set({ panel: { kind: "other", name: "org" } });
}
