import type { AdminTab } from "../model/gates";
import { createStore } from "./store";
import { workspace } from "./workspace";

// Toggling the people panels, opening a view, a profile and the administration dialog, and
// the text of a failure for the work views' notices.

export function togglePanel(name: "org" | "online"): void {
  const p = workspace.get().panel;
  workspace.set({ panel: p?.kind === "other" && p.name === name ? null : { kind: "other", name } });
}

/** Whose profile shows over the right edge of the window, and the chart's unit it was opened from. */
export const profileShown = createStore<{ userId: string | null; unitId?: string | null }>({ userId: null });

/** Opens a person's profile; opened from a unit of the chart, it leads back to that unit. */
export const openProfile = (userId: string, unitId: string | null = null): void => profileShown.set({ userId, unitId });

/** Shows a view of the main area, with its parameters. */
export function openView(kind: string, params: Record<string, unknown> = {}): void {
  workspace.set({ view: { ...params, kind } });
}

/** Opens a view, or returns to the channel view when that view is the one showing. */
export function toggleView(kind: string): void {
  workspace.set({ view: workspace.get().view.kind === kind ? { kind: "channel" } : { kind } });
}

/** The workspace modal that is the administration dialog. */
export const ADMIN_MODAL = "admin";

/** Opens the administration dialog on a tab, optionally on one unit (organisation) or one member (members). */
export function openAdmin(tab?: AdminTab, focus?: string): void {
  workspace.set({ modal: { kind: ADMIN_MODAL, tab, focus } });
}

export const errorText = (e: unknown): string =>
  typeof e === "string"
    ? e
    : e && typeof e === "object" && "message" in e && typeof e.message === "string"
      ? e.message
      : String(e);
