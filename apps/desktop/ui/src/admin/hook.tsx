// Where administration and electronic approval meet the workspace frame: the approval
// service's state (its view is a line of workspace/views.ts), the user menu item and the
// administration dialog.
import { useEffect, useState } from "react";
import { api } from "../contract/api";
import { useStore } from "../store/store";
import { forSession, myPermissions, workspace } from "../store/workspace";
import { AdminDialog, ADMIN_MODAL, ADMIN_TITLE, openAdmin } from "./AdminDialog";
import { adminTabs, type AdminTab } from "./gates";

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

/** The user menu's administration item (only for holders of an administration permission). */
export function UserMenu() {
  const perms = useStore(workspace, myPermissions);
  const [open, setOpen] = useState(false);
  if (adminTabs(perms).length === 0) return null;
  return (
    <div className="qw-user-menu">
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

export function WorkModals() {
  const modal = useStore(workspace, (s) => s.modal as { kind?: string; tab?: AdminTab; focus?: string } | null);
  return modal?.kind === ADMIN_MODAL ? (
    <AdminDialog key={`${modal.tab}:${modal.focus}`} requested={modal.tab} focus={modal.focus} />
  ) : null;
}
