// The views the main area can show besides the channel view. A view with a label is also a
// navigation entry of the sidebar, in this table's order; each feature adds its own line.
import type { ComponentType } from "react";
import type { WorkspaceState } from "../store/workspace";
import { workspace } from "../store/workspace";
import { SearchView } from "./SearchView";
import { APPROVAL_VIEW, ApprovalView } from "../approval/ApprovalView";

export type ViewState = WorkspaceState["view"];

export interface WorkspaceView {
  kind: string;
  /** The sidebar entry's text; a view without one is reached otherwise (the search button). */
  label?: string;
  /** The entry's count, shown when above 0. */
  count?: (s: WorkspaceState) => number;
  /** Whether the entry shows at all. */
  shown?: (s: WorkspaceState) => boolean;
  View: ComponentType<{ view: ViewState }>;
}

export const VIEWS: WorkspaceView[] = [
  { kind: "search", View: SearchView },
  { kind: APPROVAL_VIEW, label: "전자결재", shown: (s) => s.approvalsEnabled, View: ApprovalView },
];

export function openView(kind: string, params: Record<string, unknown> = {}): void {
  workspace.set({ view: { ...params, kind } });
}

export const viewOf = (kind: string) => VIEWS.find((v) => v.kind === kind);
