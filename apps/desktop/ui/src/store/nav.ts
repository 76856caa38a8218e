import { workspace } from "./workspace";

// Toggling the people panels, and the text of a failure for the work views' notices.

export function togglePanel(name: "org" | "online"): void {
  const p = workspace.get().panel;
  workspace.set({ panel: p?.kind === "other" && p.name === name ? null : { kind: "other", name } });
}

export const errorText = (e: unknown): string =>
  typeof e === "string"
    ? e
    : e && typeof e === "object" && "message" in e && typeof e.message === "string"
      ? e.message
      : String(e);
