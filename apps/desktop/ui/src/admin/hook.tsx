// Where administration and electronic approval meet the workspace frame: the approval
// service's state (its view is a line of workspace/views.ts) and the administration dialog
// (opened from the user menu).
import { useEffect } from "react";
import { api } from "../contract/api";
import { useStore } from "../store/store";
import { forSession, workspace } from "../store/workspace";
import { AdminDialog, ADMIN_MODAL } from "./AdminDialog";
import type { AdminTab } from "../model/gates";
import { APPROVAL_VIEW } from "../approval/ApprovalView";

/** Keeps `approvalsEnabled` and the sidebar's count of pending documents in step with the
 * server, again whenever the approval revision moves. */
export function useApprovalStatus(): void {
  const phase = useStore(workspace, (s) => s.phase);
  const revision = useStore(workspace, (s) => s.approvalRevision);
  useEffect(() => {
    if (phase !== "app") return;
    forSession(api<{ enabled?: unknown; pending?: unknown } | null>("GET", "/approvals/status")).then(
      (a) => {
        const pending = typeof a?.pending === "number" && a.pending > 0 ? Math.floor(a.pending) : 0;
        const s = workspace.get();
        workspace.set({
          approvalsEnabled: a?.enabled === true,
          viewCounts: { ...s.viewCounts, [APPROVAL_VIEW]: pending },
        });
      },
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
