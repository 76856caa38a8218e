// The approval service's state in the workspace frame: whether it is on for this workspace and
// the sidebar's count of pending documents (the approval view is a line of shell/views.ts).
import { useEffect } from "react";
import { api } from "../contract/api";
import { useStore } from "../store/store";
import { forSession, workspace } from "../store/workspace";
import { APPROVAL_VIEW } from "./ApprovalView";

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
