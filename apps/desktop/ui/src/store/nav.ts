import type { AdminTab } from "../model/gates";
import { workspace } from "./workspace";

// Toggling the people panels, opening the administration dialog, and the text of a failure for
// the work views' notices.

export function togglePanel(name: "org" | "online"): void {
  const p = workspace.get().panel;
  workspace.set({ panel: p?.kind === "other" && p.name === name ? null : { kind: "other", name } });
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
