// Where administration and electronic approval meet the workspace frame: the sidebar entry,
// the user menu item, the approval view and the administration dialog.
import { useEffect, useState, type ReactNode } from "react";
import { api } from "../contract/api";
import { useStore } from "../store/store";
import { forSession, myPermissions, workspace } from "../store/workspace";
import { ApprovalView, APPROVAL_VIEW, openApproval } from "../approval/ApprovalView";
import { AdminDialog, ADMIN_MODAL, ADMIN_TITLE, openAdmin } from "./AdminDialog";
import { adminTabs, type AdminTab } from "./gates";

/** Keeps `approvalsEnabled` in step with the server, again whenever the approval revision moves. */
function useApprovalStatus(): void {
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

/** The sidebar's work entries. */
export function WorkNav() {
  useApprovalStatus();
  const enabled = useStore(workspace, (s) => s.approvalsEnabled);
  const active = useStore(workspace, (s) => s.view.kind === APPROVAL_VIEW);
  if (!enabled) return null;
  return (
    <ul className="vq-side-work">
      <li>
        <button
          type="button"
          className={`vq-side-item${active ? " active" : ""}`}
          data-testid="sidebar-item"
          aria-current={active ? "page" : undefined}
          onClick={openApproval}
        >
          <span className="vq-side-mark" aria-hidden="true">
            ✓
          </span>
          <span className="vq-side-name">전자결재</span>
        </button>
      </li>
    </ul>
  );
}

/** The user menu's administration item (only for holders of an administration permission). */
export function UserMenu() {
  const perms = useStore(workspace, myPermissions);
  const [open, setOpen] = useState(false);
  if (adminTabs(perms).length === 0) return null;
  return (
    <div className="qw-user-menu" data-testid="user-panel">
      <button
        type="button"
        className="secondary"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        메뉴
      </button>
      {open && (
        <div role="menu" onKeyDown={(e) => e.key === "Escape" && setOpen(false)}>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              openAdmin();
            }}
          >
            {ADMIN_TITLE}
          </button>
        </div>
      )}
    </div>
  );
}

/** The approval view in place of the conversation while it is open. */
export function WorkViews({ fallback }: { fallback: ReactNode }) {
  const kind = useStore(workspace, (s) => s.view.kind);
  return kind === APPROVAL_VIEW ? <ApprovalView /> : <>{fallback}</>;
}

export function WorkModals() {
  const modal = useStore(workspace, (s) => s.modal as { kind?: string; tab?: AdminTab } | null);
  return modal?.kind === ADMIN_MODAL ? <AdminDialog requested={modal.tab} /> : null;
}
