// Where administration meets the workspace frame: the administration dialog, opened from the
// user menu through the store's modal.
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { ADMIN_MODAL } from "../store/nav";
import { AdminDialog } from "./AdminDialog";
import type { AdminTab } from "../model/gates";

export function WorkModals() {
  const modal = useStore(workspace, (s) => s.modal as { kind?: string; tab?: AdminTab; focus?: string } | null);
  return modal?.kind === ADMIN_MODAL ? (
    <AdminDialog key={`${modal.tab}:${modal.focus}`} requested={modal.tab} focus={modal.focus} />
  ) : null;
}
