import { workspace } from "../store/workspace";

// Moving between the work views and toggling the people panels.

export type WorkKind = "notices" | "calendar" | "tasks" | "library" | "threads" | "later" | "scheduled" | "activity";

export function openView(kind: WorkKind): void {
  workspace.set({ view: { kind } });
}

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
