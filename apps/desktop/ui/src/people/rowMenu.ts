// The in-place menus of the people views' rows: one open at a time across every view, from the
// row's menu button or a right-click on the row.
import { useEffect, useRef } from "react";
import { errorText } from "../contract/errors";
import { showToast } from "../store/toast";
import { createStore, useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { ADMIN_MODAL } from "../store/nav";

/** A failed menu action, told in the toast line. */
export const failed = (e: unknown) => showToast({ text: errorText(e) });

/** An open administration dialog gives way to whatever a menu item opens. */
export function leaveAdmin(): void {
  const modal = workspace.get().modal as { kind?: string } | null;
  if (modal?.kind === ADMIN_MODAL) workspace.set({ modal: null });
}

/** Which row's menu is open: one at a time across the people views. */
const openMenu = createStore<{ key: string | null }>({ key: null });

/**
 * A menu shown below its row, from the row's menu button or a right-click on the row; it
 * closes on Escape or a press outside the row.
 */
export function useRowMenu(key: string) {
  const open = useStore(openMenu, (s) => s.key === key);
  const row = useRef<HTMLElement | null>(null);
  const close = () => openMenu.set({ key: null });
  useEffect(() => {
    if (!open) return;
    const outside = (e: Event) => {
      if (!row.current?.contains(e.target as Node)) openMenu.set({ key: null });
    };
    const escape = (e: KeyboardEvent) => e.key === "Escape" && openMenu.set({ key: null });
    document.addEventListener("pointerdown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [open]);
  return {
    open,
    row,
    close,
    toggle: () => openMenu.set({ key: open ? null : key }),
    onContextMenu: (e: React.MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      openMenu.set({ key });
    },
  };
}

export type RowMenu = ReturnType<typeof useRowMenu>;
