// The approval service's state in the workspace frame: whether it is on for this workspace and
// the sidebar's count of pending documents (the approval view is a line of shell/views.ts).
import { useEffect } from "react";
import { useApprovalStatusRead } from "../data/approval";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { APPROVAL_VIEW } from "./ApprovalView";

/** Keeps `approvalsEnabled` and the sidebar's count of pending documents in step with the
 * server, again whenever the approval revision moves. */
export function useApprovalStatus(): void {
  const phase = useStore(workspace, (s) => s.phase);
  const { data } = useApprovalStatusRead(phase === "app");
  useEffect(() => {
    if (!data) return;
    const pending = data.pending > 0 ? Math.floor(data.pending) : 0;
    const s = workspace.get();
    workspace.set({ approvalsEnabled: data.enabled, viewCounts: { ...s.viewCounts, [APPROVAL_VIEW]: pending } });
  }, [data]);
}
