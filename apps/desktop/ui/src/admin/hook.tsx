// Where administration and electronic approval meet the workspace frame: the approval
// service's state (its view is a line of workspace/views.ts) and the administration dialog
// (opened from the user menu).
import { useEffect } from "react";
import { api } from "../contract/api";
import { useStore } from "../store/store";
import { forSession, workspace } from "../store/workspace";
import { AdminDialog, ADMIN_MODAL } from "./AdminDialog";
import type { AdminTab } from "./gates";

/** Keeps `approvalsEnabled` in step with the server, again whenever the approval revision moves. */
export function useApprovalStatus(): void {
  const phase = useStore(workspace, (s) => s.phase);
  const revision = useStore(workspace, (s) => s.approvalRevision);
  useEffect(() => {
    if (phase !== "app") return;
    forSession(api<{ enabled?: unknown } | null>("GET", "/approvals/status")).then(
      (a) => workspace.set({ approvalsEnabled: a?.enabled === true }),
      () => {},
    );
  }, [phase, revision]);
}

export function WorkModals() {
  const modal = useStore(workspace, (s) => s.modal as { kind?: string; tab?: AdminTab; focus?: string } | null);
  return modal?.kind === ADMIN_MODAL ? (
    <AdminDialog key={`${modal.tab}:${modal.focus}`} requested={modal.tab} focus={modal.focus} />
  ) : null;
}
